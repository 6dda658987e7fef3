// The render's parts without a window: scores, when a move is heard, and the audio files, read
// back with libsndfile (not our code).
#include "engine/EngineConstants.h"
#include "engine/EngineState.h"
#include "engine/OutputSample.h"
#include "desktop/UserFolders.h"
#include "output/AudioFileOutput.h"
#include "score/Moves.h"
#include "score/Words.h"
#include "render/Renderer.h"
#include "SoundFileSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::output;
using namespace velmora::render;
using namespace velmora::score;
using namespace velmora::soundfiletest;

namespace
{
// Gives a test that writes files a folder of its own under the system's temporary directory.
// googletest builds a new fixture for each test, so file names can repeat between tests without
// meeting.
struct RenderFileTest : ::testing::Test
{
    // TemporaryFile picks an unused name with this suffix and creates nothing; SetUp makes a
    // directory of that name.
    juce::TemporaryFile folder { "render-test" };

    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }
    // The contents have to go here: TemporaryFile's destructor removes a file or an empty
    // directory, and would fail on a folder that still holds files.
    void TearDown() override { folder.getFile().deleteRecursively(); }

    juce::File fileNamed (const char* name) const { return folder.getFile().getChildFile (name); }
};
} // namespace

TEST (Score, ReadsTimedMovesInTimeOrderWithCommentsAndBothBandForms)
{
    // The text mixes the spellings the parser has to take: a blank line, comments on a line of
    // their own and after a move, a tab as separator, a time with an exponent, and a line that
    // ends in CR LF. The control "master" is read as the gain.
    const auto score = parseScore ("# a score\n"
                                   "\n"
                                   "2.5  blend 1.5   # the max side\n"
                                   "0    file-number 3\n"
                                   "1e0\tband 100 2000\n"
                                   "2.5  master 0.8\n"
                                   "3    band-low 40\n"
                                   "3    band-high 2999\n"
                                   "4    peak-width 0.25\r\n"
                                   "4    gain 1\n");
    ASSERT_EQ (score.error, "");
    ASSERT_EQ (score.moves.size(), 8u);

    const std::vector<std::tuple<double, MoveKind, double, double, int>> expected {
        { 0.0, MoveKind::fileNumber, 3, 0, 4 },   { 1.0, MoveKind::band, 100, 2000, 5 },
        { 2.5, MoveKind::blend, 1.5, 0, 3 },      { 2.5, MoveKind::gain, 0.8, 0, 6 },
        { 3.0, MoveKind::bandLow, 40, 0, 7 },     { 3.0, MoveKind::bandHigh, 2999, 0, 8 },
        { 4.0, MoveKind::peakWidth, 0.25, 0, 9 }, { 4.0, MoveKind::gain, 1, 0, 10 },
    };

    for (size_t m = 0; m < expected.size(); ++m)
    {
        const auto& got = score.moves[m];
        EXPECT_EQ (
            std::make_tuple (got.seconds, got.move.kind, got.move.value, got.move.upperValue, got.line),
            expected[m])
            << "move " << m;
    }
}

