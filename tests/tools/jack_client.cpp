// A JACK client for the program tests, on the server JACK_DEFAULT_SERVER names:
//   velmora_jack_client peak PORT SECONDS   listens to PORT for SECONDS and prints the largest
//                                           magnitude it heard (0 for silence)
//   velmora_jack_client late SECONDS        takes longer than the server's period in every cycle
//                                           for SECONDS, so that the server misses cycles
// Exits 1 when the server does not answer or the port cannot be listened to.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
jack_port_t* input = nullptr;
std::atomic<float> loudest { 0.0f };
std::atomic<int> lateMicroseconds { 0 };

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

    if (const int late = lateMicroseconds.load(); late > 0)
        std::this_thread::sleep_for (std::chrono::microseconds (late));

    return 0;
}

int usage()
{
    std::fprintf (stderr, "usage: velmora_jack_client peak PORT SECONDS | late SECONDS\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";

    if (! ((mode == "peak" && argc == 4) || (mode == "late" && argc == 3)))
        return usage();

    const double seconds = std::atof (argv[argc - 1]);
    jack_client_t* client = jack_client_open ("velmora-test-client", JackNoStartServer, nullptr);

    if (client == nullptr)
    {
        std::fprintf (stderr, "velmora_jack_client: no JACK server answers\n");
        return 1;
    }

    if (mode == "peak")
        input = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    else // twice the period's length, in microseconds
        lateMicroseconds = (int) (2e6 * jack_get_buffer_size (client) / jack_get_sample_rate (client));

    jack_set_process_callback (client, process, nullptr);

    if (jack_activate (client) != 0 ||
        (input != nullptr && jack_connect (client, argv[2], jack_port_name (input)) != 0))
    {
        std::fprintf (stderr, "velmora_jack_client: could not listen to %s\n", argc > 2 ? argv[2] : "");
        jack_client_close (client);
        return 1;
    }

    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    jack_client_close (client);

    if (mode == "peak")
        std::printf ("%g\n", (double) loudest.load());

    return 0;
}
