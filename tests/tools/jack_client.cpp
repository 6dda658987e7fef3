// A JACK client for the program tests, on the server JACK_DEFAULT_SERVER names:
//   velmora_jack_client peak PORT SECONDS   listens to PORT for SECONDS and prints the largest
//                                           magnitude it heard (0 for silence)
//   velmora_jack_client late SECONDS        takes longer than the server's period in every cycle
//                                           for SECONDS, so that the server misses cycles
//   velmora_jack_client send PORT EVENT...  sends MIDI to PORT, each EVENT a MIDI event in hex
//                                           ("b0074f"; any bytes at all), in order, then waits for
//                                           a tenth of a second
//   velmora_jack_client offer SECONDS EVENT...
//                                           offers a MIDI output, velmora-test-client:midi_out,
//                                           connected to nothing; once something connects to it
//                                           (within SECONDS), sends the EVENTs as send does
//   velmora_jack_client sweep PORT SECONDS PER_SECOND STATUS NUMBER
//                                           sends PER_SECOND controller messages a second for
//                                           SECONDS (STATUS in hex, e.g. b0), values rising 0 to
//                                           127 and round again, the last one 127
//   velmora_jack_client latency MIDI_PORT AUDIO_PORT COUNT
//                                           COUNT times: sends controller 7 at 0 on channel 1 and waits
//                                           for AUDIO_PORT's silence, then sends it at 127 at a cycle's
//                                           start and prints, in ms, how long until AUDIO_PORT sounds
//                                           (a listener client of its own hears it)
// Exits 1 when the server does not answer or the port cannot be connected to.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
jack_port_t* input = nullptr;
jack_port_t* midiOut = nullptr;
std::atomic<float> loudest { 0.0f };
std::atomic<int> lateMicroseconds { 0 };

// MIDI to send: whole events, handed to the process callback by `ready` (release, acquire).
std::vector<std::vector<unsigned char>> events;
std::atomic<size_t> ready { 0 };
std::atomic<size_t> sent { 0 };
std::atomic<unsigned long> cycles { 0 }; // process cycles run so far

int process (jack_nframes_t frames, void*)
{
    if (input != nullptr)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (input, frames));
        float most = loudest.load (std::memory_order_relaxed);

        for (jack_nframes_t i = 0; i < frames; ++i)
            most = std::max (most, std::fabs (in[i]));

        loudest.store (most, std::memory_order_relaxed);
    }

    if (midiOut != nullptr)
    {
        void* buffer = jack_port_get_buffer (midiOut, frames);
        jack_midi_clear_buffer (buffer);
        const size_t until = ready.load (std::memory_order_acquire);
        size_t next = sent.load (std::memory_order_relaxed);

        // As many as the cycle's buffer takes, one frame apart.
        for (jack_nframes_t frame = 0; next < until && frame < frames; ++frame, ++next)
            if (jack_midi_event_write (buffer, frame, events[next].data(), events[next].size()) != 0)
                break;

        sent.store (next, std::memory_order_release);
    }

    cycles.fetch_add (1, std::memory_order_release);

    if (const int late = lateMicroseconds.load(); late > 0)
        std::this_thread::sleep_for (std::chrono::microseconds (late));

    return 0;
}

std::vector<unsigned char> bytesOf (const std::string& hex)
{
    std::vector<unsigned char> bytes;

    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back ((unsigned char) std::stoul (hex.substr (i, 2), nullptr, 16));

    return bytes;
}