TEST (Score, NamesTheLineAndWhatIsWrongWithIt)
{
    // The texts with a NUL byte are built with their length, 33 and 14 bytes, because a
    // std::string made from the bare literal would end at the NUL. The echo is cut at 32 bytes
    // without splitting a character: the two bytes of the first accented letter and 30 times "e"
    // fill it exactly. The byte order mark stands in a literal of its own, since "\xBF1" would be
    // read as one longer hex escape.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "0 blend 1\n1 blend\n", "line 2: expected \"<seconds> <control> <value>\"" },
        { "x blend 1\n", "line 1: the time \"x\" is not a number of seconds from 0 on" },
        { "-1 blend 1\n", "line 1: the time \"-1\" is not a number of seconds from 0 on" },
        { "0 volume 1\n",
          "line 1: unknown control \"volume\" (gain, blend, file-number, band, band-low, band-high, "
          "peak-width)" },
        { "0 blend 1 2\n", "line 1: blend takes one value" },
        { "0 band 100\n", "line 1: band takes two values" },
        { "0 band 100 200 300\n", "line 1: band takes two values" },
        { "# fine\n0 blend 2.5\n", "line 2: blend must be a number from 0 to 2" },
        { "0 file-number 2.5\n", "line 1: file-number must be a whole number from 1 to 5" },
        { "0 band 2000 100\n", "line 1: band the lower value must not be above the upper one" },
        { "0 band-high 3000\n", "line 1: band-high must be a whole number from 40 to 2999" },
        { "0 peak-width 0\n", "line 1: peak-width must be a number from 0.01 to 1" },
        { "0 gain nan\n", "line 1: \"nan\" is not a number" },
        { "0 gain 1e999\n", "line 1: \"1e999\" is not a number" },
        { "0 gain 0.5x\n", "line 1: \"0.5x\" is not a number" },
        // Times past the longest render, which no frame count holds.
        { "0 gain 1\n2e15 gain 0\n", "line 2: the time \"2e15\" is past the longest render, 356400 seconds" },
        { "1e300 gain 0.2\n", "line 1: the time \"1e300\" is past the longest render, 356400 seconds" },
        { "356400.001 gain 0.2\n",
          "line 1: the time \"356400.001\" is past the longest render, 356400 seconds" },
        // A NUL byte ends no score silently: its line is named, also in a comment.
        { std::string ("0 blend 1\n1 gain\0 0.2\n2 gain 0.1\n", 33),
          "line 2: it holds a NUL byte, which no text has" },
        { std::string ("0 blend 1 # \0\n", 14), "line 1: it holds a NUL byte, which no text has" },
        // What is echoed is cut short and shows what cannot be seen.
        { "0 gain " + std::string (10000000, '7') + "x\n",
          "line 1: \"77777777777777777777777777777777...\" is not a number" },
        { "0 gain \xC3\xA9" + std::string (30, 'e') + "\xC3\xA9\xC3\xA9\n",
          "line 1: \"\xC3\xA9" + std::string (30, 'e') + "...\" is not a number" },
        { "0 blend 1\n\xEF\xBB\xBF"
          "1 gain 0.2\n",
          "line 2: the time \"\\uFEFF1\" is not a number of seconds from 0 on" },
        { "0 gain 1\x01\n", "line 1: \"1\\x01\" is not a number" },
    };

    for (const auto& [text, error] : cases)
    {
        const auto score = parseScore (text);
        EXPECT_EQ (score.error, error) << text;
        EXPECT_TRUE (score.moves.empty()) << text;
    }
}

// A number too small for a double is taken as the nearest one, down to 0 for 1e-400, while one too
// large, such as 1e400, is refused. The time 356400 itself is still allowed; 356400.001 is refused
// in the test above.
TEST (Score, PassesOverAByteOrderMarkAtItsStartAndTakesNumbersTooSmallForADouble)
{
    const auto score = parseScore ("\xEF\xBB\xBF"
                                   "0 blend 1e-320\n356400 gain 0.2\n");
    ASSERT_EQ (score.error, "");
    ASSERT_EQ (score.moves.size(), 2u);
    EXPECT_EQ (score.moves[0].move.value, 1e-320);
    EXPECT_EQ (score.moves[1].seconds, 356400.0);

    for (const auto& [text, value] : std::vector<std::pair<std::string, double>> {
             { "1e-320", 1e-320 }, { "-4e-324", -4e-324 }, { "1e-400", 0.0 }, { "0.5", 0.5 } })
        EXPECT_EQ (parseNumber (text), std::optional<double> (value)) << text;

    // The whole string must be the number: parseNumber skips no spaces on either side, so its
    // caller has to split the words first.
    for (const auto* text : { "1e400", "-1e400", "nan", "inf", "", " 1", "1 " })
        EXPECT_FALSE (parseNumber (text).has_value()) << text;
}

