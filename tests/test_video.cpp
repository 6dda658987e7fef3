// A render written as a video, made by the real program and read back with FFmpeg's demuxers and
// decoders, as a player reads it: the streams, size, rate and duration asked for; the MKV's sound
// sample for sample the WAV render's at 48 kHz, the MP4's close to it; the MKV's frames the
// spectrum picture of the engine's state at each frame's instant, the frame after a move and the
// black picture before a load's sound arrives too; and the window's export of the playing loop as
// a video.
#include "SoundFileSupport.h"
#include "VideoFileSupport.h"

#include "engine/EngineState.h"
#include "picture/SpectrumPicture.h"
#include "output/Output.h"
#include "render/Renderer.h"
#include "session/Controls.h"
#include "session/Session.h"
#include "video/FrameDrawing.h"
#include "video/VideoFile.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::videotest;

namespace
{
const std::string examples = VELMORA_EXAMPLES_DIR "/cmb-tt";

// The moves of the sound tests: the loudest loop at full gain, which resampling takes past full
// scale in its first three seconds (so the gain against clipping is at work), then rebuilds of
// every loop and a move between two buffers' starts.
const char* const tour =
    "0 blend 2\n0 file-number 5\n0 gain 1\n3.1 band 150 1800\n3.6 file-number 4\n4.2 peak-width 0.5\n";

struct VideoRenderTest : ::testing::Test
{
    juce::TemporaryFile scratch { "video-render" };
    std::string folder;

    void SetUp() override
    {
        ASSERT_TRUE (scratch.getFile().createDirectory());
        folder = scratch.getFile().getFullPathName().toStdString();
        ASSERT_TRUE (juce::File (at ("tour.txt")).replaceWithText (tour));
    }

    void TearDown() override { scratch.getFile().deleteRecursively(); }

    std::string at (const std::string& name) const { return folder + "/" + name; }

