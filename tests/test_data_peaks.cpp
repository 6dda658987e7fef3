// The peaks of what sounds: the analysis's detector on the blended magnitude curve, kept inside the
// band, each with its height against the highest and the troughs that close the band around it.
// A table of small curves shows the rule; on the example data set a blend that sits on one file
// finds exactly the peaks the analysis found in that file, and a blend between two files finds
// its peaks on the mixed curve.
#include "ExampleDataSet.h"
#include "data/DataPeaks.h"
#include "data/PeakAnalysis.h"
#include "engine/EngineState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace velmora;

namespace
{
using Curve = std::vector<double>;

// A floor of `floor` with triangular peaks: bin, height above the floor, half-width. Heights are
// told against the highest peak's, floor and all.
struct Bump
{
    int bin;
    double height;
    int halfWidth;
};

Curve curveOf (double floor, std::initializer_list<Bump> bumps)
{
    Curve curve ((size_t) binCount, floor);

    for (const auto& bump : bumps)
        for (int b = bump.bin - bump.halfWidth; b <= bump.bin + bump.halfWidth; ++b)
            if (b >= 0 && b < binCount)
                curve[(size_t) b] = std::max (
                    curve[(size_t) b],
                    floor + bump.height * (1.0 - std::abs (b - bump.bin) / (double) (bump.halfWidth + 1)));

    return curve;
}

struct Case
{
    const char* name;
    Curve curve;
    int low, high;
    std::vector<DataPeak> expected;
};

TEST (DataPeaks, TheDetectorsPeaksInsideTheBandWithTheirHeightsAndTroughs)
{
    Curve plateau = curveOf (0.0, { { 700, 1.0, 60 } });
    std::fill (plateau.begin() + 300, plateau.begin() + 311, 2.0); // flat top, 300 to 310
    std::fill (plateau.begin() + 311, plateau.begin() + 320, 1.0);

    const std::vector<Case> cases {
        { "silence", Curve ((size_t) binCount, 0.0), 0, binCount - 1, {} },
        // Nothing after the one peak rises again, so it has no trough after it: the band's end.
        { "one peak", curveOf (0.0, { { 500, 1.0, 50 } }), 40, 2999, { { 500, 1.0, 40, 2998 } } },
        { "two peaks and the trough between",
          curveOf (0.01, { { 400, 1.0, 100 }, { 800, 0.5, 100 } }),
          40,
          2998,
          { { 400, 1.0, 40, 501 }, { 800, 0.51 / 1.01, 501, 2998 } } },
        { "a plateau is found at its first bin",
          plateau,
          0,
          2998,
          { { 300, 1.0, 0, 320 }, { 700, 0.5, 320, 2998 } } },
        // Peaks exactly at the band's edges are inside it; the troughs are held to it.
        { "peaks at each edge of the band",
          curveOf (0.01, { { 200, 1.0, 50 }, { 400, 0.8, 50 }, { 800, 0.4, 50 }, { 1200, 1.0, 50 } }),
          400,
          800,
          { { 400, 1.0, 400, 451 }, { 800, 0.41 / 0.81, 451, 800 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto found = peaksOfCurve (c.curve.data(), c.low, c.high);
        ASSERT_EQ (found.size(), c.expected.size());

        for (size_t p = 0; p < found.size(); ++p)
        {
            SCOPED_TRACE ("peak " + std::to_string (p));
            EXPECT_EQ (found[p].bin, c.expected[p].bin);
            EXPECT_NEAR (found[p].height, c.expected[p].height, 1e-9);
            EXPECT_EQ (found[p].troughBefore, c.expected[p].troughBefore);
            EXPECT_EQ (found[p].troughAfter, c.expected[p].troughAfter);
        }
    }
}

struct ExampleData : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (tryAllocateTransforms());
        ASSERT_TRUE (exampledata::readExampleDataSet (std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt"));
        ::testing::internal::CaptureStdout();
        analysePeaks();
        ::testing::internal::GetCapturedStdout();
    }

    void TearDown() override { releaseTransforms(); }
};

TEST_F (ExampleData, ABlendOnOneFileFindsTheAnalysisPeaksOfThatFile)
{
    for (int configuration = 1; configuration <= configurationCount; ++configuration)
        for (int setting = 0; setting < settingsPerConfiguration; ++setting)
        {
            const int file = (configuration - 1) * settingsPerConfiguration + setting;
            SCOPED_TRACE ("file " + std::to_string (file));
            std::vector<int> analysed;

            for (int k = 0; k < peakListLength && peakBins[file][k] != 0; ++k)
                analysed.push_back (peakBins[file][k]);

            std::vector<int> found;

            for (const auto& peak : dataPeaks (configuration, (float) setting, 0, binCount - 1))
                found.push_back (peak.bin);

            ASSERT_FALSE (analysed.empty());
            EXPECT_EQ (found, analysed);
        }
}

TEST_F (ExampleData, ABlendBetweenTwoFilesFindsThePeaksOfTheirMixedCurve)
{
    // Half way from conf2's med to its max: the two magnitude curves, half each.
    Curve mixed ((size_t) binCount);

    for (int b = 0; b < binCount; ++b)
        mixed[(size_t) b] = 0.5 * std::abs (sourceSpectra[4][b][0]) + 0.5 * std::abs (sourceSpectra[5][b][0]);

    const auto expected = peaksOfCurve (mixed.data(), 100, 2500);
    const auto found = dataPeaks (2, 1.5f, 100, 2500);
    ASSERT_FALSE (found.empty());
    ASSERT_EQ (found.size(), expected.size());

    for (size_t p = 0; p < found.size(); ++p)
    {
        EXPECT_EQ (found[p].bin, expected[p].bin);
        EXPECT_GE (found[p].bin, 100);
        EXPECT_LE (found[p].bin, 2500);
    }

    EXPECT_EQ (std::count_if (found.begin(), found.end(), [] (const DataPeak& p) { return p.height == 1.0; }),
               1);
}
} // namespace
