// The engine on the fifteen CMB temperature spectra of examples/cmb-tt: the analysis finds
// each file's first acoustic peak, and resynthesis and blend give well-behaved sound.
#include "data/PeakAnalysis.h"
#include "EngineReset.h"
#include "engine/EngineState.h"
#include "engine/LoopBlend.h"
#include "engine/Resynthesis.h"
#include "ExampleDataSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

using namespace velmora;

namespace
{

struct RealDataSet : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (tryAllocateTransforms());
        ASSERT_TRUE (exampledata::readExampleDataSet (std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt"));
        ::testing::internal::CaptureStdout();
        analysePeaks();
        analysis = ::testing::internal::GetCapturedStdout();
    }

    void TearDown() override
    {
        releaseTransforms();
        spectrumView = nullptr;
        enginetest::clearDerivedState();
    }

    std::string analysis;
};
} // namespace

TEST_F (RealDataSet, PeaksIncludeTheFirstTwoAcousticPeaksOfEveryFile)
{
    // The first two acoustic peaks from the data set's README, in file order. In the models
    // with Omega_Lambda of 0.7 and 0.8 the late integrated Sachs-Wolfe effect lifts the lowest
    // multipoles above the dip before the first acoustic peak, so there the detector first
    // takes that large-angle rise (a maximum below bin 21) as a peak of its own.
    struct Row
    {
        int firstAcoustic, secondAcoustic;
        bool largeAnglePeak;
    };

    const Row table[fileCount] {
        { 200, 459, false }, { 202, 496, false }, { 219, 748, false }, // conf1
        { 203, 468, false }, { 206, 499, false }, { 222, 781, false }, // conf2
        { 208, 482, false }, { 211, 510, false }, { 227, 571, false }, // conf3
        { 217, 511, true },  { 221, 539, true },  { 238, 595, true },  // conf4
        { 227, 543, true },  { 232, 573, true },  { 250, 631, true },  // conf5
    };

    for (int f = 0; f < fileCount; ++f)
    {
        SCOPED_TRACE (exampledata::fileNames[f]);
        const int first = table[f].largeAnglePeak ? 1 : 0;

        if (table[f].largeAnglePeak)
        {
            EXPECT_GT (peakBins[f][0], 0);
            EXPECT_LE (peakBins[f][0], 20);
        }

        EXPECT_NEAR (peakBins[f][first], table[f].firstAcoustic, 15);
        EXPECT_NEAR (peakBins[f][first + 1], table[f].secondAcoustic, 15);
        EXPECT_GT (troughBins[f][first], peakBins[f][first]);
        EXPECT_LT (troughBins[f][first], peakBins[f][first + 1]);

        char line[80];
        std::snprintf (line, sizeof (line), "file %d peak number %d is %d, bw = %d\n", f, first,
                       peakBins[f][first], peakWidths[f][first]);
        EXPECT_NE (analysis.find (line), std::string::npos) << line;
    }
}

TEST_F (RealDataSet, LoopsAreFiniteWithinUnitRangeAndTheBlendIsFinite)
{
    resynthesise();

    double largest = 0.0;

    for (const auto& loop : loops)
        for (const double sample : loop)
        {
            ASSERT_TRUE (std::isfinite (sample));
            ASSERT_LE (std::fabs (sample), 1.0);
            largest = std::max (largest, std::fabs (sample));
        }

    EXPECT_EQ (largest, 1.0);

    blendLoops (4, 1.25f);

    for (const double sample : playbackLoop)
        ASSERT_TRUE (std::isfinite (sample));

    for (int k = 0; k < transformSize; ++k)
        ASSERT_TRUE (std::isfinite (displaySpectrum[k]));
}
