// Reading the data by keyboard: the cursor over the peaks of what sounds (where it starts, how it
// steps and jumps, how it keeps to its peak when the data moves), what it says, the window's state
// in words, and where the view draws the cursor and its frequency.
#include "explore/DataCursor.h"
#include "picture/SpectrumCursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::explore;

namespace
{
// A floor of 0.01 with triangular peaks (bin, height, half-width).
std::vector<double> curveWith (std::initializer_list<std::array<double, 3>> bumps)
{
    std::vector<double> curve ((size_t) binCount, 0.01);

    // A bump's top is 0.01 + height and it falls in a straight line to just above the floor. For {
    // 400, 1.0, 60 } that is 1.01 at bin 400 and 0.01 + 1/61, about 0.026, at 340 and 460. Where
    // bumps overlap the higher value stays, and bins outside the curve are skipped.
    for (const auto& [bin, height, halfWidth] : bumps)
        for (int b = (int) (bin - halfWidth); b <= (int) (bin + halfWidth); ++b)
            if (b >= 0 && b < binCount)
                curve[(size_t) b] = std::max (curve[(size_t) b],
                                              0.01 + height * (1.0 - std::abs (b - bin) / (halfWidth + 1.0)));

    return curve;
}

// The tops are 1.01 and 0.51, with bare floor from 461 to 739.
const auto twoPeaks = curveWith ({ { 400, 1.0, 60 }, { 800, 0.5, 60 } });
} // namespace

TEST (DataCursor, StartsOnTheFirstPeakStepsInsideTheBandAndJumpsFromPeakToPeak)
{
    DataCursor cursor;
    cursor.read (twoPeaks, 40, 2998);
    EXPECT_EQ (cursor.bin(), 400);
    EXPECT_EQ (cursor.sayHere(), "peak 1 of 2, 400 Hz, the highest");

    EXPECT_TRUE (cursor.toNextPeak());
    // The floor counts in the ratio: 0.51 / 1.01 is 0.505, said as 0.50.
    EXPECT_EQ (cursor.sayHere(), "peak 2 of 2, 800 Hz, 0.50 of the highest");
    // With no peak further on, the jump reports false and leaves the cursor where it is.
    EXPECT_FALSE (cursor.toNextPeak());
    EXPECT_EQ (cursor.bin(), 800);

    cursor.step (-10);
    EXPECT_EQ (cursor.bin(), 790);
    // peakHere wants the cursor on the peak's own bin, while peakAround accepts the whole stretch
    // that belongs to the peak.
    EXPECT_FALSE (cursor.peakHere().has_value());
    EXPECT_EQ (cursor.peakAround()->bin, 800); // between its troughs
    EXPECT_TRUE (cursor.toPreviousPeak());
    // From 790 the peak at 800 lies ahead, so the previous one is 400.
    EXPECT_EQ (cursor.bin(), 400);
    EXPECT_FALSE (cursor.toPreviousPeak());

    cursor.toLow();
    EXPECT_EQ (cursor.bin(), 40);
    // A step past either end of the band is held at that end, here 40 and below 2998.
    cursor.step (-1);
    EXPECT_EQ (cursor.bin(), 40);
    EXPECT_EQ (cursor.sayHere(), "40 Hz, 0.01 of the highest peak");
    cursor.toHigh();
    cursor.step (10);
    EXPECT_EQ (cursor.bin(), 2998);
    EXPECT_EQ (cursor.peakAround()->bin, 800); // nothing after the last peak rises: its stretch runs on
}

