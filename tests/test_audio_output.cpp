// The output stream for real: PortAudio plays through ALSA into a file, paced by a private
// PulseAudio null sink, and the tests read back every sample that left the program. ctest runs
// each test in a process of its own, since PortAudio reads the environment it is given when
// initialised.
#include "AudioCapture.h"
#include "audio/AudioOutput.h"
#include "engine/EngineState.h"
#include "engine/PlaybackHandover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmora;
using namespace velmora::audiotest;

namespace
{
std::vector<double> makeLoop (double sign)
{
    // Every sample distinct and none zero: a sample from the wrong place or the wrong loop shows.
    std::vector<double> loop (loopLength);

    for (int i = 0; i < loopLength; ++i)
        loop[(size_t) i] = sign * (i + 1) / (double) (loopLength + 1);

    return loop;
}

float played (float gain, const std::vector<double>& loop, long index)
{
    return (float) ((double) gain * loop[(size_t) (index % loopLength)]);
}

class AudioOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (device.ready()) << "PulseAudio did not come up:\n" << device.serverLog();

        CapturedOutput out (1);
        initialiseAudio();
        ASSERT_EQ (out.text(), "Outputting on 2 channels\n");
        ASSERT_NE (outputParameters.device, paNoDevice);
    }

    void TearDown() override { closeAudio(); }

    // Plays until the callback has played at least frames, and returns what was recorded. The
    // position the stream starts from is taken first, so a recording can be checked against the loop.
    std::vector<float> playAtLeast (int frames, int32_t& start)
    {
        start = playPosition.load();
        startPlayback();
        EXPECT_NE (outputStream, nullptr);
        EXPECT_TRUE (waitUntilPlayed (start, frames)) << "the stream did not play " << frames << " frames";
        stopPlayback();
        EXPECT_EQ (outputStream, nullptr);
        return device.recording();
    }

    // Every frame is (L, R) with L == R == gain × loop[start + k], and whole buffers only.
    static void expectLoopFrom (const std::vector<float>& rec, int32_t start, float gain,
                                const std::vector<double>& loop)
    {
        ASSERT_GT (rec.size(), 0u) << "nothing was recorded";
        ASSERT_EQ (rec.size() % (size_t) (framesPerBuffer * outputChannelCount), 0u) << "a partial buffer";

        for (size_t k = 0; k < rec.size() / 2; ++k)
        {
            ASSERT_EQ (rec[2 * k], rec[2 * k + 1]) << "channels differ at frame " << k;
            ASSERT_EQ (rec[2 * k], played (gain, loop, start + (long) k)) << "frame " << k;
        }
    }

    // Waits until the callback has moved the position at least frames past from; the time
    // limit is only there so that a dead stream fails the test instead of hanging it.
    static bool waitUntilPlayed (int32_t from, int frames)
    {
        for (int waited = 0; waited < 20000; waited += 10)
        {
            if ((playPosition.load() - from + loopLength) % loopLength >= frames)
                return true;

            sleepMs (10);
        }

        return false;
    }

    // Waits until the device has received at least frames; the time limit is there for a dead
    // stream, as above.
    bool waitUntilRecorded (size_t frames) const
    {
        for (int waited = 0; waited < 20000; waited += 10)
        {
            if (device.recordedFrames() >= frames)
                return true;

            sleepMs (10);
        }

        return false;
    }

    static int32_t positionAfter (int32_t start, const std::vector<float>& rec)
    {
        return (int32_t) ((start + (long) rec.size() / 2) % loopLength);
    }

    RecordingDevice device;
    const std::vector<double> loopA = makeLoop (1.0);
    const std::vector<double> loopB = makeLoop (-1.0);
};

TEST_F (AudioOutputTest, PlaysTheLoopTimesTheGainOnBothChannelsAndWrapsAtItsEnd)
{
    playbackHandover.publish (loopA.data());
    masterGain.store (0.5f);
    playPosition.store (loopLength - 3000); // half a second before the end: the wrap is heard

    int32_t start = 0;
    const auto rec = playAtLeast (3000 + framesPerBuffer, start);

    expectLoopFrom (rec, start, 0.5f, loopA);
    EXPECT_GT (rec.size() / 2, 3000u) << "the recording does not reach past the loop's end";
    EXPECT_EQ (playPosition.load(), positionAfter (start, rec));
}

TEST_F (AudioOutputTest, StopThenPlayResumesAtTheNextSample)
{
    playbackHandover.publish (loopA.data());
    masterGain.store (0.5f);
    playPosition.store (12345);

    int32_t firstStart = 0, secondStart = 0;
    const auto first = playAtLeast (2 * framesPerBuffer, firstStart);
    const auto stoppedAt = playPosition.load();
    const auto second = playAtLeast (2 * framesPerBuffer, secondStart);

    expectLoopFrom (first, firstStart, 0.5f, loopA);
    EXPECT_EQ (stoppedAt, positionAfter (firstStart, first));
    EXPECT_EQ (secondStart, stoppedAt);
    expectLoopFrom (second, secondStart, 0.5f, loopA);
    EXPECT_EQ (playPosition.load(), positionAfter (secondStart, second));
}

