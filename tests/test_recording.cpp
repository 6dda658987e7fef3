// Recording what the stream plays, for real: PortAudio plays through ALSA into the test's
// recording device while render::Recording writes the same buffers to a WAV file, read back with
// libsndfile. Each test runs in a process of its own, as the other audio tests do.
#include "AudioCapture.h"
#include "audio/AudioOutput.h"
#include "engine/EngineState.h"
#include "engine/PlaybackHandover.h"
#include "render/Recording.h"
#include "SoundFileSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <sched.h>
#include <sys/mount.h>

#include <cmath>
#include <vector>

using namespace velmora;
using namespace velmora::audiotest;
using namespace velmora::soundfiletest;

namespace
{
class RecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (device.ready()) << "PulseAudio did not come up:\n" << device.serverLog();
        // The recording reports through the message loop, which exists before any thread that
        // posts to it, as in the program.
        juce::MessageManager::getInstance();
        CapturedOutput out (1);
        initialiseAudio();
        ASSERT_NE (outputParameters.device, paNoDevice);

        // Every sample distinct, so that a shifted or repeated buffer shows.
        for (int i = 0; i < loopLength; ++i)
            loop[(size_t) i] = std::sin (i * 0.01) * 0.9 + i * 1e-6;

        playbackHandover.publish (loop.data());
        masterGain.store (0.5f);
        playPosition.store (0);
    }

    void TearDown() override
    {
        closeAudio();
        juce::MessageManager::deleteInstance();
    }

    // Lets the message loop run (the recording reports through it) for about ms milliseconds.
    static void runMessagesFor (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Runs the message loop until the stream has played at least the given buffers more; twenty
    // seconds without a sample played count as a dead stream.
    static bool runWhilePlaying (int buffers)
    {
        const int64_t wanted = (int64_t) buffers * framesPerBuffer;
        int64_t played = 0;

        for (int32_t last = playPosition.load(), still = 0; played < wanted && still < 1000;)
        {
            runMessagesFor (20);
            const int32_t now = playPosition.load();
            played += (now - last + loopLength) % loopLength;
            still = now == last ? still + 1 : 0;
            last = now;
        }

        return played >= wanted;
    }

    RecordingDevice device;
    ScratchFolder scratch;
    std::vector<double> loop = std::vector<double> (loopLength);
};
} // namespace

TEST_F (RecordingTest, HoldsExactlyTheBuffersThatThePlayingStreamWroteWhileItRan)
{
    render::Recording recording;
    const auto path = scratch.file ("played.wav");

    startPlayback();
    ASSERT_TRUE (runWhilePlaying (8));
    ASSERT_EQ (recording.start (path), "");
    EXPECT_TRUE (recording.isRunning());
    EXPECT_EQ (recording.start (path), "a recording is already running");
    ASSERT_TRUE (runWhilePlaying (4));
    masterGain.store (0.8f); // a move while recording is recorded as played
    ASSERT_TRUE (runWhilePlaying (4));
    ASSERT_EQ (recording.stop(), "");
    EXPECT_FALSE (recording.isRunning());
    ASSERT_TRUE (runWhilePlaying (4));
    stopPlayback();

    const auto played = device.recording();
    const auto recorded = readSoundFile (path);
    ASSERT_EQ (recorded.info.samplerate, 5996);
    ASSERT_EQ (recorded.info.channels, 2);
    ASSERT_GE (recorded.info.frames, 7 * framesPerBuffer) << "too little was recorded";
    ASSERT_EQ (recorded.info.frames % framesPerBuffer, 0) << "the recording holds a partial buffer";
    ASSERT_LT (recorded.floats.size(), played.size()) << "it recorded more than was played";

    EXPECT_TRUE (isRunOfBuffers (recorded.floats, played, framesPerBuffer * outputChannelCount))
        << "the recording is not a run of the buffers the device received, bit for bit";
    EXPECT_EQ (juce::File (scratch.path).getNumberOfChildFiles (juce::File::findFiles), 1)
        << "a temporary file was left beside the recording";
}

TEST_F (RecordingTest, AFullDiskStopsTheRecordingCleanlyAndTheSoundPlaysOn)
{
    // A file system of its own, 64 KiB: about a second and a half of recording.
    const auto full = scratch.file ("full");
    ASSERT_EQ (mkdir (full.c_str(), 0700), 0);

    if (unshare (CLONE_NEWNS) != 0 || mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount ("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no private mount here for a tiny file system";

    render::Recording recording;
    std::string why;
    bool stoppedByItself = false;
    recording.whenStoppedByItself = [&] (const std::string& reason)
    {
        stoppedByItself = true;
        why = reason;
    };

    startPlayback();
    ASSERT_EQ (recording.start (full + "/played.wav"), "");

    for (int waited = 0; ! stoppedByItself && waited < 20000; waited += 100)
        runMessagesFor (100);

    ASSERT_TRUE (stoppedByItself) << "the recording did not notice the full disk";
    EXPECT_EQ (why, "the disk is full");
    EXPECT_FALSE (recording.isRunning());
    EXPECT_EQ (juce::File (full).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << "the unfinished recording was left behind";

    // The stream never noticed.
    ASSERT_NE (outputStream, nullptr);
    EXPECT_TRUE (runWhilePlaying (4)) << "the sound stopped with the recording";
    stopPlayback();
    umount (full.c_str());
}