TEST (Render, AMoveIsHeardFromTheFirstBufferThatStartsAtOrAfterItsTime)
{
    // One buffer in seconds: 1024 / 5996, about 0.1708.
    const double buffer = framesPerBuffer / sampleRate;
    // The expected frame is the time in buffers, rounded up, times framesPerBuffer. The cases
    // close to a boundary limit how much rounding error may be forgiven: 1.0001 buffers must
    // already wait for buffer 2, and 1e-6 s, about 0.000006 of a buffer, must wait for buffer 1.
    // The longest render, 356400 s, is 2086889.0625 buffers and so gives 2086890. Later times stay
    // at that frame, because converting an infinite or huge double to an integer is undefined.
    const std::vector<std::pair<double, int64_t>> cases {
        { 0.0, 0 },
        { 1e-6, framesPerBuffer },
        { buffer, framesPerBuffer },
        { std::stod ("0.17078052034689793"), framesPerBuffer }, // 1024 / 5996 written in decimal
        { buffer * 1.0001, 2 * framesPerBuffer },
        { 10.0, 59 * framesPerBuffer },       // frame 59960 lies in buffer 58; buffer 59 starts after it
        { 14400.0, 84319 * framesPerBuffer }, // 84318.75 buffers
        // At and past the longest render, 99 hours: the first buffer after it, never a number out
        // of range.
        { 356400.0, int64_t { 2086890 } * framesPerBuffer },
        { 2e15, int64_t { 2086890 } * framesPerBuffer },
        { 1e300, int64_t { 2086890 } * framesPerBuffer },
        { std::numeric_limits<double>::infinity(), int64_t { 2086890 } * framesPerBuffer },
    };

    for (const auto& [seconds, frame] : cases)
        EXPECT_EQ (frameOfMove (seconds), frame) << seconds;
}