    // Runs "velmora render" on the example data; the exit status, standard error kept in err.txt.
    int render (const std::string& arguments) const
    {
        const auto command = "'" + std::string (VELMORA_PROGRAM) + "' render '" + examples + "' -q " +
                             arguments + " 2>'" + at ("err.txt") + "'";
        const int status = std::system (command.c_str());
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    std::string errors() const { return juce::File (at ("err.txt")).loadFileAsString().toStdString(); }
};

TEST_F (VideoRenderTest, MkvSoundIsTheWavRenderAt48kHzSampleForSample)
{
    ASSERT_EQ (
        render ("-o '" + at ("tour.mkv") + "' --score '" + at ("tour.txt") + "' --size 320x180 --fps 5"), 0)
        << errors();
    ASSERT_EQ (
        render ("-o '" + at ("tour.wav") + "' --score '" + at ("tour.txt") + "' --rate 48000 --format wav24"),
        0)
        << errors();

    const auto video = readMediaFile (at ("tour.mkv"), true);
    const auto wav = soundfiletest::readSoundFile (at ("tour.wav"));
    ASSERT_TRUE (video.error.empty()) << video.error;
    ASSERT_EQ (wav.info.samplerate, 48000);
    ASSERT_FALSE (wav.ints.empty());

    // Every sample of both channels, and not one more or fewer.
    ASSERT_EQ (video.soundInts.size(), wav.ints.size());
    const auto firstDifference =
        std::mismatch (video.soundInts.begin(), video.soundInts.end(), wav.ints.begin()).first -
        video.soundInts.begin();
    EXPECT_EQ ((size_t) firstDifference, wav.ints.size())
        << "the FLAC first differs at sample " << firstDifference;

    // The gain against clipping was at work, so the test holds the video to the same gain.
    EXPECT_NE (errors().find ("dB quieter"), std::string::npos) << errors();
}

TEST_F (VideoRenderTest, Mp4SoundFollowsTheWavRenderClosely)
{
    ASSERT_EQ (
        render ("-o '" + at ("tour.mp4") + "' --score '" + at ("tour.txt") + "' --size 320x180 --fps 5"), 0)
        << errors();
    ASSERT_EQ (render ("-o '" + at ("tour.wav") + "' --score '" + at ("tour.txt") + "' --rate 48000"), 0)
        << errors();

    const auto video = readMediaFile (at ("tour.mp4"), true);
    const auto wav = soundfiletest::readSoundFile (at ("tour.wav"));
    ASSERT_TRUE (video.error.empty()) << video.error;
    ASSERT_EQ (wav.info.channels, 2);

    // The encoder's priming is cut off by the file's edit list, so the samples line up; what is
    // left of its last frame may follow (FFmpeg's reader keeps it).
    const auto frames = (size_t) wav.info.frames;
    ASSERT_GE (video.soundFloats.size(), frames);
    ASSERT_LT (video.soundFloats.size(), frames + 1024);

    double signal = 0, error = 0, errorBetweenChannels = 0;

    for (size_t n = 0; n < frames; ++n)
    {
        const double wanted = wav.floats[2 * n];
        signal += wanted * wanted;
        error += (video.soundFloats[n] - wanted) * (video.soundFloats[n] - wanted);
        errorBetweenChannels += std::pow (video.secondChannel[n] - wanted, 2);
    }

    const double ratio = 10.0 * std::log10 (signal / error);
    const double ratioOfSecond = 10.0 * std::log10 (signal / errorBetweenChannels);
    std::printf ("AAC against the WAV render: signal to error %.1f dB (first channel), %.1f dB (second)\n",
                 ratio, ratioOfSecond);
    // Measured: 63 dB.
    EXPECT_GT (ratio, 50.0);
    EXPECT_GT (ratioOfSecond, 50.0);
}

struct StreamsCase
{
    const char* output;
    const char* options;
    const char* pictureCodec;
    const char* pixelFormat;
    int width, height, framesPerSecond;
    const char* soundCodec;
    size_t frames;
};

TEST_F (VideoRenderTest, StreamsSizeRateAndDurationAreThoseAskedFor)
{
    const StreamsCase cases[] = {
        { "talk.mp4", "--seconds 2 --size 640x360 --fps 25", "h264", "yuv420p", 640, 360, 25, "aac", 50 },
        { "archive.mkv", "--seconds 2", "ffv1", "gray", 1280, 720, 30, "flac", 60 },
        { "given.video", "--format mp4 --seconds 1.05 --fps 10 --size 320x180", "h264", "yuv420p", 320, 180,
          10, "aac", 11 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        ASSERT_EQ (render ("-o '" + at (c.output) + "' " + c.options), 0) << errors();
        const auto media = readMediaFile (at (c.output), true);
        ASSERT_TRUE (media.error.empty()) << media.error;
        ASSERT_EQ (media.streams.size(), 2u);

        const auto& picture = media.streams[0];
        EXPECT_EQ (picture.type, AVMEDIA_TYPE_VIDEO);
        EXPECT_EQ (picture.codec, c.pictureCodec);
        EXPECT_EQ (picture.pixelFormat, c.pixelFormat);
        EXPECT_EQ (picture.width, c.width);
        EXPECT_EQ (picture.height, c.height);
        EXPECT_EQ (av_cmp_q (picture.frameRate, AVRational { c.framesPerSecond, 1 }), 0);
        EXPECT_EQ (media.pictures.size(), c.frames);

        const auto& sound = media.streams[1];
        EXPECT_EQ (sound.type, AVMEDIA_TYPE_AUDIO);
        EXPECT_EQ (sound.codec, c.soundCodec);
        EXPECT_EQ (sound.sampleRate, 48000);
        EXPECT_EQ (sound.channels, 2);

        // The sound's length, give or take the container's rounding, and no picture beyond it.
        const double seconds = (double) c.frames / c.framesPerSecond;
        EXPECT_NEAR (media.seconds, seconds, 1.0 / c.framesPerSecond + 0.05);

        // An MP4's index comes before the pictures and sound, so it plays while it downloads.
        if (c.pictureCodec == std::string ("h264"))
        {
            const auto& boxes = media.topLevelBoxes;
            const auto moov = std::find (boxes.begin(), boxes.end(), "moov");
            const auto mdat = std::find (boxes.begin(), boxes.end(), "mdat");
            ASSERT_TRUE (moov != boxes.end() && mdat != boxes.end());
            EXPECT_LT (moov - boxes.begin(), mdat - boxes.begin()) << "the index is not first";
        }
    }
}

// The pixels of a decoded frame held against the picture's description: per column of the plot,
// the rows the line between the vertices passes through (at their places), give or take a pixel.
struct Comparison
{
    int strayPixels = 0;    // lit where the line does not pass
    int missingColumns = 0; // where the line passes, its top not lit
};

Comparison compare (const DecodedPicture& frame, const double* heights, const video::PixelRectangle& plot)
{
    std::vector<int> top ((size_t) plot.width, INT32_MAX), bottom ((size_t) plot.width, -1);
    bool started = false;
    double lastX = 0, lastY = 0;

    const auto mark = [&] (double x, double y)
    {
        const int column = (int) std::floor (x) - plot.x, row = (int) std::floor (y);

        if (column >= 0 && column < plot.width && row >= plot.y && row < plot.y + plot.height)
        {
            top[(size_t) column] = std::min (top[(size_t) column], row);
            bottom[(size_t) column] = std::max (bottom[(size_t) column], row);
        }
    };

    for (int bin = 0; bin < binCount; ++bin)
    {
        if (! picture::isVertex (heights[bin]))
            continue;

        const auto place = picture::placeOf (bin, heights[bin]);
        const double x = plot.x + place.x * plot.width, y = plot.y + (1.0 - place.y) * plot.height;
        const double from = started ? lastX : x, fromY = started ? lastY : y;
        const double length =
            std::min (4.0 * plot.height, std::max (std::fabs (x - from), std::fabs (y - fromY)));
        const int steps = 4 * (int) std::ceil (length) + 1;

        for (int k = 0; k <= steps; ++k)
            mark (from + (x - from) * k / steps, fromY + (y - fromY) * k / steps);

        started = true;
        lastX = x;
        lastY = y;
    }

    Comparison result;

    for (int column = 0; column < plot.width; ++column)
    {
        bool topLit = false;

        for (int row = plot.y; row < plot.y + plot.height; ++row)
        {
            const bool lit = frame.at (plot.x + column, row) > 127;
            const bool onLine = row >= top[(size_t) column] - 1 && row <= bottom[(size_t) column] + 1;
            result.strayPixels += lit && ! onLine ? 1 : 0;
            topLit = topLit || (lit && std::abs (row - top[(size_t) column]) <= 1);
        }

        result.missingColumns += bottom[(size_t) column] >= 0 && ! topLit ? 1 : 0;

        if (bottom[(size_t) column] >= 0 && ! topLit)
            std::printf ("column %d: top %d bottom %d\n", column, top[(size_t) column],
                         bottom[(size_t) column]);
    }

    return result;
}

// The display spectrum the engine hands over, kept as the picture's heights.
struct HeightsKept final : SpectrumDisplay
{
    std::vector<double> heights = std::vector<double> ((size_t) binCount, 0.0);
    void setSpectrum (const double* spectrum) override { picture::scaleSpectrum (spectrum, heights.data()); }
};

TEST_F (VideoRenderTest, FramesShowTheViewsPictureOfTheirInstantFromTheFrameAfterAMove)
{
    // The file number moves at 1.5 s, heard from the buffer at 9216 / 5996 = 1.537 s: at 10 frames
    // a second, frame 15 (1.5 s) still shows the first picture and frame 16 (1.6 s) the second.
    ASSERT_TRUE (juce::File (at ("move.txt")).replaceWithText ("0 blend 0.5\n1.5 file-number 3\n"));
    ASSERT_EQ (render ("-o '" + at ("move.mkv") + "' --score '" + at ("move.txt") +
                       "' --seconds 3 --size 640x360 --fps 10"),
               0)
        << errors();
    const auto media = readMediaFile (at ("move.mkv"), true);
    ASSERT_TRUE (media.error.empty()) << media.error;
    ASSERT_EQ (media.pictures.size(), 30u);

    // The two states, computed by the engine as the window computes them.
    const session::EngineInUse engine; // as the window starts it
    HeightsKept kept;
    spectrumView = &kept;
    session::Controls controls;
    ASSERT_GT (controls.load (examples), 0);
    controls.move (session::Control::blend, 0.5);
    const auto before = kept.heights;
    controls.move (session::Control::fileNumber, 3);
    const auto after = kept.heights;
    spectrumView = nullptr;
    ASSERT_NE (before, after);

    const auto plot = video::layoutFor (640, 360).plot;

    struct Expected
    {
        size_t frame;
        const std::vector<double>& shown;
        const std::vector<double>& notShown;
    };

    for (const auto& e : { Expected { 0, before, after }, Expected { 15, before, after },
                           Expected { 16, after, before }, Expected { 29, after, before } })
    {
        SCOPED_TRACE ("frame " + std::to_string (e.frame));
        const auto& frame = media.pictures[e.frame];
        ASSERT_EQ (frame.width, 640);

        const auto match = compare (frame, e.shown.data(), plot);
        EXPECT_EQ (match.strayPixels, 0);
        EXPECT_EQ (match.missingColumns, 0);

        // The other state's picture is told apart: the comparison does see a wrong picture.
        const auto other = compare (frame, e.notShown.data(), plot);
        EXPECT_GT (other.strayPixels + other.missingColumns, 100);
    }
}

// A recording begun before any load renders from there: the picture stays black, as the window's
// view is, until the load's sound arrives. The load at 1 s is heard from the buffer at 6144 / 5996
// = 1.025 s, so at 10 frames a second frame 10 is black and frame 11 shows the loaded picture.
TEST_F (VideoRenderTest, ThePictureIsBlackUntilTheSoundOfTheFirstLoadArrives)
{
    ASSERT_TRUE (juce::File (at ("late-load.score")).replaceWithText ("start position 0\n1 load\n"));
    ASSERT_EQ (render ("-o '" + at ("late-load.mkv") + "' --score '" + at ("late-load.score") +
                       "' --seconds 2 --size 640x360 --fps 10"),
               0)
        << errors();
    const auto media = readMediaFile (at ("late-load.mkv"), true);
    ASSERT_TRUE (media.error.empty()) << media.error;
    ASSERT_EQ (media.pictures.size(), 20u);

    const session::EngineInUse engine;
    HeightsKept kept;
    spectrumView = &kept;
    session::Controls controls;
    ASSERT_GT (controls.load (examples), 0);
    spectrumView = nullptr;

    const auto plot = video::layoutFor (640, 360).plot;
    const auto litInPlot = [&plot] (const DecodedPicture& frame)
    {
        int lit = 0;

        for (int row = plot.y; row < plot.y + plot.height; ++row)
            for (int column = plot.x; column < plot.x + plot.width; ++column)
                lit += frame.at (column, row) > 127 ? 1 : 0;

        return lit;
    };

    for (const size_t black : { 0u, 5u, 10u })
        EXPECT_EQ (litInPlot (media.pictures[black]), 0) << "frame " << black;

    for (const size_t loaded : { 11u, 19u })
    {
        const auto match = compare (media.pictures[loaded], kept.heights.data(), plot);
        EXPECT_EQ (match.strayPixels, 0) << "frame " << loaded;
        EXPECT_EQ (match.missingColumns, 0) << "frame " << loaded;
        EXPECT_GT (litInPlot (media.pictures[loaded]), 100) << "frame " << loaded;
    }
}
} // namespace

// The window's export as a video (Ctrl+E, a name ending in .mkv): the playing loop twice over,
// resampled as a loop exactly as the audio export resamples it, under the view's picture of the
// moment in every frame.
TEST_F (VideoRenderTest, ExportOfThePlayingLoopIsTheAudioExportUnderTheViewsPicture)
{
    const session::EngineInUse engine; // as the window starts it
    HeightsKept kept;
    spectrumView = &kept;
    session::Controls controls;
    ASSERT_GT (controls.load (examples), 0);
    controls.move (session::Control::fileNumber, 2);
    controls.move (session::Control::master, 0.8);
    spectrumView = nullptr;

    const auto loop = render::playingLoop();
    auto request = *output::requestFor (at ("export.mkv"));
    request.video->size = { 640, 360 };
    request.folderName = "cmb-tt";
    const std::vector<double> spectrum (displaySpectrum, displaySpectrum + binCount);
    const auto video = output::exportLoop (request, loop, 2, spectrum, { 0.8, 0, 2, 40, 2999, 1 });
    auto audioRequest = *output::requestFor (at ("export.flac"));
    audioRequest.rate = 48000;
    const auto audio = output::exportLoop (audioRequest, loop, 2, spectrum, {});
    ASSERT_TRUE (video.error.empty()) << video.error;
    ASSERT_TRUE (audio.error.empty()) << audio.error;

    const auto media = readMediaFile (at ("export.mkv"), true);
    const auto flac = soundfiletest::readSoundFile (at ("export.flac"));
    ASSERT_TRUE (media.error.empty()) << media.error;
    ASSERT_EQ (media.soundInts.size(), flac.ints.size());
    EXPECT_TRUE (media.soundInts == flac.ints) << "the video's sound is not the audio export's";

    // Six seconds at 30 frames a second, each the picture of the moment.
    ASSERT_EQ (media.pictures.size(), 180u);
    const auto plot = video::layoutFor (640, 360).plot;

    for (const size_t frame : { 0, 179 })
    {
        const auto match = compare (media.pictures[frame], kept.heights.data(), plot);
        EXPECT_EQ (match.strayPixels, 0) << "frame " << frame;
        EXPECT_EQ (match.missingColumns, 0) << "frame " << frame;
    }
}
