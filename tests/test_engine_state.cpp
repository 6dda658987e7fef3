// The engine's shared state: how it behaves as a start leaves it, the transform blocks and plans, and
// what happens when memory runs out while they are made.
#include "engine/EngineState.h"
#include "engine/LoopBlend.h"
#include "engine/Resynthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace velmora;

namespace
{
struct TransformsAllocated : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (tryAllocateTransforms()); }
    void TearDown() override { releaseTransforms(); }
};

bool everyTransformPointerIs (bool set)
{
    auto check = [set] (const void* p) { return (p != nullptr) == set; };
    bool ok = check (displaySpectrum) && check (displayPlan);

    for (int f = 0; f < fileCount; ++f)
    {
        ok = ok && check (sourceSpectra[f]);

        for (int s = 0; s < segmentCount; ++s)
            ok = ok && check (segmentSpectra[f][s]) && check (segmentFrames[f][s]) &&
                 check (segmentPlans[f][s]);
    }

    return ok;
}
} // namespace

// ctest runs every test in a process of its own, so this one sees the engine as a start leaves it.
TEST (EngineState, StartsSilentWithTheBandFromFortyToTheLastBinAndUnscaledPeakWidths)
{
    EXPECT_TRUE (everyTransformPointerIs (false));
    ASSERT_TRUE (tryAllocateTransforms());

    // Before any load nothing sounds: the blend of the untouched loops is silence, at gain 0.
    blendLoops (1, 0.0f);
    for (int i = 0; i < loopLength; ++i)
        ASSERT_EQ (playbackLoop[i], 0.0);
    EXPECT_EQ (masterGain.load(), 0.0f);
    EXPECT_EQ (peakBins[0][0], 0) << "no peaks before the first analysis";

    // One peak wide enough to pass every bin, so that only the band decides what sounds.
    for (int b = 0; b < binCount; ++b)
        sourceSpectra[0][b][0] = 1.0;
    peakBins[0][0] = 1500;
    peakWidths[0][0] = 4 * binCount;

    for (int b = 0; b < binCount; ++b)
        ASSERT_EQ (filteredMagnitude (0, b) != 0.0, b >= 40) << "bin " << b;

    // The peak-width factor starts at 1: a peak 10 bins wide passes the bins closer than 5.
    peakWidths[0][0] = 10;
    for (int b = 1490; b <= 1510; ++b)
        EXPECT_EQ (filteredMagnitude (0, b) != 0.0, std::abs (b - 1500) < 5) << "bin " << b;

    peakBins[0][0] = peakWidths[0][0] = 0;
    releaseTransforms();
}

TEST_F (TransformsAllocated, EveryBlockAndPlanExistsAndSpectraStartAtZero)
{
    EXPECT_TRUE (everyTransformPointerIs (true));

    for (int f = 0; f < fileCount; ++f)
        for (int b = 0; b < binCount; ++b)
            ASSERT_TRUE (sourceSpectra[f][b][0] == 0.0 && sourceSpectra[f][b][1] == 0.0);

    releaseTransforms();
    EXPECT_TRUE (everyTransformPointerIs (false));
    releaseTransforms(); // a second release is harmless
    EXPECT_TRUE (tryAllocateTransforms());
}

TEST_F (TransformsAllocated, DisplayPlanIsAHalfComplexForwardTransformOfTheWholeFrame)
{
    // A cosine of 5 cycles and a sine of 7 cycles over the frame.
    for (int k = 0; k < transformSize; ++k)
        displayFrame[k] =
            std::cos (2.0 * M_PI * 5.0 * k / transformSize) + std::sin (2.0 * M_PI * 7.0 * k / transformSize);

    fftw_execute (displayPlan);

    const double half = transformSize / 2.0;
    EXPECT_NEAR (displaySpectrum[5], half, 1e-6);                  // real part of bin 5
    EXPECT_NEAR (displaySpectrum[transformSize - 7], -half, 1e-6); // imaginary part of bin 7
    EXPECT_NEAR (displaySpectrum[7], 0.0, 1e-6);
    EXPECT_NEAR (displaySpectrum[0], 0.0, 1e-6);
}

TEST_F (TransformsAllocated, SegmentPlansAreUnnormalisedInverseTransformsOfTheirOwnBlocks)
{
    for (int f = 0; f < fileCount; ++f)
        for (int s = 0; s < segmentCount; ++s)
        {
            for (int b = 0; b < binCount; ++b)
                segmentSpectra[f][s][b][0] = segmentSpectra[f][s][b][1] = 0.0;

            segmentSpectra[f][s][0][0] = f + 1.0; // a constant of f + 1 in every sample
            segmentSpectra[f][s][2][0] = s;       // plus a cosine of 2 cycles, amplitude 2s
            fftw_execute (segmentPlans[f][s]);

            ASSERT_NEAR (segmentFrames[f][s][0], f + 1.0 + 2.0 * s, 1e-9);
            ASSERT_NEAR (segmentFrames[f][s][transformSize / 4], f + 1.0 - 2.0 * s, 1e-9); // half a cycle on
        }
}

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
namespace
{
// Caps the process's address space a little above what it uses now, so that the next few
// megabytes of allocation fail for real.
void leaveOnlyAFewMegabytesOfAddressSpace()
{
    long pages = 0;
    std::ifstream ("/proc/self/statm") >> pages;
    const rlim_t limit = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE) + (2u << 20);
    rlimit r { limit, limit };
    setrlimit (RLIMIT_AS, &r);
}
} // namespace

TEST (EngineStateDeathTest, OutOfMemoryWhileAllocatingSaysSoAndExitsCleanly)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            leaveOnlyAFewMegabytesOfAddressSpace();
            allocateTransforms();
            std::exit (0);
        },
        ::testing::ExitedWithCode (EXIT_FAILURE), "not enough memory for the transform buffers and plans");
}

TEST (EngineStateDeathTest, AFailedAllocationLeavesNothingBehind)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            leaveOnlyAFewMegabytesOfAddressSpace();
            const bool made = tryAllocateTransforms();
            std::_Exit (! made && everyTransformPointerIs (false) ? 3 : 4);
        },
        ::testing::ExitedWithCode (3), "");
}
#endif
