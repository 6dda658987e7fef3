// A recording's score: the lines it adds to the score format (where a recording began, a load, a
// load's first blend, the end), and the score made from what the audio callback played, which
// must render the recording again sample for sample on the real engine with the example data.
#include "engine/EngineConstants.h"
#include "engine/EngineState.h"
#include "engine/OutputSample.h"
#include "engine/PlaybackHandover.h"
#include "score/Moves.h"
#include "score/Words.h"
#include "score/RecordedScore.h"
#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::render;
using namespace velmora::score;

namespace
{
const std::string exampleFolder = std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt";

std::string randomHex (uint32_t place)
{
    RandomState state;
    state.words[0] = 3 + 5 * place;

    for (uint32_t w = 1; w < 32; ++w)
        state.words[w] = w * 0x9e3779b9u;

    return hexOf (state);
}
} // namespace

TEST (RecordedScoreFormat, ReadsWhereARecordingBeganItsLoadsAndItsEnd)
{
    const auto score = parseScore ("start position 444\n"
                                   "start gain 0.7\n"
                                   "start blend 1.25\n"
                                   "start file-number 2\n"
                                   "start peak-width 0.5\n"
                                   "start band 0 2999\n"
                                   "start read " +
                                   randomHex (0) +
                                   "\n"
                                   "start built 40 3000 0.5 " +
                                   randomHex (7) +
                                   "\n"
                                   "start playing 2 1.25 0.69999998807907104\n"
                                   "start random " +
                                   randomHex (30) +
                                   "\n"
                                   "0.853 blend 1.5\n"
                                   "5.806 load-begins\n"
                                   "5.977 load   # the same folder again\n"
                                   "8.880 end\n");
    ASSERT_EQ (score.error, "");
    ASSERT_TRUE (score.start.has_value());
    const auto& start = *score.start;
    EXPECT_EQ (start.position, 444);
    const auto& c = start.controls;
    EXPECT_EQ (std::make_tuple (c.master, c.blend, c.fileNumber, c.peakWidth, c.bandLow, c.bandHigh),
               std::make_tuple (0.7, 1.25, 2.0, 0.5, 0.0, 2999.0));
    ASSERT_TRUE (start.read && start.built && start.playing && start.random);
    EXPECT_EQ (hexOf (*start.read), randomHex (0));
    EXPECT_EQ (std::make_tuple (start.built->low, start.built->high, start.built->peakWidth,
                                hexOf (start.built->random)),
               std::make_tuple (40, 3000, 0.5, randomHex (7)));
    EXPECT_EQ (std::make_tuple (start.playing->fileNumber, start.playing->blend, (float) start.playing->gain),
               std::make_tuple (2.0, 1.25, 0.7f));
    EXPECT_EQ (hexOf (*start.random), randomHex (30));

    ASSERT_EQ (score.moves.size(), 3u);
    EXPECT_EQ (score.moves[1].move.kind, MoveKind::loadBegins);
    EXPECT_EQ (score.moves[2].move.kind, MoveKind::load);
    EXPECT_EQ (score.moves[2].line, 13);
    EXPECT_EQ (score.end, 8.88);
    EXPECT_EQ (frameOfMove (*score.end), 52 * framesPerBuffer);

    // Written out again, the start reads back the same.
    const auto again = parseScore (startLines (start));
    ASSERT_EQ (again.error, "");
    EXPECT_EQ (startLines (*again.start), startLines (start));
}

TEST (RecordedScoreFormat, AScoreWithoutTheNewLinesReadsAsBefore)
{
    const auto score = parseScore ("0 blend 1\n3 file-number 2\n");
    ASSERT_EQ (score.error, "");
    EXPECT_EQ (score.moves.size(), 2u);
    EXPECT_FALSE (score.start.has_value());
    EXPECT_FALSE (score.end.has_value());
}

