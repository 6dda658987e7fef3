// From Play to the first sample of the sound on Velmora's JACK ports, on a JACK server of the
// benchmark's own (the dummy driver, which keeps real time without a sound card) at 48 kHz, in
// periods of 256 and 1024 frames:
//   BM_jackPlayToFirstSound/PERIOD       Play with the client open already (any Play after the
//                                        first), to the first frame above silence that a listener
//                                        connected to out_1 receives: the feed's preparation, the
//                                        wait for the next cycle and the resampler's delay.
//   BM_jackFirstPlayOpensTheClient/PERIOD  the first Play's own call: the client opened, its ports
//                                        made and connected, the feed prepared.
// Times are wall-clock, measured by hand (UseManualTime).
#include "BenchSupport.h"
#include "audio/AudioOutput.h"
#include "audio/JackClient.h"
#include "audio/OutputDevices.h"
#include "engine/EngineState.h"
#include "engine/PlaybackHandover.h"

#include <benchmark/benchmark.h>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

using namespace velmora;
using Clock = std::chrono::steady_clock;

namespace
{
constexpr int serverRate = 48000;

// jackd on the dummy driver under a name of its own, ended when this goes.
class BenchJackServer
{
public:
    explicit BenchJackServer (int period) : name ("velmora-bench-" + std::to_string (getpid()))
    {
        setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        const std::vector<std::string> words {
            "jackd", "--no-realtime",        "--name", name, "-d", "dummy", "-r", std::to_string (serverRate),
            "-p",    std::to_string (period)
        };
        std::vector<char*> argv;

        for (const auto& word : words)
            argv.push_back (const_cast<char*> (word.c_str()));

        argv.push_back (nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init (&quiet);
        posix_spawn_file_actions_addopen (&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&quiet, 2, "/dev/null", O_WRONLY, 0);

        if (posix_spawnp (&pid, "jackd", &quiet, nullptr, argv.data(), environ) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&quiet);

        for (int tries = 0; pid > 0 && tries < 100 && ! ready; ++tries)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            ready = jackClient.serverRate() > 0.0;
        }
    }

    ~BenchJackServer()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

    bool ready = false;

private:
    std::string name;
    pid_t pid = -1;
};

// A client that notes when the first frame above silence reaches its input.
class FirstSoundListener
{
public:
    FirstSoundListener()
    {
        client = jack_client_open ("velmora-bench-listener", JackNoStartServer, nullptr);

        if (client == nullptr)
            return;

        port = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, process, this);
        active = port != nullptr && jack_activate (client) == 0;
    }

    ~FirstSoundListener()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool listenTo (const char* source)
    {
        return active && jack_connect (client, source, jack_port_name (port)) == 0;
    }

    void expectSound() { heard.store (false); }

    // Spins until the sound comes; false after two seconds without it.
    bool waitForSound (Clock::time_point& when)
    {
        const auto until = Clock::now() + std::chrono::seconds (2);

        while (! heard.load())
        {
            if (Clock::now() > until)
                return false;

            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }

        when = heardAt;
        return true;
    }

private:
    static int process (jack_nframes_t frames, void* self)
    {
        auto& listener = *static_cast<FirstSoundListener*> (self);
        const auto* in = static_cast<const float*> (jack_port_get_buffer (listener.port, frames));

        if (listener.heard.load())
            return 0;

        for (jack_nframes_t i = 0; i < frames; ++i)
            if (in[i] > 1e-3f || in[i] < -1e-3f)
            {
                // The cycle's start, as the frame's own time is not knowable to a client.
                listener.heardAt = Clock::now();
                listener.heard.store (true);
                break;
            }

        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    bool active = false;
    std::atomic<bool> heard { true };
    Clock::time_point heardAt;
};

// What both benchmarks stand on: the server, the engine's loop at full gain, and the sound set up
// with JACK chosen. False, the benchmark skipped, when the server does not start.
struct JackBench
{
    explicit JackBench (benchmark::State& state) : server ((int) state.range (0))
    {
        if (! server.ready)
        {
            state.SkipWithError ("no JACK server started");
            return;
        }

        static std::vector<double> loop (loopLength, 0.5);
        playbackHandover.publish (loop.data());
        masterGain.store (1.0f);
        chooseOutputDevice (jackDeviceLine());
        initialiseAudio();
    }

    ~JackBench() { closeAudio(); }

    const StandardOutputSilenced silence;
    BenchJackServer server;
};
} // namespace

static void BM_jackPlayToFirstSound (benchmark::State& state)
{
    const JackBench bench (state);

    if (! bench.server.ready)
        return;

    startPlayback();
    FirstSoundListener listener;

    if (! jackClient.isPlaying() || ! listener.listenTo ("Velmora:out_1"))
    {
        state.SkipWithError ("Velmora did not play on JACK");
        return;
    }

    for (auto _ : state)
    {
        stopPlayback();
        std::this_thread::sleep_for (std::chrono::milliseconds (100)); // the silence reaches the listener
        listener.expectSound();
        const auto play = Clock::now();
        startPlayback();
        Clock::time_point heard;

        if (! listener.waitForSound (heard))
        {
            state.SkipWithError ("no sound after Play");
            break;
        }

        state.SetIterationTime (std::chrono::duration<double> (heard - play).count());
    }

    state.counters["period_ms"] = 1000.0 * (double) state.range (0) / serverRate;
}
BENCHMARK (BM_jackPlayToFirstSound)
    ->Arg (256)
    ->Arg (1024)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20);

static void BM_jackFirstPlayOpensTheClient (benchmark::State& state)
{
    const JackBench bench (state);

    if (! bench.server.ready)
        return;

    for (auto _ : state)
    {
        const auto play = Clock::now();
        startPlayback();
        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - play).count());

        if (! jackClient.isPlaying())
        {
            state.SkipWithError ("Velmora did not play on JACK");
            break;
        }

        jackClient.close(); // the next Play is a first one again
    }
}
BENCHMARK (BM_jackFirstPlayOpensTheClient)
    ->Arg (256)
    ->Arg (1024)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (10);
