// A real stream on a device that refuses 5996 Hz: PortAudio's JACK output, on a JACK server the
// test starts at 48 kHz. Play opens the stream at the server's rate, and what reaches JACK, taken
// by a JACK client of the test's own, is the recording of the same run (the engine's 5996 Hz
// buffers, as Ctrl+R keeps them) resampled offline, after the stream's constant delay: the sound
// at its own pitch, with nothing lost or added between the engine and the server.
#include "AudioCapture.h"
#include "LiveResampling.h"
#include "audio/AudioOutput.h"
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
constexpr int serverRate = 48000;
constexpr int serverPeriod = 512;

// A JACK client with one input port that keeps the first `capacity` frames it is given.
class JackListener
{
public:
    JackListener (const std::string& server, size_t capacity) : samples (capacity)
    {
        client = jack_client_open ("velmora-listener", (jack_options_t) (JackNoStartServer | JackServerName),
                                   nullptr, server.c_str());

        if (client == nullptr)
            return;

        port = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, process, this);
        active = port != nullptr && jack_activate (client) == 0;
    }

    ~JackListener()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool ready() const { return active; }

    // Listens to one channel of PortAudio's output (both carry the same sound); false when its
    // stream has no port on the server.
    bool listenToPortAudio()
    {
        const char** outputs = jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        std::string source;

        for (size_t i = 0; outputs != nullptr && outputs[i] != nullptr && source.empty(); ++i)
            if (std::string (outputs[i]).rfind ("system:", 0) != 0)
                source = outputs[i];

        jack_free (outputs);
        return ! source.empty() && jack_connect (client, source.c_str(), jack_port_name (port)) == 0;
    }

    size_t framesHeard() const { return heard.load (std::memory_order_acquire); }

    // Only once the listener no longer grows, or has stopped.
    std::vector<float> sound() const
    {
        return { samples.begin(), samples.begin() + (std::ptrdiff_t) framesHeard() };
    }

private:
    static int process (jack_nframes_t frames, void* self)
    {
        auto& listener = *static_cast<JackListener*> (self);
        const auto* in = static_cast<const float*> (jack_port_get_buffer (listener.port, frames));
        const size_t from = listener.heard.load (std::memory_order_relaxed);
        const size_t count = std::min<size_t> (frames, listener.samples.size() - from);
        std::copy (in, in + count, listener.samples.begin() + (std::ptrdiff_t) from);
        listener.heard.store (from + count, std::memory_order_release);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    bool active = false;
    std::vector<float> samples;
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

TEST (ResampledStreamTest, AJackServerAtItsOwnRateGetsTheRecordingResampled)
{
    ScratchFolder scratch;
    scratch.write ("asound.conf", "pcm.!default { type null }\n"); // ALSA's default is not this test's
    useAlsaConfiguration (scratch.file ("asound.conf"));

    JackServer server (serverRate, serverPeriod);
    ASSERT_TRUE (server.ready()) << "the JACK server did not come up:\n" << server.log();
    setenv ("JACK_DEFAULT_SERVER", server.name().c_str(), 1);

    const size_t wanted = 2 * serverRate; // two seconds heard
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

    initialiseAudio();
    const PaHostApiIndex jack = Pa_HostApiTypeIdToHostApiIndex (paJACK);
    ASSERT_GE (jack, 0) << "PortAudio has no JACK host API";
    outputParameters.device = Pa_GetHostApiInfo (jack)->defaultOutputDevice;
    ASSERT_NE (outputParameters.device, paNoDevice);
    outputParameters.suggestedLatency = Pa_GetDeviceInfo (outputParameters.device)->defaultLowOutputLatency;
    ASSERT_EQ (Pa_IsFormatSupported (nullptr, &outputParameters, sampleRate), paInvalidSampleRate)
        << "the device takes 5996 Hz, so nothing here is resampled";

    recordingTap.open();
    startPlayback();
    ASSERT_NE (outputStream, nullptr);
    EXPECT_EQ (Pa_GetStreamInfo (outputStream)->sampleRate, (double) serverRate);
    ASSERT_TRUE (listener.listenToPortAudio()) << "no port of PortAudio's stream on the server";

    const bool heardEnough =
        waitFor ([&] { return listener.framesHeard() >= wanted; }, std::chrono::seconds (30));
    stopPlayback();
    recordingTap.close();
    closeAudio();
    ASSERT_TRUE (heardEnough) << "JACK passed on " << listener.framesHeard() << " frames of " << wanted;

    std::vector<float> recorded (RecordingTap::capacity);
    recorded.resize (recordingTap.take (recorded.data(), recorded.size()));
    ASSERT_EQ (recordingTap.samplesDropped(), 0u);
    ASSERT_FALSE (recorded.empty());
    const auto reference = livetest::resampledAfterASecondOfSilence (recorded, serverRate);
    const auto heard = listener.sound();

    // The listener joined a running stream: find where its first sound is in the reference,
    // from a stretch long enough to be found in one place only.
    constexpr size_t stretch = 256;
    size_t first = 0;

    while (first < heard.size() && std::fabs (heard[first]) < 0.01f)
        ++first;

    ASSERT_LT (first + stretch, heard.size()) << "JACK passed on nothing but silence";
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

    ASSERT_LT (at + stretch, reference.size()) << "what JACK passed on is nowhere in the recording resampled";
    ASSERT_GE (at, first);
    ASSERT_LE (at - first + heard.size(), reference.size());

    // Every frame heard, from the first one, is the reference's: no frame lost, repeated or changed.
    float worst = 0.0f;

    for (size_t k = 0; k < heard.size(); ++k)
        worst = std::max (worst, std::fabs (heard[k] - livetest::asSent (reference[at - first + k])));

    EXPECT_LE (worst, livetest::rounding);
}
} // namespace
