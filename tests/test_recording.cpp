// Recording what the stream plays, for real: PortAudio plays through ALSA into the test's
// recording device while record::Recording writes the same buffers to a WAV file, read back with
// libsndfile. Each test runs in a process of its own, as the other audio tests do.
#include "AudioCapture.h"
#include "audio/AudioOutput.h"
#include "audio/JackClient.h"
#include "engine/EngineState.h"
#include "engine/PlaybackHandover.h"
#include "score/Moves.h"
#include "record/Recording.h"
#include "render/Renderer.h"
#include "engine/OutputSample.h"
#include "SoundFileSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace velmora;
using namespace velmora::audiotest;
using namespace velmora::soundfiletest;

namespace
{
// Root writes into any folder whatever its mode says; without this capability it obeys the mode,
// as every other user does. The effective set only: the permitted set keeps it, to come back.
bool overrideFolderPermissions (bool override)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};

    if (syscall (SYS_capget, &header, data) != 0)
        return false;

    if (override)
        data[0].effective |= data[0].permitted & (1u << CAP_DAC_OVERRIDE);
    else
        data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);

    return syscall (SYS_capset, &header, data) == 0;
}

// A stream playing a known loop, with the message loop the recording reports through.
class PlayingFixture : public ::testing::Test
{
protected:
    // Sets up the audio output and the loop once the device is there.
    void startEngine()
    {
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

    ScratchFolder scratch;
    std::vector<double> loop = std::vector<double> (loopLength);
};

// Playing at 5996 Hz into the recording device.
class RecordingTest : public PlayingFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (device.ready()) << "PulseAudio did not come up:\n" << device.serverLog();
        startEngine();
    }

    RecordingDevice device;
};

// Playing on a device that runs at its own rate: Velmora's JACK client, on a JACK server of the
// test's own at 48 kHz, so that the stream is resampled.
class RecordingAtADevicesOwnRateTest : public PlayingFixture
{
protected:
    void SetUp() override
    {
        scratch.write ("asound.conf", "pcm.!default { type null }\n"); // not the device played on
        useAlsaConfiguration (scratch.file ("asound.conf"));
        ASSERT_TRUE (server.ready()) << "the JACK server did not come up:\n" << server.log();
        setenv ("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
        chooseOutputDevice (jackDeviceLine());
        startEngine();
        ASSERT_EQ (outputDeviceNotice(), "");
    }

    static constexpr int serverRate = 48000;
    JackServer server { serverRate, 512 };
};
} // namespace

TEST_F (RecordingTest, HoldsExactlyTheBuffersThatThePlayingStreamWroteWhileItRan)
{
    record::Recording recording;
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
    EXPECT_EQ (juce::File (scratch.path).getNumberOfChildFiles (juce::File::findFiles), 2)
        << "a temporary file was left beside the recording and its score";

    // Its score: the gain move where a buffer first played it, and the end after the last buffer.
    EXPECT_EQ (recording.scoreProblem(), "");
    ASSERT_EQ (recording.scorePath(), scratch.file ("played.score"));
    const auto score =
        score::parseScore (juce::File (recording.scorePath()).loadFileAsString().toStdString());
    ASSERT_EQ (score.error, "");
    ASSERT_TRUE (score.start && score.end);
    EXPECT_EQ (score::frameOfMove (*score.end), recorded.info.frames);
    ASSERT_EQ (score.moves.size(), 1u);
    EXPECT_EQ (score.moves[0].move.kind, score::MoveKind::gain);
    EXPECT_EQ ((float) score.moves[0].move.value, 0.8f);
    const auto gainFrame = score::frameOfMove (score.moves[0].seconds);
    ASSERT_LT (gainFrame, recorded.info.frames);
    EXPECT_EQ (recorded.floats[(size_t) gainFrame * outputChannelCount],
               outputSample (0.8, loop[(size_t) ((score.start->position + gainFrame) % loopLength)]))
        << "the gain move is not placed at the buffer that first played it";
    EXPECT_EQ (recorded.floats[(size_t) (gainFrame - 1) * outputChannelCount],
               outputSample (0.5, loop[(size_t) ((score.start->position + gainFrame - 1) % loopLength)]));
}

TEST_F (RecordingTest, WhereItsScoreCannotBeWrittenTheSoundStandsAndSaysWhy)
{
    // A file of the score's name is there already, and stays as it was.
    const auto taken = juce::File (scratch.file ("taken.score"));
    ASSERT_TRUE (taken.replaceWithText ("mine"));
    record::Recording recording;

    startPlayback();
    ASSERT_EQ (recording.start (scratch.file ("taken.wav")), "");
    ASSERT_TRUE (runWhilePlaying (3));
    EXPECT_EQ (recording.stop(), "");
    stopPlayback();

    EXPECT_EQ (recording.scoreProblem(), "a file of that name exists");
    EXPECT_EQ (taken.loadFileAsString(), "mine");
    EXPECT_GT (readSoundFile (scratch.file ("taken.wav")).info.frames, 0);
}