TEST_F (AudioOutputTest, StopRightAfterPlayEndsThereAndThePlaysGoOnWithoutAGap)
{
    playbackHandover.publish (loopA.data());
    masterGain.store (0.5f);
    playPosition.store (loopLength - 6000); // the cycles run across the loop's end

    // When each Stop comes: at once (0), 30 ms in, while the device has just started and freed no
    // space yet (a moment, not a state anyone can wait for: Stop once waited for the device
    // there), and once the callback has played -when buffers (the device has begun to take
    // them). Every stream is checked the same way.
    const int stopAfter[] = { 0, -1, 30, 0, -1, 30, -2, 0, -1, -7, 0 };
    size_t framesWritten = 0;

    for (const int when : stopAfter)
    {
        const auto start = playPosition.load();
        startPlayback();
        ASSERT_NE (outputStream, nullptr);

        if (when < 0)
            ASSERT_TRUE (waitUntilPlayed (start, -when * framesPerBuffer));
        else
            sleepMs (when);

        stopPlayback();
        ASSERT_EQ (outputStream, nullptr);
        const auto stoppedAt = playPosition.load();
        const auto rec = device.recording();

        // The stream is over: no callback moves the position any more, nothing more is written.
        // Nothing can be waited for here; a tenth of a second is over half a buffer's time.
        sleepMs (100);
        EXPECT_EQ (playPosition.load(), stoppedAt) << "a callback ran after Stop " << when;
        EXPECT_EQ (device.recording().size(), rec.size()) << "written after Stop " << when;

        // What this stream wrote continues the loop exactly where the last one stopped, in whole
        // buffers, and the position is the sample after the last one written.
        if (! rec.empty())
            expectLoopFrom (rec, start, 0.5f, loopA);

        ASSERT_EQ (stoppedAt, positionAfter (start, rec)) << "Stop " << when;
        framesWritten += rec.size() / 2;
    }

    EXPECT_GE (framesWritten, (size_t) (std::size (stopAfter) - 4) * framesPerBuffer);
}

TEST_F (AudioOutputTest, StopWithoutAStreamChangesNothingAndStopTwiceClosesOnce)
{
    stopPlayback();
    EXPECT_EQ (outputStream, nullptr);
    EXPECT_EQ (playPosition.load(), 0);

    startPlayback();
    ASSERT_NE (outputStream, nullptr);
    ASSERT_TRUE (waitUntilRecorded ((size_t) framesPerBuffer)) << "the stream played nothing";
    stopPlayback();
    const auto position = playPosition.load();
    const auto recorded = device.recording().size();

    stopPlayback();
    EXPECT_EQ (outputStream, nullptr);
    EXPECT_EQ (playPosition.load(), position);
    EXPECT_EQ (device.recording().size(), recorded);
}

TEST_F (AudioOutputTest, PlayWhilePlayingKeepsTheOneRunningStream)
{
    playbackHandover.publish (loopA.data());
    masterGain.store (0.5f);
    const auto start = playPosition.load();

    startPlayback();
    const PaStream* running = outputStream;
    ASSERT_NE (running, nullptr);
    ASSERT_TRUE (waitUntilPlayed (start, 2 * framesPerBuffer));
    const auto beforeSecondPlay = playPosition.load();

    {
        CapturedOutput err (2);
        startPlayback();
        EXPECT_NE (err.text().find ("already playing"), std::string::npos) << err.text();
    }

    EXPECT_EQ (outputStream, running);
    EXPECT_EQ (Pa_IsStreamActive (outputStream), 1);
    ASSERT_TRUE (waitUntilPlayed (beforeSecondPlay, 2 * framesPerBuffer)) << "playback did not go on";
    stopPlayback();
    EXPECT_EQ (outputStream, nullptr);

    // One stream from start to end: a reopened device would have emptied the file, so the
    // recording would not begin at the start, and a second stream would have moved the
    // position on its own.
    const auto rec = device.recording();
    expectLoopFrom (rec, start, 0.5f, loopA);
    EXPECT_GE (rec.size() / 2, (size_t) (4 * framesPerBuffer));
    EXPECT_EQ (playPosition.load(), positionAfter (start, rec));
}