// Checks the stored samples against a quantiser written out again here, so a change of rounding in
// the writer shows in whichever format it touches. The signal has one channel and the file two,
// which must be equal.
TEST_F (RenderFileTest, EveryFormatHoldsTheFloatSamplesQuantisedByOneRule)
{
    // Full scale both ways, values halfway between two 16-bit steps, the smallest steps, and a
    // stretch of an ordinary signal.
    std::vector<float> signal { 1.0f,         -1.0f,         0.0f,           0.5f / 32768,
                                1.5f / 32768, -0.5f / 32768, 1.0f / 8388608, -3.0f / 8388608,
                                0.999999f,    -0.999999f };

    for (int n = 0; n < 5000; ++n)
        signal.push_back (0.8f * (float) std::sin (n * 0.0123) * (float) std::cos (n * 0.0031));

    // The name "flac" without a depth means 24 bits.
    for (const auto& [name, major, subtype, bits] : std::vector<std::tuple<const char*, int, int, int>> {
             { "wav16", SF_FORMAT_WAV, SF_FORMAT_PCM_16, 16 },
             { "wav24", SF_FORMAT_WAV, SF_FORMAT_PCM_24, 24 },
             { "wav32f", SF_FORMAT_WAV, SF_FORMAT_FLOAT, 32 },
             { "flac16", SF_FORMAT_FLAC, SF_FORMAT_PCM_16, 16 },
             { "flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_24, 24 } })
    {
        SCOPED_TRACE (name);
        // The extension names no format, so the one in the request has to decide.
        const auto file = fileNamed ("out.any");
        const auto format = fileFormatFromName (name);
        ASSERT_TRUE (format.has_value());

        const auto result = writeAudioFile ({ file.getFullPathName().toStdString(), *format }, signal);
        ASSERT_EQ (result.error, "");
        // An empty notice means that the writer had nothing to tell, such as samples scaled down,
        // although the signal reaches full scale both ways.
        EXPECT_EQ (result.notice, "");

        const auto read = readSoundFile (file.getFullPathName().toStdString());
        ASSERT_EQ (read.info.frames, (sf_count_t) signal.size());
        EXPECT_EQ (read.info.channels, 2);
        EXPECT_EQ (read.info.samplerate, 5996);
        EXPECT_EQ (read.info.format & SF_FORMAT_TYPEMASK, major);
        EXPECT_EQ (read.info.format & SF_FORMAT_SUBMASK, subtype);

        for (size_t n = 0; n < signal.size(); ++n)
        {
            // Rounded to the nearest step, ties to even, and full scale held to the largest value.
            const double steps = std::ldexp (1.0, bits - 1);
            // For 16 bits, steps is 32768: half a step gives 0, one and a half steps give 2, 1.0
            // is held to 32767 and -1.0 gives -32768. For the float format the value goes unused,
            // but it still fits an int, as 1.0 is held to 2147483647.
            const auto expectedInt = (int) std::min (std::nearbyint ((double) signal[n] * steps), steps - 1);

            for (int channel = 0; channel < 2; ++channel)
            {
                const size_t i = 2 * n + (size_t) channel;

                // Float files must hold the samples bit for bit. The integers read back have the
                // sample in their top bits, so 16-bit ones are shifted down by 16 and 24-bit ones
                // by 8; the shift keeps the sign.
                if (bits == 32)
                    ASSERT_EQ (read.floats[i], signal[n]) << "frame " << n;
                else
                    ASSERT_EQ (read.ints[i] >> (32 - bits), expectedInt)
                        << "frame " << n << ", " << signal[n];
            }
        }
        // The next format writes to the same name and should not find this file there.
        file.deleteFile();
    }
}

// The extension is compared without regard to case. A name without one gets 32-bit float WAV, and
// an unknown format name gives no value rather than a default.
TEST_F (RenderFileTest, FileNamesChooseTheFormatUnlessOneIsGiven)
{
    EXPECT_EQ (fileFormatForPath ("a.flac"), FileFormat::flac24);
    EXPECT_EQ (fileFormatForPath ("a.FLAC"), FileFormat::flac24);
    EXPECT_EQ (fileFormatForPath ("a.wav"), FileFormat::wav32f);
    EXPECT_EQ (fileFormatForPath ("a"), FileFormat::wav32f);
    EXPECT_EQ (fileFormatFromName ("flac24"), FileFormat::flac24);
    EXPECT_FALSE (fileFormatFromName ("mp3").has_value());
}

TEST_F (RenderFileTest, ResampledFilesHaveTheRightLengthNeverClipAndLoopSeamlessly)
{
    // Two loops of two tones whose sum peaks past 1 between the samples, where resampling finds
    // it; each whole numbers of times in a loop. Their level (root mean square) is 0.55.
    std::vector<float> loop (loopLength);

    // The loop is three seconds, 17988 samples, so the tones make 2991 and 4497 whole turns in it
    // and its end runs into its start without a jump. Both lie below half of 5996 Hz, so they can
    // be resampled whole. Their sum can come close to 1.1.
    for (int n = 0; n < loopLength; ++n)
        loop[(size_t) n] = (float) (0.55 * std::sin (n * 2 * M_PI * 997 / 5996) +
                                    0.55 * std::sin (n * 2 * M_PI * 1499 / 5996 + 1));

    std::vector<float> twoLoops (loop);
    twoLoops.insert (twoLoops.end(), loop.begin(), loop.end());

    for (const int rate : { 44100, 48000 })
    {
        SCOPED_TRACE (rate);
        const auto file = fileNamed ("resampled.wav");
        Request request { file.getFullPathName().toStdString(), FileFormat::wav32f, rate, true };
        const auto result = writeAudioFile (request, twoLoops);
        ASSERT_EQ (result.error, "");
        EXPECT_NE (result.notice.find ("quieter so that nothing clips"), std::string::npos) << result.notice;
        // The notice states the peak found after resampling, as a number behind " to ", four
        // characters long; stod stops where the number ends. It is also the factor by which the
        // file was made quieter, so the checks below divide by it.
        const double raisedPeak = std::stod (result.notice.substr (result.notice.find (" to ") + 4));
        EXPECT_GT (raisedPeak, 1.0);

        const auto read = readSoundFile (file.getFullPathName().toStdString());
        ASSERT_EQ (read.info.samplerate, rate);
        // At 48000 Hz this is 288000 frames; a resampler that dropped or added even one at the
        // ends would fail here.
        ASSERT_EQ (read.info.frames, (sf_count_t) (2 * 3 * rate)); // two three-second loops

        double peak = 0.0, energy = 0.0, largestStep = 0.0, largestError = 0.0;
        const size_t perLoop = (size_t) (3 * rate);

        for (size_t n = 0; n < (size_t) read.info.frames; ++n)
        {
            const double s = read.floats[2 * n];
            // The tones themselves at the new rate's sample times: no delay, no distortion.
            const double t = (double) n / rate;
            // Worked out from the formula at t = n / rate, not from the loop's samples, so a
            // resampler that shifts the sound by a fraction of a sample shows as an error.
            const double tones =
                0.55 * std::sin (t * 2 * M_PI * 997) + 0.55 * std::sin (t * 2 * M_PI * 1499 + 1);
            largestError = std::max (largestError, std::fabs (s - tones / raisedPeak));
            peak = std::max (peak, std::fabs (s));
            energy += s * s;
            // The second loop repeats the first: the file's end joins its start.
            if (n >= perLoop)
                largestStep = std::max (largestStep, std::fabs (s - read.floats[2 * (n - perLoop)]));
        }

        // A float file could hold values above 1, so this checks the scaling and not a ceiling of
        // the format. The lower bound makes sure that the sound was not made quieter than needed.
        EXPECT_LE (peak, 1.0);
        EXPECT_GT (peak, 0.999);
        EXPECT_LT (largestStep, 1e-4);
        EXPECT_LT (largestError, 1e-3);
        // Resampling keeps the level, apart from the scaling that the notice tells.
        EXPECT_NEAR (std::sqrt (energy / (double) read.info.frames), 0.55 / raisedPeak, 0.002);
        file.deleteFile();
    }
}

// checkWritable must give the same reason as the write itself, so that a caller can ask before the
// work of rendering. Both file formats are tried with both targets.
TEST_F (RenderFileTest, AFileThatCannotBeWrittenLeavesNothingBehind)
{
    const std::vector<float> signal (1000, 0.25f);
    const auto inside = folder.getFile().getChildFile ("folder");
    ASSERT_TRUE (inside.createDirectory());

    const std::vector<std::pair<juce::File, std::string>> cases {
        { folder.getFile().getChildFile ("missing/out.wav"), "its folder does not exist" },
        { inside, "it is a folder" },
    };

    for (const auto& [target, reason] : cases)
    {
        for (const auto* format : { "wav32f", "flac" })
        {
            const auto result = writeAudioFile (
                { target.getFullPathName().toStdString(), *fileFormatFromName (format) }, signal);
            EXPECT_EQ (result.error, reason) << format;
            EXPECT_EQ (checkWritable (target.getFullPathName().toStdString()), reason);
        }
    }

    // The one entry left is the directory made above: neither the missing folder nor a temporary
    // file may have appeared. Subfolders are not searched.
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
        << "something was left in the folder";
}

// Sets playbackLoop and masterGain, which other code shares, and does not restore them; a later
// test in the same process cannot count on their first values.
TEST_F (RenderFileTest, AnExportIsThePlayingLoopAtTheGainThatPlaysRepeatedSeamlessly)
{
    // A loop of distinct samples, some beyond what the device may be sent, at gain 0.7.
    for (int i = 0; i < loopLength; ++i)
        playbackLoop[i] = std::sin (i * 0.003) * 1.2;

    masterGain.store (0.7f);
    const auto file = fileNamed ("export.wav").getFullPathName().toStdString();
    // Has to come after the gain is set and before it changes: the loop and its gain are fixed at
    // this call.
    const auto loop = playingLoop();
    masterGain.store (0.1f); // what was taken is exported, whatever moves afterwards
    ASSERT_EQ (exportLoop (*requestFor (file), loop, 3, {}, {}).error, "");

    const auto read = readSoundFile (file);
    ASSERT_EQ (read.info.frames, 3 * loopLength);

    // Frame 17988 is sample 0 again, with no gap or fade where the repeats meet. The expected gain
    // is written 0.7f, the value stored above, because a double 0.7 differs slightly and could
    // change the sample's last bit.
    for (int n = 0; n < 3 * loopLength; ++n)
        ASSERT_EQ (read.floats[2 * (size_t) n], outputSample (0.7f, playbackLoop[n % loopLength]))
            << "frame " << n;

    // juce::Time counts months from 0, so 11 is December and appears as 12 in the name.
    EXPECT_NE (desktop::suggestedRecordingPath (juce::Time (2026, 11, 16, 13, 15, 0))
                   .find ("/Velmora/velmora-2026-12-16-131500.wav"),
               std::string::npos);
}