TEST (RecordedScoreFormat, NamesTheLineAndWhatIsWrongWithIt)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "0 blend 1\nstart\n", "line 2: expected \"start <what> <values>\"" },
        { "start volume 1\n", "line 1: unknown start line \"volume\" (position, gain, blend, file-number, "
                              "band, peak-width, read, built, "
                              "playing, random)" },
        { "start position 17988\n", "line 1: start position must be a whole number from 0 to 17987" },
        { "start position 1.5\n", "line 1: start position must be a whole number from 0 to 17987" },
        { "start position 1\nstart position 2\n", "line 2: \"start position\" is given twice" },
        { "start gain 0.5\nstart master 0.5\n", "line 2: \"start gain\" is given twice" },
        { "start gain 2\n", "line 1: start gain must be a number from 0 to 1" },
        { "start blend x\n", "line 1: start blend: \"x\" is not a number" },
        { "start blend 1 2\n", "line 1: start blend takes one value" },
        { "start band 2000 100\n",
          "line 1: start band takes two whole numbers from 0 to 2999, the lower first" },
        { "start read 00ff\n", "line 1: start read takes a random state: 256 hexadecimal digits" },
        // A state that would put the generator's place outside its array.
        { "start random " + randomHex (31) + "\n",
          "line 1: start random takes a random state: 256 hexadecimal digits" },
        { "start built 40 3001 1 " + randomHex (0) + "\n",
          "line 1: start built takes the band (two whole numbers from 0 to 3000, the lower first), the peak "
          "width "
          "and a random state" },
        { "start playing 6 0 0.5\n", "line 1: start playing takes a file number from 1 to 5, a blend "
                                     "position from 0 to 2 and a gain from 0 to 1" },
        { "1 load 2\n", "line 1: load takes no value" },
        { "1 load-begins x\n", "line 1: load-begins takes no value" },
        { "1 end 2\n", "line 1: end takes no value" },
        { "1 end\n2 end\n", "line 2: a second end" },
        { "-1 end\n", "line 1: the end \"-1\" is not a time from 0 to 356400 seconds" },
        { "1 blend\n", "line 1: expected \"<seconds> <control> <value>\"" },
    };

    for (const auto& [text, error] : cases)
    {
        const auto score = parseScore (text);
        EXPECT_EQ (score.error, error) << text;
        EXPECT_TRUE (score.moves.empty() && ! score.start && ! score.end) << text;
    }
}

TEST (RecordedScoreFormat, ABufferStartWrittenToTheMillisecondIsThatBuffer)
{
    for (int64_t buffer : { 0, 1, 2, 52, 1499, 1500, 84000 })
    {
        const auto seconds = parseNumber (timeOfBuffer (buffer));
        ASSERT_TRUE (seconds.has_value());
        EXPECT_EQ (frameOfMove (*seconds), buffer * framesPerBuffer) << timeOfBuffer (buffer);
    }
}

namespace
{
// The window's side of a recording, on the real engine: what the message thread does to it, and
// buffers played as the audio callback plays them, each with its stamp.
struct Window
{
    session::Controls controls;
    std::vector<float> recorded;
    std::vector<BufferStamp> stamps;
    std::vector<session::Step> steps;
    int32_t position = 0;
    bool recording = false;
    ScoreStart start;

    void play (int buffers)
    {
        for (int n = 0; n < buffers; ++n)
        {
            const double* loop = playbackHandover.acquireLatest();
            const double gain = (double) masterGain.load();
            float out[framesPerBuffer];
            const BufferStamp stamp { playbackHandover.heldSequence(), (float) gain, position };
            position = playFrames (loop, gain, position, out, framesPerBuffer, 1);

            if (recording)
            {
                recorded.insert (recorded.end(), out, out + framesPerBuffer);
                stamps.push_back (stamp);
            }
        }
    }

    void startRecording()
    {
        start = startOfRecording (controls.values());
        session::listenToSteps ([this] (const session::Step& step) { steps.push_back (step); });
        recording = true;
    }

    std::string stopRecording()
    {
        session::listenToSteps ({});
        recording = false;
        return recordedScore (start, steps, stamps);
    }
};

// A load as the window makes it: its reading and first blend, then its controls' resets, each a
// message of its own that the callback may take a buffer between. `breaks` says after which of
// the resets (master, band, blend, file number) a buffer is played.
void loadAsTheWindowDoes (Window& window, const std::vector<int>& breaks)
{
    session::readAndAnalyse (exampleFolder);
    session::rebuildLoops();

    // The band stood at 0..2703 and the selection at file 3, blend 1.5: every reset changes.
    const std::vector<std::function<void()>> resets {
        [] { session::moveMaster (0.5); },
        [] { session::moveBand (40, 2999, 1, 0); },
        [] { session::moveSelection (1, 0); },
        [] { session::moveSelection (1, 0); },
    };

    for (int r = 0; r <= (int) resets.size(); ++r)
    {
        if (std::find (breaks.begin(), breaks.end(), r) != breaks.end())
            window.play (1);

        if (r < (int) resets.size())
            resets[(size_t) r]();
    }
}
} // namespace

