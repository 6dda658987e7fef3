// What the writer of renders and exports does with what its output names: a file is replaced only
// when complete and keeps its permissions and names, a symbolic link's target is written, a FIFO,
// a device and standard output are written into as streams, and what may not be written is left
// alone. Each file is read back with libsndfile or compared byte for byte with a plain file.
#include "engine/EngineConstants.h"
#include "output/AudioFileOutput.h"
#include "output/AudioFileWriters.h"
#include "output/Output.h"
#include "SoundFileSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cmath>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace velmora;
using namespace velmora::output;
using namespace velmora::soundfiletest;

namespace
{
struct OutputTest : ::testing::Test
{
    juce::TemporaryFile scratch { "render-outputs" };
    std::string folder;
    std::vector<float> sound;

    void SetUp() override
    {
        ASSERT_TRUE (scratch.getFile().createDirectory());
        folder = scratch.getFile().getFullPathName().toStdString();

        for (int n = 0; n < 3000; ++n)
            sound.push_back (0.5f * (float) std::sin (n * 0.05));
    }

    void TearDown() override { scratch.getFile().deleteRecursively(); }

    std::string at (const std::string& name) const { return folder + "/" + name; }

    static std::string bytesOf (const std::string& path)
    {
        juce::MemoryBlock block;
        juce::File (path).loadFileAsData (block);
        return { (const char*) block.getData(), block.getSize() };
    }

    static void writeText (const std::string& path, const std::string& text)
    {
        ASSERT_TRUE (juce::File (path).replaceWithText (text));
    }

    // What a plain new file of the format holds: what every stream must carry, byte for byte.
    std::string plainFile (FileFormat format, int rate = nativeRate)
    {
        const auto path = at ("plain-" + std::to_string ((int) format) + "-" + std::to_string (rate));
        EXPECT_EQ (writeAudioFile ({ path, format, rate }, sound).error, "");
        return bytesOf (path);
    }

    bool holdsTheSound (const std::string& path) const
    {
        const auto read = readSoundFile (path);
        return read.info.frames == (sf_count_t) sound.size() && read.floats[2 * 100] == sound[100];
    }

    // Everything a stream gives until its writer closes it.
    static std::string drain (int descriptor)
    {
        std::string got;
        char buffer[4096];

        for (ssize_t n; (n = read (descriptor, buffer, sizeof buffer)) > 0;)
            got.append (buffer, (size_t) n);

        return got;
    }

    // Everything that comes through a FIFO opened without waiting, until its writer has come and
    // gone; a writer that never comes is given up after a minute, and `cameNever` says so.
    static std::string drainFifo (int descriptor, bool& cameNever)
    {
        std::string got;
        char buffer[4096];
        bool came = false;

        for (;;)
        {
            pollfd ready { descriptor, POLLIN, 0 };

            if (poll (&ready, 1, 60000) == 0)
            {
                cameNever = ! came;
                return got;
            }

            const auto n = read (descriptor, buffer, sizeof buffer);

            if (n > 0)
                got.append (buffer, (size_t) n), came = true;
            else if (n == 0 && (came || (ready.revents & POLLHUP) != 0))
                return got;
        }
    }

    // The folder holds only these names: nothing was left behind.
    void expectOnly (std::vector<std::string> names) const
    {
        std::vector<std::string> found;

        for (const auto& entry : juce::RangedDirectoryIterator (scratch.getFile(), false, "*",
                                                                juce::File::findFilesAndDirectories))
            found.push_back (entry.getFile().getFileName().toStdString());

        std::sort (found.begin(), found.end());
        std::sort (names.begin(), names.end());
        EXPECT_EQ (found, names);
    }
};
} // namespace