TEST_F (AudioOutputTest, LoopAndGainChangesWhilePlayingLandInWholeBuffers)
{
    playbackHandover.publish (loopA.data());
    masterGain.store (0.5f);
    const auto start = playPosition.load();

    // The message thread's part: new loops and gains as fast as it can, thousands of each,
    // while the callback plays on PortAudio's thread.
    startPlayback();
    ASSERT_NE (outputStream, nullptr);
    long changes = 0;

    // Until the stream has played eight buffers past the device's first fill (which can take it
    // over a second to accept after a start), or twenty seconds for a dead stream.
    const auto framesPlayed = [start] { return (playPosition.load() - start + loopLength) % loopLength; };

    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds (20);
         framesPlayed() < 8 * framesPerBuffer && std::chrono::steady_clock::now() < until; ++changes)
    {
        playbackHandover.publish ((changes % 2 == 0 ? loopB : loopA).data());
        masterGain.store (changes % 3 == 0 ? 0.25f : 0.5f);
    }

    stopPlayback();
    EXPECT_GT (changes, 1000);

    const auto rec = device.recording();
    ASSERT_GT (rec.size(), 0u);
    ASSERT_EQ (rec.size() % (size_t) (framesPerBuffer * outputChannelCount), 0u);

    struct Version
    {
        const std::vector<double>* loop;
        float gain;
    };

    const Version versions[] = { { &loopA, 0.5f }, { &loopA, 0.25f }, { &loopB, 0.5f }, { &loopB, 0.25f } };
    bool heard[4] = {};
    const size_t buffers = rec.size() / (size_t) (framesPerBuffer * outputChannelCount);

    for (size_t b = 0; b < buffers; ++b)
    {
        const long first = (long) b * framesPerBuffer;
        int match = -1;

        for (int v = 0; v < 4 && match < 0; ++v)
            if (rec[(size_t) first * 2] == played (versions[v].gain, *versions[v].loop, start + first))
                match = v;

        ASSERT_GE (match, 0) << "buffer " << b << " starts with no loop and gain that was published";
        heard[match] = true;

        for (long k = first; k < first + framesPerBuffer; ++k)
        {
            const auto expected = played (versions[match].gain, *versions[match].loop, start + k);
            ASSERT_EQ (rec[(size_t) k * 2], expected) << "buffer " << b << " changes at frame " << k - first;
            ASSERT_EQ (rec[(size_t) k * 2 + 1], expected) << "buffer " << b << ", right channel";
        }
    }

    EXPECT_GE (heard[0] + heard[1] + heard[2] + heard[3], 2) << "no change was heard at all";
    EXPECT_EQ (playPosition.load(), positionAfter (start, rec));
}

TEST_F (AudioOutputTest, ShutdownWhilePlayingClosesTheStreamAndEndsPortAudio)
{
    playbackHandover.publish (loopA.data());
    masterGain.store (0.5f);
    const auto start = playPosition.load();

    startPlayback();
    ASSERT_NE (outputStream, nullptr);
    ASSERT_TRUE (waitUntilPlayed (start, 2 * framesPerBuffer));
    closeAudio();

    EXPECT_EQ (outputStream, nullptr);
    EXPECT_EQ (Pa_GetDeviceCount(), paNotInitialized);

    // Whatever was played before the abort is still the loop, in order.
    const auto rec = device.recording();
    expectLoopFrom (rec, start, 0.5f, loopA);
    EXPECT_EQ (playPosition.load(), positionAfter (start, rec));

    closeAudio(); // a second shutdown finds nothing to do
    EXPECT_EQ (outputStream, nullptr);
}

TEST_F (AudioOutputTest, SetUpAndShutdownCanRepeatAsPanelsComeAndGo)
{
    initialiseAudio(); // a second set-up while the first stands changes nothing
    EXPECT_NE (outputParameters.device, paNoDevice);
    closeAudio();
    EXPECT_EQ (Pa_GetDeviceCount(), paNotInitialized) << "one shutdown ends the one set-up";

    CapturedOutput out (1);
    initialiseAudio();
    EXPECT_EQ (out.text(), "Outputting on 2 channels\n");
    EXPECT_EQ (outputParameters.channelCount, 2);
    EXPECT_EQ (outputParameters.sampleFormat, paFloat32);
    EXPECT_EQ (outputParameters.hostApiSpecificStreamInfo, nullptr);
    ASSERT_NE (Pa_GetDeviceInfo (outputParameters.device), nullptr);
    const auto* info = Pa_GetDeviceInfo (outputParameters.device);
    EXPECT_EQ (outputParameters.suggestedLatency, info->defaultLowOutputLatency);

    startPlayback();
    EXPECT_NE (outputStream, nullptr);
    EXPECT_TRUE (waitUntilRecorded ((size_t) framesPerBuffer)) << "the stream set up again played nothing";
    stopPlayback();
    EXPECT_FALSE (device.recording().empty());
}
} // namespace