TEST (DataCursor, KeepsToItsPeakWhenTheDataMovesAndToItsBinOffAPeak)
{
    struct Case
    {
        const char* name;
        int cursorStep; // from the first peak, before the data moves
        std::vector<double> movedCurve;
        int low, high;
        int expectedBin;
    };
    // Nearness decides, not height or order: from 400, the peak at 380 is 20 bins away and 900 is
    // 500, while 450 is 50 away and 200 is 200. A step of 30 leaves the peak for bin 430, which
    // then stays unless the band ends below it, as at 420.
    const std::vector<Case> cases {
        { "on a peak that moved: the nearest peak now", 0, curveWith ({ { 380, 1.0, 60 }, { 900, 0.5, 60 } }),
          40, 2998, 380 },
        { "on a peak, the nearest is the upper one", 0, curveWith ({ { 200, 1.0, 40 }, { 450, 0.5, 40 } }),
          40, 2998, 450 },
        { "off a peak: the bin stays", 30, curveWith ({ { 380, 1.0, 60 } }), 40, 2998, 430 },
        { "off a peak, the band closed below it: held to the band", 30, twoPeaks, 40, 420, 420 },
        { "on a peak, every peak gone: the bin stays", 0, std::vector<double> ((size_t) binCount, 0.0), 40,
          2998, 400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DataCursor cursor;
        cursor.read (twoPeaks, 40, 2998);
        cursor.step (c.cursorStep);
        // The second read is the one under test. Whether the cursor stood on a peak of the earlier
        // curve decides if it follows a peak or keeps its bin.
        cursor.read (c.movedCurve, c.low, c.high);
        EXPECT_EQ (cursor.bin(), c.expectedBin);
    }
}

TEST (DataCursor, SaysWhereThereIsNothingToFind)
{
    DataCursor cursor;
    // The band is asked for up to 3000, but the sentence below ends at 2998: read holds the upper
    // end to the curve.
    cursor.read (std::vector<double> ((size_t) binCount, 0.0), 40, 3000);
    EXPECT_EQ (cursor.bin(), 40);
    EXPECT_TRUE (cursor.peaks().empty());
    EXPECT_FALSE (cursor.peakAround().has_value());
    EXPECT_FALSE (cursor.toNextPeak());
    EXPECT_EQ (cursor.sayHere(), "40 Hz, no peaks between 40 and 2998 Hz");

    // Peaks outside the band do not count.
    cursor.read (twoPeaks, 500, 700);
    EXPECT_TRUE (cursor.peaks().empty());
    EXPECT_EQ (cursor.bin(), 500);
}

TEST (DataCursor, TheWindowsStateInWords)
{
    struct Case
    {
        WindowState state;
        const char* said;
    };
    // The config said is 1 plus the position: 0.5 gives 1.5 and 1.999 gives 2.999. Bandwidth and
    // master are rounded to two decimals, 0.3333 to 0.33. With no peaks there is no highest to
    // name, and a single peak takes the singular.
    const std::vector<Case> cases {
        { { "", 1, 0.0, 0, std::nullopt, 0, 0, 0.01, 0.0, false },
          "No data set loaded: omega vacuum file number 1, omega baryon config 1. No peaks sound. bpf 0 to 0 "
          "Hz, "
          "peak bw 0.01, master 0.00. Stopped." },
        { { "cmb-tt", 2, 0.5, 7, 220, 40, 2999, 1.0, 0.5, true },
          "cmb-tt: omega vacuum file number 2, omega baryon config 1.5. 7 peaks sound, the highest at 220 "
          "Hz. bpf "
          "40 to 2999 Hz, peak bw 1.00, master 0.50. Playing." },
        { { "data", 5, 1.999, 1, 811, 700, 920, 0.3333, 1.0, false },
          "data: omega vacuum file number 5, omega baryon config 2.999. 1 peak sounds, the highest at 811 "
          "Hz. bpf "
          "700 to 920 Hz, peak bw 0.33, master 1.00. Stopped." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeState (c.state), c.said);
}

TEST (SpectrumCursor, ALineAtTheBinsPlaceAndItsFrequencyBesideItInsideThePicture)
{
    // Bins from one end of the picture to the other, so that the label is tried with room on its
    // right and without.
    for (const int bin : { 0, 811, 2400, 2998 })
    {
        SCOPED_TRACE (bin);
        // The size is in pixels, but line and label come back as fractions of the picture, with y
        // growing upwards.
        const auto cursor = picture::cursorPicture (bin, 500, 200);
        const double x = picture::placeOf (bin, 0.0).x;
        EXPECT_EQ (cursor.line.from.x, x);
        EXPECT_EQ (cursor.line.to.x, x);
        EXPECT_EQ (cursor.line.from.y, 0.0);
        EXPECT_EQ (cursor.line.to.y, 1.0);
        ASSERT_FALSE (cursor.label.empty());

        // Each bound starts at the opposite edge, so that the strokes' ends pull it to the label's
        // true extent.
        double left = 1.0, right = 0.0, bottom = 1.0;

        for (const auto& stroke : cursor.label)
            for (const auto& end : { stroke.from, stroke.to })
            {
                left = std::min (left, end.x);
                right = std::max (right, end.x);
                bottom = std::min (bottom, end.y);
                EXPECT_GE (end.x, 0.0);
                EXPECT_LE (end.x, 1.0);
                EXPECT_LE (end.y, 1.0);
            }

        // Beside the line, never across it, near the top.
        EXPECT_TRUE (left > x || right < x);
        EXPECT_GT (bottom, 0.85);
        // On the line's right while there is room, else on its left.
        EXPECT_EQ (left > x,
                   x * 500 + 4 + picture::widthOfStrokes (std::to_string (bin) + " Hz", 9.0) <= 500);
    }
}

TEST (SpectrumCursor, StrokesForDigitsHAndZAndNothingForOtherCharacters)
{
    EXPECT_EQ (picture::strokesOf ("1", 0, 0, 10).size(), 2u);
    EXPECT_EQ (picture::strokesOf ("8", 0, 0, 10).size(), 5u);
    EXPECT_TRUE (picture::strokesOf (" ?", 0, 0, 10).empty());
    EXPECT_EQ (picture::strokesOf ("Hz", 0, 0, 10).size(), 6u);
    // Six characters of 10 each: the space draws no stroke but takes its full width.
    EXPECT_DOUBLE_EQ (picture::widthOfStrokes ("811 Hz", 10.0), 60.0);

    // Each character in its own cell, one after the other.
    for (const auto& stroke : picture::strokesOf ("00", 0, 0, 10))
        EXPECT_TRUE (std::max (stroke.from.x, stroke.to.x) <= 6.0 ||
                     std::min (stroke.from.x, stroke.to.x) >= 10.0);
}
