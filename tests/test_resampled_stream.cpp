// A real stream at a server's own rate: Velmora's JACK client on JACK servers the test starts.
#include "AudioCapture.h"
#include "LiveResampling.h"
#include "audio/AudioOutput.h"
#include "audio/JackClient.h"
#include "audio/OutputDevices.h"
#include "engine/EngineState.h"
#include "engine/PlaybackHandover.h"
#include "engine/RecordingTap.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::audiotest;

namespace
{
constexpr int serverPeriod = 512;

// A JACK client with two input ports that keep the first `capacity` frames they are given.
class JackListener
{
public:
    JackListener (const std::string& server, size_t capacity)
        : samples { std::vector<float> (capacity), std::vector<float> (capacity) }
    {
        client = jack_client_open ("velmora-listener", (jack_options_t) (JackNoStartServer | JackServerName),
                                   nullptr, server.c_str());

        if (client == nullptr)
            return;

        ports[0] = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        ports[1] = jack_port_register (client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, process, this);
        active = ports[0] != nullptr && ports[1] != nullptr && jack_activate (client) == 0;
    }

    ~JackListener()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool ready() const { return active; }

    // Whether a port of that name exists, and what it is connected to.
    std::vector<std::string> connectionsOf (const std::string& port) const
    {
        std::vector<std::string> names;
        jack_port_t* found = jack_port_by_name (client, port.c_str());

        if (found == nullptr)
            return { "no such port" };

        const char** connected = jack_port_get_all_connections (client, found);

        for (size_t i = 0; connected != nullptr && connected[i] != nullptr; ++i)
            names.push_back (connected[i]);

        jack_free (connected);
        return names;
    }

    bool listenTo (const std::string& first, const std::string& second)
    {
        return jack_connect (client, first.c_str(), jack_port_name (ports[0])) == 0 &&
               jack_connect (client, second.c_str(), jack_port_name (ports[1])) == 0;
    }

    size_t framesHeard() const { return heard.load (std::memory_order_acquire); }

    // Only once the listener no longer grows, or has stopped.
    std::vector<float> sound (int channel) const
    {
        const auto& kept = samples[channel];
        return { kept.begin(), kept.begin() + (std::ptrdiff_t) framesHeard() };
    }

private:
    static int process (jack_nframes_t frames, void* self)
    {
        auto& listener = *static_cast<JackListener*> (self);
        const size_t from = listener.heard.load (std::memory_order_relaxed);
        const size_t count = std::min<size_t> (frames, listener.samples[0].size() - from);

        for (int c = 0; c < 2; ++c)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (listener.ports[c], frames));
            std::copy (in, in + count, listener.samples[c].begin() + (std::ptrdiff_t) from);
        }

        listener.heard.store (from + count, std::memory_order_release);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* ports[2] = {};
    bool active = false;
    std::vector<float> samples[2];
    std::atomic<size_t> heard { 0 };
};

bool waitFor (const std::function<bool()>& condition, std::chrono::seconds most)
{
    const auto until = std::chrono::steady_clock::now() + most;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;

        sleepMs (10);
    }

    return true;
}

// Where in the reference the heard sound's frame 0 falls (the listener joined a running stream),
// once every frame from its first sound on is found to be the reference's: no frame lost,
// repeated or changed. -1, with a failure said, otherwise.
int64_t placeInReference (const std::vector<float>& heard, const std::vector<float>& reference)
{
    // From a stretch long enough to be found in one place only.
    constexpr size_t stretch = 256;
    size_t first = 0;

    while (first < heard.size() && std::fabs (heard[first]) < 0.01f)
        ++first;

    if (first + stretch >= heard.size())
    {
        ADD_FAILURE() << "JACK passed on nothing but silence";
        return -1;
    }

    const auto matchesAt = [&] (size_t at)
    {
        for (size_t i = 0; i < stretch; ++i)
            if (std::fabs (heard[first + i] - livetest::asSent (reference[at + i])) > livetest::rounding)
                return false;

        return true;
    };

    size_t at = 0;

    while (at + stretch < reference.size() && ! matchesAt (at))
        ++at;

    if (at + stretch >= reference.size() || at < first || at - first + heard.size() > reference.size())
    {
        ADD_FAILURE() << "what JACK passed on is nowhere in the recording resampled";
        return -1;
    }

    float worst = 0.0f;

    for (size_t k = first; k < heard.size(); ++k)
        worst = std::max (worst, std::fabs (heard[k] - livetest::asSent (reference[at - first + k])));

    EXPECT_LE (worst, livetest::rounding);
    return (int64_t) (at - first);
}