TEST_F (RecordingTest, AFullDiskStopsTheRecordingCleanlyAndTheSoundPlaysOn)
{
    // A file system of its own, 64 KiB: about a second and a half of recording.
    const auto full = scratch.file ("full");
    ASSERT_EQ (mkdir (full.c_str(), 0700), 0);

    if (unshare (CLONE_NEWNS) != 0 || mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount ("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no private mount here for a tiny file system";

    record::Recording recording;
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

TEST_F (RecordingTest, WhileItRunsTheFileUnderItsNameAlreadyPlaysWhatWasRecorded)
{
    // What a crash, SIGKILL or a power cut would leave: the file as it stands while recording.
    record::Recording recording;
    const auto path = scratch.file ("running.wav");

    startPlayback();
    ASSERT_TRUE (runWhilePlaying (2));
    ASSERT_EQ (recording.start (path), "");
    ASSERT_EQ (recording.path(), path);
    ASSERT_TRUE (runWhilePlaying (12));

    // The writer puts a piece's samples down before the header that counts them, so a look can
    // fall between the two; a header kept up to date has caught up by one of the next looks.
    SoundFile sofar;
    int64_t size = 0;

    for (int look = 0; look < 10; ++look)
    {
        size = juce::File (path).getSize();
        sofar = readSoundFile (path);

        if (sofar.info.frames * 2 * (int64_t) sizeof (float) >= size - 1024)
            break;

        runMessagesFor (20);
    }

    EXPECT_EQ (sofar.info.samplerate, 5996);
    EXPECT_EQ (sofar.info.channels, 2);
    EXPECT_GE (sofar.info.frames, 4 * framesPerBuffer)
        << "a player reads " << sofar.info.frames << " frames of a file of " << size << " bytes";
    EXPECT_GE (sofar.info.frames * 2 * (int64_t) sizeof (float), size - 1024)
        << "the header leaves most of what was written out";

    ASSERT_EQ (recording.stop(), "");
    stopPlayback();
    const auto played = device.recording();
    const auto recorded = readSoundFile (path);
    EXPECT_TRUE (isRunOfBuffers (recorded.floats, played, framesPerBuffer * outputChannelCount))
        << "the recording is not a run of the buffers the device received, bit for bit";
    EXPECT_TRUE (std::equal (sofar.floats.begin(), sofar.floats.end(), recorded.floats.begin()))
        << "what stood in the file while recording is not the start of the recording";
}

TEST_F (RecordingTest, ARecordingNeverTakesTheNameOfAnotherOne)
{
    // Two recordings started in the same second are given the same name to start with.
    const auto path = scratch.file ("velmora-2026-12-16-131500.wav");
    startPlayback();
    std::vector<std::string> names;
    std::vector<int64_t> sizes;

    for (int take = 0; take < 3; ++take)
    {
        record::Recording recording;
        ASSERT_EQ (recording.start (path), "");
        ASSERT_TRUE (runWhilePlaying (2 + take));
        ASSERT_EQ (recording.stop(), "");
        names.push_back (recording.path());
        sizes.push_back (juce::File (recording.path()).getSize());
    }

    stopPlayback();
    const std::vector<std::string> expected { path, scratch.file ("velmora-2026-12-16-131500-2.wav"),
                                              scratch.file ("velmora-2026-12-16-131500-3.wav") };
    EXPECT_EQ (names, expected);

    for (size_t take = 0; take < names.size(); ++take)
    {
        SCOPED_TRACE (names[take]);
        EXPECT_EQ (juce::File (names[take]).getSize(), sizes[take]) << "a later recording replaced this one";
        EXPECT_GT (readSoundFile (names[take]).info.frames, 0);
    }
}

TEST_F (RecordingTest, AFolderThatChangesUnderARunningRecordingIsNoticedAndNoTakeIsLostUnsaid)
{
    const auto folder = scratch.file ("Velmora");
    const auto elsewhere = scratch.file ("moved");

    struct Case
    {
        const char* name;
        std::function<void()> change;
        std::function<void()> undo;
        const char* why; // empty: the recording runs on and is saved under its name
    };

    const Case cases[] = {
        { "removed", [&] { juce::File (folder).deleteRecursively(); }, [] {}, "its folder is gone" },
        { "moved away", [&] { ASSERT_EQ (std::rename (folder.c_str(), elsewhere.c_str()), 0); },
          [&] { juce::File (elsewhere).deleteRecursively(); }, "its folder is gone" },
        { "made read-only",
          [&]
          {
              ASSERT_EQ (chmod (folder.c_str(), 0555), 0);
              ASSERT_TRUE (overrideFolderPermissions (false));
          },
          [&]
          {
              overrideFolderPermissions (true);
              chmod (folder.c_str(), 0755);
          },
          "" },
    };

    startPlayback();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (mkdir (folder.c_str(), 0755), 0);
        record::Recording recording;
        std::string why;
        bool stoppedByItself = false;
        recording.whenStoppedByItself = [&] (const std::string& reason)
        {
            stoppedByItself = true;
            why = reason;
        };

        ASSERT_EQ (recording.start (folder + "/take.wav"), "");
        ASSERT_TRUE (runWhilePlaying (3));
        c.change();

        if (*c.why != 0)
        {
            for (int buffers = 0; ! stoppedByItself && buffers < 60; ++buffers)
                ASSERT_TRUE (runWhilePlaying (1));

            EXPECT_TRUE (stoppedByItself) << "the recording went on for 60 buffers without noticing";
            EXPECT_EQ (why, c.why);
            EXPECT_FALSE (recording.isRunning());
        }
        else
        {
            ASSERT_TRUE (runWhilePlaying (3));
            EXPECT_FALSE (stoppedByItself) << why;
            EXPECT_EQ (recording.stop(), "");
            EXPECT_GT (readSoundFile (recording.path()).info.frames, 3 * framesPerBuffer);
            EXPECT_EQ (juce::File (folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
                << "something besides the recording was left in its folder";
        }

        c.undo();
        juce::File (folder).deleteRecursively();
    }

    ASSERT_NE (outputStream, nullptr);
    EXPECT_TRUE (runWhilePlaying (2)) << "the sound stopped with a recording";
    stopPlayback();
}

// A recording made while the device plays at 48 kHz holds the engine's 5996 Hz buffers, whole, and
// its score places a move at the buffer that first played it: every frame is the loop at the gain
// the score says, from the place it says, as a render of the score makes it.
TEST_F (RecordingAtADevicesOwnRateTest, HoldsTheEngines5996HzBuffersAndPlacesMovesWhereTheyPlayed)
{
    record::Recording recording;
    const auto path = scratch.file ("played.wav");

    startPlayback();
    ASSERT_TRUE (jackClient.isPlaying()) << playbackProblem();
    EXPECT_EQ (jackClient.serverRate(), (double) serverRate);
    ASSERT_TRUE (runWhilePlaying (4));
    ASSERT_EQ (recording.start (path), "");
    ASSERT_TRUE (runWhilePlaying (4));
    masterGain.store (0.8f);
    ASSERT_TRUE (runWhilePlaying (4));
    ASSERT_EQ (recording.stop(), "");
    stopPlayback();

    const auto recorded = readSoundFile (path);
    ASSERT_EQ (recorded.info.samplerate, 5996);
    ASSERT_EQ (recorded.info.channels, outputChannelCount);
    ASSERT_GE (recorded.info.frames, 7 * framesPerBuffer) << "too little was recorded";
    ASSERT_EQ (recorded.info.frames % framesPerBuffer, 0) << "the recording holds a partial buffer";

    EXPECT_EQ (recording.scoreProblem(), "");
    const auto score =
        score::parseScore (juce::File (recording.scorePath()).loadFileAsString().toStdString());
    ASSERT_EQ (score.error, "");
    ASSERT_TRUE (score.start && score.end);
    EXPECT_EQ (score::frameOfMove (*score.end), recorded.info.frames);
    ASSERT_EQ (score.moves.size(), 1u);
    EXPECT_EQ ((float) score.moves[0].move.value, 0.8f);
    const auto gainFrame = score::frameOfMove (score.moves[0].seconds);
    EXPECT_EQ (gainFrame % framesPerBuffer, 0) << "the move is not at a buffer's start";

    for (int64_t f = 0; f < recorded.info.frames; ++f)
    {
        const double gain = f < gainFrame ? (double) 0.5f : (double) 0.8f; // as the callback took them
        const float expected = outputSample (gain, loop[(size_t) ((score.start->position + f) % loopLength)]);
        ASSERT_EQ (recorded.floats[(size_t) f * outputChannelCount], expected) << "frame " << f;
        ASSERT_EQ (recorded.floats[(size_t) f * outputChannelCount + 1], expected) << "frame " << f;
    }
}