void waitUntilSent()
{
    while (sent.load (std::memory_order_acquire) < ready.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

// The latency mode's listener, on a client of its own so that the graph runs sender, Velmora,
// listener in one cycle.
std::atomic<jack_nframes_t> sentAt { 0 };
std::atomic<jack_nframes_t> heardAt { 0 };
std::atomic<bool> sendLoud { false };
std::atomic<float> cycleLoudest { 0.0f };
jack_port_t* listened = nullptr;
jack_client_t* sender = nullptr;
jack_client_t* listener = nullptr;

int latencySend (jack_nframes_t frames, void*)
{
    void* buffer = jack_port_get_buffer (midiOut, frames);
    jack_midi_clear_buffer (buffer);
    const size_t until = ready.load (std::memory_order_acquire);

    if (size_t next = sent.load(); next < until)
    {
        jack_midi_event_write (buffer, 0, events[next].data(), events[next].size());
        sent.store (next + 1);
    }
    else if (sendLoud.exchange (false))
    {
        const unsigned char loud[] = { 0xb0, 7, 127 };
        jack_midi_event_write (buffer, 0, loud, sizeof loud);
        sentAt.store (jack_last_frame_time (sender));
    }

    return 0;
}

int latencyListen (jack_nframes_t frames, void*)
{
    const auto* in = static_cast<const float*> (jack_port_get_buffer (listened, frames));
    float most = 0.0f;
    jack_nframes_t first = frames;

    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        most = std::max (most, std::fabs (in[i]));

        if (first == frames && std::fabs (in[i]) > 1e-3f)
            first = i;
    }

    cycleLoudest.store (most);

    if (sentAt.load() != 0 && heardAt.load() == 0 && first < frames)
        heardAt.store (jack_last_frame_time (listener) + first);

    return 0;
}

int measureLatency (const char* midiPort, const char* audioPort, int count)
{
    sender = jack_client_open ("velmora-test-sender", JackNoStartServer, nullptr);
    listener = jack_client_open ("velmora-test-listener", JackNoStartServer, nullptr);

    if (sender == nullptr || listener == nullptr)
        return 1;

    midiOut = jack_port_register (sender, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    listened = jack_port_register (listener, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (sender, latencySend, nullptr);
    jack_set_process_callback (listener, latencyListen, nullptr);

    if (jack_activate (sender) != 0 || jack_activate (listener) != 0 ||
        jack_connect (sender, jack_port_name (midiOut), midiPort) != 0 ||
        jack_connect (listener, audioPort, jack_port_name (listened)) != 0)
        return 1;

    const double rate = jack_get_sample_rate (sender);
    events.assign ((size_t) count, std::vector<unsigned char> { 0xb0, 7, 0 });
    std::vector<double> times;

    for (int i = 0; i < count; ++i)
    {
        ready.store ((size_t) i + 1, std::memory_order_release);
        sentAt.store (0);

        // Silence for a fifth of a second, then a wait of its own length, so that the sends fall at
        // every place of the engine's buffers.
        const auto silentBy = std::chrono::steady_clock::now() + std::chrono::seconds (3);

        for (int quiet = 0; quiet < 200;)
        {
            if (std::chrono::steady_clock::now() > silentBy)
            {
                std::fprintf (stderr, "velmora_jack_client: %s did not fall silent (%g)\n", audioPort,
                              (double) cycleLoudest.load());
                return 1;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            quiet = cycleLoudest.load() < 1e-5f ? quiet + 1 : 0;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (37 * i % 171));
        heardAt.store (0);
        sendLoud.store (true);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (3);

        while ((sentAt.load() == 0 || heardAt.load() == 0) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        if (heardAt.load() == 0)
        {
            std::fprintf (stderr, "velmora_jack_client: %s did not sound\n", audioPort);
            return 1;
        }

        times.push_back (1000.0 * (double) (heardAt.load() - sentAt.load()) / rate);
        std::printf ("%.1f\n", times.back());
    }

    std::sort (times.begin(), times.end());
    std::printf ("median %.1f ms, shortest %.1f ms, longest %.1f ms\n", times[times.size() / 2],
                 times.front(), times.back());
    jack_client_close (sender);
    jack_client_close (listener);
    return 0;
}

int usage()
{
    std::fprintf (stderr,
                  "usage: velmora_jack_client peak PORT SECONDS | late SECONDS | send PORT EVENT... | "
                  "offer SECONDS EVENT... | sweep PORT SECONDS PER_SECOND STATUS NUMBER | "
                  "latency MIDI_PORT AUDIO_PORT COUNT\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";

    if (mode == "latency" && argc == 5)
        return measureLatency (argv[2], argv[3], std::atoi (argv[4]));

    if (! ((mode == "peak" && argc == 4) || (mode == "late" && argc == 3) || (mode == "send" && argc >= 4) ||
           (mode == "offer" && argc >= 4) || (mode == "sweep" && argc == 7)))
        return usage();

    jack_client_t* client = jack_client_open ("velmora-test-client", JackNoStartServer, nullptr);

    if (client == nullptr)
    {
        std::fprintf (stderr, "velmora_jack_client: no JACK server answers\n");
        return 1;
    }

    if (mode == "peak")
        input = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    else if (mode == "late") // twice the period's length, in microseconds
        lateMicroseconds = (int) (2e6 * jack_get_buffer_size (client) / jack_get_sample_rate (client));
    else
        midiOut = jack_port_register (client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);

    jack_set_process_callback (client, process, nullptr);
    const bool connected =
        jack_activate (client) == 0 &&
        (input == nullptr || jack_connect (client, argv[2], jack_port_name (input)) == 0) &&
        (midiOut == nullptr || mode == "offer" ||
         jack_connect (client, jack_port_name (midiOut), argv[2]) == 0);

    if (! connected)
    {
        std::fprintf (stderr, "velmora_jack_client: could not connect to %s\n", argc > 2 ? argv[2] : "");
        jack_client_close (client);
        return 1;
    }

    if (mode == "send" || mode == "offer")
    {
        if (mode == "offer")
        {
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::duration<double> (std::atof (argv[2]));

            while (jack_port_connected (midiOut) == 0)
            {
                if (std::chrono::steady_clock::now() > until)
                {
                    std::fprintf (stderr, "velmora_jack_client: nothing connected to %s\n",
                                  jack_port_name (midiOut));
                    jack_client_close (client);
                    return 1;
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }

            // The server takes a new connection into its graph at the start of a cycle: a few whole
            // cycles after it is seen, it stands, however late a loaded machine runs them.
            const auto seenAt = cycles.load (std::memory_order_acquire);

            while (cycles.load (std::memory_order_acquire) < seenAt + 3 &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        // Only once connected: what leaves before the connection stands is lost.
        for (int i = 3; i < argc; ++i)
            events.push_back (bytesOf (argv[i]));

        ready.store (events.size(), std::memory_order_release);
        waitUntilSent();
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    else if (mode == "sweep")
    {
        const double seconds = std::atof (argv[3]);
        const int perSecond = std::max (1, std::atoi (argv[4]));
        const auto status = (unsigned char) std::stoul (argv[5], nullptr, 16);
        const auto number = (unsigned char) std::atoi (argv[6]);
        const auto count = (size_t) (seconds * perSecond);
        events.reserve (count);

        for (size_t i = 0; i < count; ++i)
            events.push_back ({ status, number, (unsigned char) (i + 1 == count ? 127 : i % 128) });

        const auto start = std::chrono::steady_clock::now();

        for (size_t i = 1; i <= count; ++i)
        {
            std::this_thread::sleep_until (start +
                                           std::chrono::microseconds ((long long) (i * 1e6 / perSecond)));
            ready.store (i, std::memory_order_release);
        }

        waitUntilSent();
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    else
    {
        std::this_thread::sleep_for (std::chrono::duration<double> (std::atof (argv[argc - 1])));
    }

    jack_client_close (client);

    if (mode == "peak")
        std::printf ("%g\n", (double) loudest.load());

    return 0;
}