TEST_F (OutputTest, AFileIsReplacedKeepingItsPermissionsItsOtherNamesAndTheLinksToIt)
{
    const auto old = std::string (5000, 'x');

    // A file with a mode of its own.
    writeText (at ("mode.wav"), old);
    chmod (at ("mode.wav").c_str(), 0640);
    ASSERT_EQ (writeAudioFile ({ at ("mode.wav") }, sound).error, "");
    struct stat info;
    ASSERT_EQ (stat (at ("mode.wav").c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_TRUE (holdsTheSound (at ("mode.wav")));

    // A file with two names: both have the new sound.
    writeText (at ("one.wav"), old);
    ASSERT_EQ (link (at ("one.wav").c_str(), at ("two.wav").c_str()), 0);
    ASSERT_EQ (writeAudioFile ({ at ("one.wav") }, sound).error, "");
    EXPECT_TRUE (holdsTheSound (at ("one.wav")));
    EXPECT_TRUE (holdsTheSound (at ("two.wav"))) << "the other name kept the old file";

    // A symbolic link, to a file and to a name with nothing yet: the target is written, the link stays.
    writeText (at ("target.wav"), old);
    ASSERT_EQ (symlink ("target.wav", at ("link.wav").c_str()), 0);
    ASSERT_EQ (symlink ("new-target.wav", at ("dangling.wav").c_str()), 0);

    for (const auto* link : { "link.wav", "dangling.wav" })
    {
        ASSERT_EQ (writeAudioFile ({ at (link) }, sound).error, "") << link;
        ASSERT_EQ (lstat (at (link).c_str(), &info), 0);
        EXPECT_TRUE (S_ISLNK (info.st_mode)) << link << " is no longer a symbolic link";
    }

    EXPECT_TRUE (holdsTheSound (at ("target.wav")));
    EXPECT_TRUE (holdsTheSound (at ("new-target.wav")));

    // A name as long as a folder takes: the temporary file's name does not grow with it.
    const auto longName = std::string (251, 'n') + ".wav";
    ASSERT_EQ (writeAudioFile ({ at (longName) }, sound).error, "");
    EXPECT_TRUE (holdsTheSound (at (longName)));

    expectOnly ({ "mode.wav", "one.wav", "two.wav", "target.wav", "link.wav", "dangling.wav",
                  "new-target.wav", longName });
}

TEST_F (OutputTest, AFileMarkedReadOnlyIsLeftAlone)
{
    // Read-only for everyone: refused also for root, who could write it.
    writeText (at ("read-only.wav"), "old");
    chmod (at ("read-only.wav").c_str(), 0444);

    for (const auto format : { FileFormat::wav32f, FileFormat::flac24 })
    {
        EXPECT_EQ (writeAudioFile ({ at ("read-only.wav"), format }, sound).error, "it is read-only");
        EXPECT_EQ (checkWritable (at ("read-only.wav"), format), "it is read-only");
    }

    EXPECT_EQ (bytesOf (at ("read-only.wav")), "old");
    expectOnly ({ "read-only.wav" });
}

TEST_F (OutputTest, StreamsAreWrittenIntoAsWavByteForByteWhatAFileHolds)
{
    // Each WAV format, resampled too: through a FIFO that a reader holds open, and through
    // standard output into a pipe.
    for (const auto& [format, rate] : std::vector<std::pair<FileFormat, int>> {
             { FileFormat::wav32f, nativeRate }, { FileFormat::wav16, 44100 }, { FileFormat::wav24, 48000 } })
    {
        SCOPED_TRACE (bitsOf (format));
        const auto expected = plainFile (format, rate);
        ASSERT_GT (expected.size(), 100u);

        const auto fifo = at ("fifo");
        ASSERT_EQ (mkfifo (fifo.c_str(), 0644), 0);
        const int readEnd = open (fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE (readEnd, 0);
        std::string heard;
        bool writerNeverCame = false;
        std::thread reader ([&] { heard = drainFifo (readEnd, writerNeverCame); });
        const auto result = writeAudioFile ({ fifo, format, rate, false, true }, sound);
        reader.join();
        close (readEnd);
        EXPECT_EQ (result.error, "");
        EXPECT_FALSE (writerNeverCame) << "waited a minute for the writer to open the FIFO";
        EXPECT_TRUE (heard == expected)
            << "the FIFO's reader got " << heard.size() << " bytes, not the file's " << expected.size();
        struct stat info;
        ASSERT_EQ (lstat (fifo.c_str(), &info), 0);
        EXPECT_TRUE (S_ISFIFO (info.st_mode)) << "the FIFO was replaced";
        unlink (fifo.c_str());

        int ends[2];
        ASSERT_EQ (pipe (ends), 0);
        std::string piped;
        std::thread pipeReader ([&] { piped = drain (ends[0]); });
        Request toStandardOutput { "-", format, rate };
        toStandardOutput.standardOutput = ends[1];
        EXPECT_EQ (writeAudioFile (toStandardOutput, sound).error, "");
        close (ends[1]);
        pipeReader.join();
        close (ends[0]);
        EXPECT_TRUE (piped == expected) << "standard output got " << piped.size() << " bytes";
    }

    // Standard output into a file: any format, FLAC too, exactly what a named file holds.
    const auto expected = plainFile (FileFormat::flac24);
    const int file = open (at ("redirected").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Request toStandardOutput { "-", FileFormat::flac24 };
    toStandardOutput.standardOutput = file;
    EXPECT_EQ (writeAudioFile (toStandardOutput, sound).error, "");
    close (file);
    EXPECT_TRUE (bytesOf (at ("redirected")) == expected);
}

TEST_F (OutputTest, ADeviceIsWrittenIntoAndStaysADevice)
{
    // A null device of the test's own: as root, the machine's /dev/null would be what a wrong
    // writer replaced.
    const auto device = at ("null");

    if (mknod (device.c_str(), S_IFCHR | 0666, makedev (1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here (not root)";

    EXPECT_EQ (writeAudioFile ({ device }, sound).error, "");
    struct stat info;
    ASSERT_EQ (lstat (device.c_str(), &info), 0);
    EXPECT_TRUE (S_ISCHR (info.st_mode))
        << "the device was replaced by a file of " << info.st_size << " bytes";
    expectOnly ({ "null" });
}

TEST_F (OutputTest, WhatCannotTakeTheSoundIsRefusedInOneLineAndLeftAsItWas)
{
    const auto fifo = at ("fifo");
    ASSERT_EQ (mkfifo (fifo.c_str(), 0644), 0);

    int ends[2];
    ASSERT_EQ (pipe (ends), 0);

    const auto expectRefusal = [this] (Request request, const std::string& error)
    { EXPECT_EQ (writeAudioFile (request, sound).error, error) << request.path; };

    Request flacToPipe { "-", FileFormat::flac24 };
    flacToPipe.standardOutput = ends[1];

    expectRefusal ({ fifo, FileFormat::flac24 }, "FLAC cannot be written as a stream (WAV can)");
    expectRefusal (flacToPipe, "FLAC cannot be written as a stream (WAV can)");
    expectRefusal ({ fifo }, "no program reads from it"); // the window does not wait for one
    expectRefusal ({ at ("missing/out.wav") }, "its folder does not exist");
    expectRefusal ({ folder }, "it is a folder");
    expectRefusal ({ "" }, "no file is named");

    close (ends[0]);
    close (ends[1]);
    struct stat info;
    ASSERT_EQ (lstat (fifo.c_str(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    expectOnly ({ "fifo" });
}

// One request says what a file is, chosen once from its name; a video goes only where it can go
// back in its file, whichever call writes it.
TEST_F (OutputTest, ANameAsksForAnAudioFileOrAVideoAndEachKindGoesOnlyWhereItCan)
{
    using video::VideoFormat;
    constexpr auto audio = std::nullopt;
    const struct
    {
        const char* name;
        std::optional<std::string> formatName;
        bool chosen;
        std::optional<VideoFormat> video;
        FileFormat format;
    } asked[] = {
        { "take.wav", {}, true, audio, FileFormat::wav32f },
        { "take.FLAC", {}, true, audio, FileFormat::flac24 },
        { "take", {}, true, audio, FileFormat::wav32f },
        { "take.mp4", {}, true, VideoFormat::mp4, FileFormat::wav32f },
        { "take.MKV", {}, true, VideoFormat::mkv, FileFormat::wav32f },
        { "clips.mp4/take.wav", {}, true, audio, FileFormat::wav32f },
        { "take.ogg", {}, false, audio, FileFormat::wav32f },
        { "take.wav.txt", {}, false, audio, FileFormat::wav32f },
        // A format named is what is written, whatever the name says.
        { "take.mp4", "flac16", true, audio, FileFormat::flac16 },
        { "take.ogg", "wav24", true, audio, FileFormat::wav24 },
        { "take", "flac24", true, audio, FileFormat::flac24 },
        { "take.wav", "mkv", true, VideoFormat::mkv, FileFormat::wav32f },
        { "take.wav", "ogg", false, audio, FileFormat::wav32f },
    };

    for (const auto& a : asked)
    {
        const auto request = requestFor (a.name, a.formatName);
        const auto what = std::string (a.name) + " " + a.formatName.value_or ("");
        ASSERT_EQ (request.has_value(), a.chosen) << what;

        if (! request)
            continue;

        EXPECT_EQ (request->path, a.name);
        EXPECT_EQ (request->format, a.format) << what;
        ASSERT_EQ (request->video.has_value(), a.video.has_value()) << what;

        if (a.video)
        {
            EXPECT_EQ (request->video->format, *a.video) << what;
            EXPECT_EQ (std::make_tuple (request->video->size.width, request->video->size.height,
                                        request->video->framesPerSecond),
                       std::make_tuple (1280, 720, 30));
        }
    }

    const auto fifo = at ("fifo");
    ASSERT_EQ (mkfifo (fifo.c_str(), 0644), 0);
    const std::string noStream =
        "a video cannot be written as a stream (a pipe, a device or standard output): name a file";
    const video::PictureTimeline pictures;
    int ends[2];
    ASSERT_EQ (pipe (ends), 0);

    for (const auto& path : { fifo, std::string ("-"), std::string ("/dev/null") })
    {
        auto wav = *requestFor (path);
        wav.standardOutput = ends[1]; // "-" is a pipe here, whatever the test's own output is
        auto film = wav;
        film.video = video::VideoSettings { VideoFormat::mkv };
        EXPECT_EQ (checkWritable (wav), "") << path;
        EXPECT_EQ (checkWritable (film), noStream) << path;
        EXPECT_EQ (write (film, SoundInMemory (sound), pictures).error, noStream) << path;
    }

    close (ends[0]);
    close (ends[1]);

    auto film = *requestFor (at ("missing/take.mkv"));
    EXPECT_EQ (checkWritable (film), "its folder does not exist");
    EXPECT_EQ (write (film, SoundInMemory (sound), pictures).error, "its folder does not exist");
    expectOnly ({ "fifo" });
}

TEST (WavStreamHeader, ASoundPastWhatAWavCountsGetsAnRf64HeaderThatReadersMeasureRight)
{
    // The header a stream is sent first, on a sparse file as long as the sound: libsndfile reads
    // back its format and length, also past the 4 GiB that a WAV counts.
    const juce::TemporaryFile scratch { "wav-header" };
    const auto path = scratch.getFile().getFullPathName().toStdString();

    for (const auto& [frames, container] : std::vector<std::pair<uint64_t, int>> {
             { largestWavData / 4 - 1, SF_FORMAT_WAV }, { largestWavData / 4 + 1, SF_FORMAT_RF64 } })
    {
        SCOPED_TRACE (frames);
        const auto header = wavHeader (192000, 16, frames);
        ASSERT_FALSE (header.empty());
        const int file = open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (file, 0);
        ASSERT_EQ (write (file, header.data(), header.size()), (ssize_t) header.size());
        ASSERT_EQ (ftruncate (file, (off_t) (header.size() + frames * 4)), 0);
        close (file);

        SF_INFO info {};
        SNDFILE* read = sf_open (path.c_str(), SFM_READ, &info);
        ASSERT_NE (read, nullptr) << sf_strerror (nullptr);
        sf_close (read);
        EXPECT_EQ (info.format, container | SF_FORMAT_PCM_16);
        EXPECT_EQ (info.frames, (sf_count_t) frames);
        EXPECT_EQ (info.samplerate, 192000);
        EXPECT_EQ (info.channels, 2);
    }

    // Float samples past it would need an RF64 header that tells their peaks before them: refused,
    // with nothing sent.
    EXPECT_TRUE (wavStreamable (32, largestWavData / 8 - 1));
    EXPECT_FALSE (wavStreamable (32, largestWavData / 8 + 1));
    int ends[2];
    ASSERT_EQ (pipe (ends), 0);
    auto writer = makeWavStreamWriter (ends[1], 192000, 32, largestWavData / 8 + 1);
    const float sample = 0.5f;
    EXPECT_FALSE (writer->write (&sample, 1));
    EXPECT_NE (writer->finish().find ("cannot be sent into a stream"), std::string::npos);
    close (ends[1]);
    char byte;
    EXPECT_EQ (read (ends[0], &byte, 1), 0) << "something was sent";
    close (ends[0]);
}

// A render keeps its sound in a file of its own while it makes it: what is read back, and what is
// written from it, is what was made, and no name ever leads to that file.
TEST_F (OutputTest, SoundKeptOnDiskReadsBackAsMadeAndLeavesNoFile)
{
    SoundOnDisk kept;
    ASSERT_EQ (kept.open ({ at ("missing"), folder }), ""); // the first folder that takes it

    // Pieces of odd sizes across the points where the buffered samples go to the file.
    std::vector<float> made;

    for (size_t piece : { 1000u, 64535u, 1u, 70000u, 1024u })
    {
        for (size_t n = 0; n < piece; ++n)
            made.push_back ((float) std::sin ((double) made.size() * 0.001));

        ASSERT_TRUE (kept.append (made.data() + made.size() - piece, piece));
    }

    float one = 0.0f;
    EXPECT_FALSE (kept.read (0, 1, &one)) << "read before the last samples were put in the file";
    ASSERT_TRUE (kept.finish());
    EXPECT_EQ (kept.size(), (uint64_t) made.size());
    EXPECT_TRUE (
        juce::File (folder)
            .findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no)
            .isEmpty());

    for (const auto& [start, count] : std::vector<std::pair<uint64_t, size_t>> {
             { 0, made.size() }, { 65535, 2 }, { 136559, 1 }, { made.size() - 1, 1 } })
    {
        std::vector<float> back (count);
        ASSERT_TRUE (kept.read (start, count, back.data())) << start;
        EXPECT_TRUE (std::equal (back.begin(), back.end(), made.begin() + (ptrdiff_t) start)) << start;
    }

    EXPECT_FALSE (kept.read (made.size() - 1, 2, &one)) << "read past the end";
    EXPECT_FALSE (kept.append (&one, 1)) << "appended after finishing";

    SoundOnDisk nowhere;
    EXPECT_NE (nowhere.open ({ at ("missing"), at ("also-missing") }), "");
    EXPECT_FALSE (nowhere.append (&one, 1));
}

// Every output reads the sound in pieces, however it is kept: a file from the sound kept on disk
// or a loop repeated in memory is byte for byte the one from the samples in one piece, at the
// native rate and resampled, as a loop and not.
TEST_F (OutputTest, EveryWayOfKeepingTheSoundWritesTheSameFile)
{
    std::vector<float> loop (loopLength);

    for (size_t n = 0; n < loop.size(); ++n)
        loop[n] = 0.9f * (float) std::sin ((double) n * 0.37) * (float) std::sin ((double) n * 0.0011);

    std::vector<float> threeLoops;

    for (int n = 0; n < 3; ++n)
        threeLoops.insert (threeLoops.end(), loop.begin(), loop.end());

    SoundOnDisk onDisk;
    ASSERT_EQ (onDisk.open ({ folder }), "");
    ASSERT_TRUE (onDisk.append (threeLoops.data(), threeLoops.size()));
    ASSERT_TRUE (onDisk.finish());
    const SoundInMemory repeated (loop, 3);

    for (const auto& [format, rate, periodic] :
         std::vector<std::tuple<FileFormat, int, bool>> { { FileFormat::wav32f, nativeRate, false },
                                                          { FileFormat::flac24, 48000, false },
                                                          { FileFormat::wav16, 44100, true } })
    {
        const auto name = std::to_string ((int) format) + "-" + std::to_string (rate);
        ASSERT_EQ (writeAudioFile ({ at ("whole" + name), format, rate, periodic }, threeLoops).error, "");
        ASSERT_EQ (writeAudioFile ({ at ("disk" + name), format, rate, periodic }, onDisk).error, "");
        ASSERT_EQ (writeAudioFile ({ at ("repeated" + name), format, rate, periodic }, repeated).error, "");
        const auto whole = bytesOf (at ("whole" + name));
        EXPECT_GT (whole.size(), threeLoops.size()) << name;
        EXPECT_TRUE (whole == bytesOf (at ("disk" + name))) << name;
        EXPECT_TRUE (whole == bytesOf (at ("repeated" + name))) << name;
    }
}

// A writer told to stop by its progress leaves nothing: not the file, not its temporary one, not
// an older file of that name, in either pass of a resampled file.
TEST_F (OutputTest, AWriteToldToStopLeavesNoFile)
{
    std::vector<float> long_ (loopLength * 20, 0.25f);
    writeText (at ("old.wav"), "the file before");

    for (const int rate : { nativeRate, 48000 })
        for (const int stopAt : { 1, 3 })
        {
            int told = 0;
            Request request { at (rate == nativeRate ? "new.wav" : "old.wav"), FileFormat::wav16, rate };
            request.progress = [&] (double done)
            {
                EXPECT_GE (done, 0.0);
                EXPECT_LE (done, 1.0);
                return ++told < stopAt;
            };

            EXPECT_EQ (writeAudioFile (request, long_).error, stoppedBeforeComplete) << rate << " " << stopAt;
            EXPECT_EQ (told, stopAt);
        }

    EXPECT_FALSE (juce::File (at ("new.wav")).exists());
    EXPECT_EQ (juce::File (at ("old.wav")).loadFileAsString(), "the file before");
    EXPECT_EQ (juce::File (folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// A part that no process holds any more was left by a render that was ended where no handler ran
// (SIGKILL, a crash) on a file system that keeps parts under a name: the next render into its
// folder removes it, and leaves a part that a process still holds and every other name alone.
TEST_F (OutputTest, TheNextRenderRemovesThePartsThatNoProcessHolds)
{
    struct Part
    {
        const char* name;
        bool held;
        bool kept;
    };

    const Part parts[] = {
        { ".velmora-0badf00d.part", false, false },    { ".velmora-12345678.part", true, true },
        { ".velmora-1234567.part", false, true },      { ".velmora-0BADF00D.part", false, true },
        { ".velmora-0badf00d.part.old", false, true }, { "velmora-0badf00d.part", false, true },
        { ".velmora-sound-a1b2c3", false, true },      { ".velmora-0badf00g.part", false, true },
    };

    std::vector<int> holders;
    std::vector<std::string> kept { "new.wav", ".velmora-deadbeef.part", ".velmora-abcdef01.part",
                                    "elsewhere" };

    for (const auto& part : parts)
    {
        writeText (at (part.name), "what a render had written");

        if (part.held)
        {
            holders.push_back (open (at (part.name).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ (flock (holders.back(), LOCK_EX | LOCK_NB), 0) << part.name;
        }

        if (part.kept)
            kept.push_back (part.name);
    }

    // A folder and a symbolic link under a part's name are no parts; the link is not followed.
    ASSERT_TRUE (juce::File (at (".velmora-deadbeef.part")).createDirectory());
    writeText (at ("elsewhere"), "not Velmora's");
    ASSERT_EQ (symlink ("elsewhere", at (".velmora-abcdef01.part").c_str()), 0);

    ASSERT_EQ (writeAudioFile ({ at ("new.wav") }, sound).error, "");
    EXPECT_TRUE (holdsTheSound (at ("new.wav")));
    expectOnly (kept);
    EXPECT_EQ (bytesOf (at (".velmora-12345678.part")), "what a render had written");

    for (const int holder : holders)
        close (holder);
}