class ResampledStreamTest : public ::testing::TestWithParam<int>
{
};

// Velmora's JACK client on a JACK server the test starts at its own rate: named "Velmora", its
// ports out_1 and out_2 connected to the system's playback, and what reaches JACK on each, taken
// by a JACK client of the test's own, is the recording of the same run (the engine's 5996 Hz
// buffers, as Ctrl+R keeps them) resampled offline, after the stream's constant delay: the sound at
// its own pitch, with nothing lost or added between the engine and the server.
TEST_P (ResampledStreamTest, AJackServerAtItsOwnRateGetsTheRecordingResampled)
{
    const int serverRate = GetParam();
    ScratchFolder scratch;
    scratch.write ("asound.conf", "pcm.!default { type null }\n"); // ALSA's default is not this test's
    useAlsaConfiguration (scratch.file ("asound.conf"));

    JackServer server (serverRate, serverPeriod);
    ASSERT_TRUE (server.ready()) << "the JACK server did not come up:\n" << server.log();
    setenv ("JACK_DEFAULT_SERVER", server.name().c_str(), 1);

    const size_t wanted = 2 * (size_t) serverRate; // two seconds heard
    JackListener listener (server.name(), wanted);
    ASSERT_TRUE (listener.ready()) << "the test's JACK client did not start";

    // Noise, so that the sound lines up with its reference at one place only.
    std::vector<double> loop (loopLength);
    std::mt19937 random (48);
    std::uniform_real_distribution<double> sample (-0.5, 0.5);

    for (auto& s : loop)
        s = sample (random);

    playbackHandover.publish (loop.data());
    masterGain.store (1.0f);
    playPosition.store (0);

    chooseOutputDevice (jackDeviceLine());
    initialiseAudio();
    ASSERT_EQ (outputDeviceNotice(), "");

    recordingTap.open();
    startPlayback();
    ASSERT_TRUE (jackClient.isPlaying()) << playbackProblem();
    EXPECT_EQ (jackClient.clientName(), "Velmora");
    EXPECT_EQ (listener.connectionsOf ("Velmora:out_1"), std::vector<std::string> { "system:playback_1" });
    EXPECT_EQ (listener.connectionsOf ("Velmora:out_2"), std::vector<std::string> { "system:playback_2" });
    ASSERT_TRUE (listener.listenTo ("Velmora:out_1", "Velmora:out_2"));

    const bool heardEnough =
        waitFor ([&] { return listener.framesHeard() >= wanted; }, std::chrono::seconds (30));
    stopPlayback();
    recordingTap.close();
    closeAudio();
    ASSERT_TRUE (heardEnough) << "JACK passed on " << listener.framesHeard() << " frames of " << wanted;
    EXPECT_EQ (listener.connectionsOf ("Velmora:out_1"), std::vector<std::string> { "no such port" })
        << "the client outlived the sound's end";

    std::vector<float> recorded (RecordingTap::capacity);
    recorded.resize (recordingTap.take (recorded.data(), recorded.size()));
    ASSERT_EQ (recordingTap.samplesDropped(), 0u);
    ASSERT_FALSE (recorded.empty());
    const auto reference = livetest::resampledAfterASecondOfSilence (recorded, serverRate);

    // Both ports carry the same sound at the same time.
    const auto first = placeInReference (listener.sound (0), reference);
    const auto second = placeInReference (listener.sound (1), reference);
    EXPECT_EQ (first, second);
}

INSTANTIATE_TEST_SUITE_P (ServerRates, ResampledStreamTest, ::testing::Values (44100, 48000),
                          [] (const auto& info) { return std::to_string (info.param) + "Hz"; });
} // namespace
