// The session layer headless: what a load and each control move do to the engine, which the
// panel, the replay tool and the command line all go through.
#include "DataTestSupport.h"
#include "engine/EngineState.h"
#include "engine/LoopBlend.h"
#include "engine/Resynthesis.h"
#include "session/Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::datatest;

namespace
{
// Runs the session layer against the engine's global state with no window. The fixture loads the
// example data under a fixed seed, keeps the printed analysis and rebuilds the loops, so each test
// starts with loops made from that data. The tests then call the session's moves and compare the
// globals, the loops and the playback buffer with what the engine gives when called directly.
struct SessionTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (tryAllocateTransforms());
        std::srand (1);
        ::testing::internal::CaptureStdout();
        ASSERT_EQ (session::readAndAnalyse (std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt"), fileCount);
        analysis = ::testing::internal::GetCapturedStdout();
        session::rebuildLoops();
    }

    void TearDown() override
    {
        releaseTransforms();
        // These are globals that outlive the fixture, so a test's moves would carry over into the
        // next one without this reset.
        masterGain.store (0.0f);
        bandLow = 40;
        bandHigh = 3000;
        peakWidthFactor = 1.0;
    }

    // Reads the rows of loops as one contiguous run of fileCount * loopLength samples.
    static std::vector<double> allLoops() { return { &loops[0][0], &loops[0][0] + fileCount * loopLength }; }
    static std::vector<double> playing() { return { playbackLoop, playbackLoop + loopLength }; }

    std::string analysis;
};
} // namespace

TEST_F (SessionTest, ALoadReadsDrawsOnePhasePerLineAnalysesAndBlendsTheLoopsAsTheyStood)
{
    EXPECT_NE (analysis.find ("file 14 peak number 0 is "), std::string::npos);

    // The load's first blend is of the loops before the load: here, the silence of a start.
    releaseTransforms();
    ASSERT_TRUE (tryAllocateTransforms());
    // SetUp left the loops filled, so without this the first blend would not be silent.
    for (auto& loop : loops)
        std::fill (std::begin (loop), std::end (loop), 0.0);

    std::srand (1);
    ::testing::internal::CaptureStdout();
    session::readAndAnalyse (std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt");
    EXPECT_EQ (::testing::internal::GetCapturedStdout(), analysis) << "the same data analyses the same";
    // Counts from the seed set just before the load, so any other draw in between would break the
    // count.
    EXPECT_EQ (drawsSinceSeedOne (fileCount * binCount), fileCount * binCount);

    for (const double sample : playing())
        ASSERT_EQ (sample, 0.0);
}

TEST_F (SessionTest, EachMoveDoesToTheEngineWhatItsControlStandsFor)
{
    const struct
    {
        const char* name;
        std::function<void()> move;
        bool rebuilds;
        // The selection expected after the move; a move that takes none keeps the 1 and 0 set at
        // the top of each pass.
        int configuration;
        float position;
    } moves[] {
        { "master", [] { session::moveMaster (0.37); }, false, 1, 0.0f },
        { "selection", [] { session::moveSelection (4.0, 1.25); }, false, 4, 1.25f },
        { "band", [] { session::moveBand (120.0, 2500.0, 2.0, 0.5); }, true, 2, 0.5f },
        { "peak width", [] { session::movePeakWidth (0.3, 5.0, 2.0); }, true, 5, 2.0f },
    };

    for (const auto& m : moves)
    {
        SCOPED_TRACE (m.name);
        session::moveSelection (1.0, 0.0);
        const auto loopsBefore = allLoops();
        const auto playingBefore = playing();
        std::srand (77);
        const int nextDraw = std::rand();
        // Seeding again undoes the draw above, so a move that draws nothing leaves nextDraw as the
        // next number.
        std::srand (77);

        m.move();
        // Copied now, because the blendLoops call below writes over the playback buffer.
        const auto afterMove = playing();
        const auto loopsAfterMove = allLoops();

        if (m.rebuilds)
        {
            EXPECT_NE (loopsAfterMove, loopsBefore);
            std::srand (77);
            resynthesise(); // the move's parameters, the generator as it stood: the move's loops
            EXPECT_EQ (allLoops(), loopsAfterMove);
        }
        else
        {
            EXPECT_EQ (std::rand(), nextDraw) << "the generator moved";
            EXPECT_EQ (loopsAfterMove, loopsBefore);
        }

        blendLoops (m.configuration, m.position);
        EXPECT_EQ (afterMove, playing()) << "not the blend of the selection as the controls stand";

        if (std::string (m.name) == "master")
        {
            EXPECT_EQ (masterGain.load(), 0.37f);
            // The gain is kept apart from the loop, whose samples stay unscaled.
            EXPECT_EQ (afterMove, playingBefore);
        }
    }

    // The peak width move ran after the band move and left the band alone.
    EXPECT_EQ (bandLow, 120);
    EXPECT_EQ (bandHigh, 2500);
    EXPECT_EQ (peakWidthFactor, 0.3);
}

TEST_F (SessionTest, BandValuesAreTakenAsWholeBins)
{
    // Fractions are cut off, not rounded: rounding would give 41 and 2999.
    session::moveBand (40.9, 2998.99, 1.0, 0.0);
    EXPECT_EQ (bandLow, 40);
    EXPECT_EQ (bandHigh, 2998);
}