// Where the callback takes buffers during a load decides what is heard in between: the previous
// loops at configuration 1 (the load's first blend), the new ones, the old gain or the new. Each
// way must come out of the score as it was played.
TEST (RecordedScore, RendersTheRecordingAgainSampleForSampleWhereverTheBuffersFellDuringALoad)
{
    // After which resets a buffer is played, and whether the load's first blend is heard alone.
    const std::vector<std::pair<std::vector<int>, bool>> breakings {
        { {}, false },    // the whole load between two buffers
        { { 0 }, true },  // its first blend heard on its own, with the old gain
        { { 1 }, true },  // then the new gain with it
        { { 2 }, false }, // the band's reset, which brings the new loops, before the others
        { { 0, 2, 3 }, true },
    };

    ASSERT_TRUE (tryAllocateTransforms());

    for (const auto& [breaks, firstBlendAlone] : breakings)
    {
        std::ostringstream name;

        for (int b : breaks)
            name << b << " ";

        SCOPED_TRACE ("a buffer after the load's resets " + name.str());
        ::testing::internal::CaptureStdout();

        // Before the recording: a load, a rebuild, another selection and gain, and some sound.
        std::srand (1);
        Window window;
        window.controls.load (exampleFolder);
        window.controls.move (session::Control::peakWidth, 0.5);
        window.controls.move (session::Control::fileNumber, 2);
        window.controls.move (session::Control::master, 0.7);
        window.play (3);

        window.startRecording();
        window.play (2);
        window.controls.move (session::Control::blend, 1.5);
        window.play (1);
        // Two moves before one buffer, one of them a rebuild.
        window.controls.move (session::Control::bandHigh, 2703);
        window.controls.move (session::Control::fileNumber, 3);
        window.play (2);
        loadAsTheWindowDoes (window, breaks);
        window.play (2);
        session::moveSelection (4, 0);
        window.play (1);
        session::movePeakWidth (0.3, 4, 0);
        window.play (2);
        session::moveMaster (0.25);
        window.play (1);
        const auto text = window.stopRecording();

        // The render, as `velmora render FOLDER --score` makes it.
        std::srand (1);
        const auto score = parseScore (text);
        ASSERT_EQ (score.error, "") << text;
        ASSERT_TRUE (score.start && score.end) << text;
        session::Controls controls;
        EXPECT_EQ (applyStart (controls, *score.start, exampleFolder), fileCount);
        const auto again =
            renderPlay (controls, score.moves, frameOfMove (*score.end), score.start->position);
        ::testing::internal::GetCapturedStdout();

        ASSERT_EQ (again.size(), window.recorded.size()) << text;
        size_t firstDifferent = 0;

        while (firstDifferent < again.size() && again[firstDifferent] == window.recorded[firstDifferent])
            ++firstDifferent;

        EXPECT_EQ (firstDifferent, again.size())
            << "buffer " << firstDifferent / framesPerBuffer << " differs; the score:\n"
            << text;

        // Where a buffer came between the load's first blend and its resets, the score says so.
        EXPECT_EQ (text.find (" load-begins\n") != std::string::npos, firstBlendAlone) << text;
    }

    releaseTransforms();
}

// Recording from the window's first moment: nothing read, nothing built, a band move that rebuilds
// silent loops (drawing from the random sequence all the same), then the first load.
TEST (RecordedScore, ARecordingFromBeforeTheFirstLoadRendersAgainToo)
{
    // ctest runs each test in a process of its own; after another test in this one, the session
    // remembers a read that this window never made.
    if (session::soundOrigin().read || session::soundOrigin().built)
        GTEST_SKIP() << "needs a process in which nothing was read or built yet";

    ASSERT_TRUE (tryAllocateTransforms());
    ::testing::internal::CaptureStdout();

    // Whatever an earlier test left in the engine, a fresh window's engine is silent.
    std::srand (1);
    std::fill (&loops[0][0], &loops[0][0] + fileCount * loopLength, 0.0);
    std::fill (std::begin (playbackLoop), std::end (playbackLoop), 0.0);
    playbackHandover.publish (playbackLoop);
    masterGain.store (0.0f);
    session::setBand (40, 3000);
    session::setPeakWidth (1.0);

    Window window;
    window.startRecording();
    window.play (2);
    window.controls.move (session::Control::bandHigh, 2500);
    window.play (1);
    window.controls.load (exampleFolder);
    window.play (3);
    window.controls.move (session::Control::blend, 0.75);
    window.play (2);
    const auto text = window.stopRecording();

    std::srand (1);
    const auto score = parseScore (text);
    ASSERT_EQ (score.error, "") << text;
    ASSERT_TRUE (score.start && score.end) << text;
    EXPECT_FALSE (score.start->read || score.start->built) << text;
    session::Controls controls;
    applyStart (controls, *score.start, exampleFolder);
    const auto again = renderPlay (controls, score.moves, frameOfMove (*score.end), score.start->position);
    ::testing::internal::GetCapturedStdout();

    EXPECT_EQ (again, window.recorded) << text;
    EXPECT_NE (std::count (again.begin(), again.end(), 0.0f), (long) again.size()) << "nothing sounded";
    releaseTransforms();
}
