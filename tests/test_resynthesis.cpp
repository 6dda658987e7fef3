// The resynthesis of the fifteen loops: the filters, the order and number of random draws,
// the windows and the overlap-add, the common normalisation, and the shared-out transforms
// against the rules done one after another on one thread.
#include "data/PeakAnalysis.h"
#include "engine/EngineState.h"
#include "engine/RandomPhase.h"
#include "engine/Resynthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// C++'s <cmath> offers std::abs for std::complex but not C's cabs for the built-in complex type,
// so the C library's function is declared by hand. The reference and the magnitude test call it
// directly.
extern "C" double cabs (__complex__ double z);

using namespace velmora;

namespace
{
// One phase is drawn for each bin of each segment of each file, whether the bin passes the filter
// or not, so the count does not depend on the settings.
constexpr int drawsPerRun = fileCount * segmentCount * binCount;

// A 0 bin ends a row's list, so a cleared row is a file without peaks.
void clearPeakRows()
{
    for (int f = 0; f < fileCount; ++f)
        for (int k = 0; k < peakListLength; ++k)
            peakBins[f][k] = troughBins[f][k] = peakWidths[f][k] = 0;
}

// The spectra, peak rows, settings and loops are globals that outlive a test, so the fixture
// allocates the transforms for each test and puts the shared state back afterwards.
struct Resynthesis : ::testing::Test
{
    void SetUp() override
    {
        // The reference executes segmentPlans itself, so it needs the transforms as much as
        // resynthesise() does. A fatal failure here makes gtest skip the test's body.
        ASSERT_TRUE (tryAllocateTransforms());
        clearPeakRows();
    }

    void TearDown() override
    {
        releaseTransforms();
        clearPeakRows();

        for (auto& loop : loops)
            std::fill (loop, loop + loopLength, 0.0);

        // The band and width settings go back to the initial values, which tests that set none of
        // their own rely on.
        bandLow = 40;
        bandHigh = 3000;
        peakWidthFactor = 1.0;
        spectrumView = nullptr;
    }
};

// Writes only the entries it is given and leaves the rest of the row as it was, so a shorter list
// needs a cleared row first. The list must not be longer than peakListLength, or it would run on
// into the next file's row.
void setPeaks (int file, std::vector<std::pair<int, int>> binsAndWidths)
{
    for (int k = 0; k < (int) binsAndWidths.size(); ++k)
    {
        peakBins[file][k] = binsAndWidths[(size_t) k].first;
        peakWidths[file][k] = binsAndWidths[(size_t) k].second;
    }
}

void fillSpectrum (int file, double re, double im)
{
    for (int b = 0; b < binCount; ++b)
    {
        sourceSpectra[file][b][0] = re;
        sourceSpectra[file][b][1] = im;
    }
}

// Spectra with a handful of bumps each, different per file, analysed for real so that the
// peak rows look like those of a data set.
void makeBumpyDataSet()
{
    for (int f = 0; f < fileCount; ++f)
        for (int b = 0; b < binCount; ++b)
        {
            // The envelope is the bin's magnitude, as the cosine and sine below only turn its
            // phase. The ripple stays between 0.5 and 1.5, so no bin is 0, and f + 3 gives each
            // file its own spacing: for file 0 a bump about every 524 bins (2 pi / 0.012).
            const double envelope = std::exp (-b / 1500.0) * (1.0 + 0.5 * std::sin (b * 0.004 * (f + 3)));
            sourceSpectra[f][b][0] = envelope * std::cos (b * 0.3);
            sourceSpectra[f][b][1] = envelope * std::sin (b * 0.3);
        }

    ::testing::internal::CaptureStdout();
    // The peaks are found from the spectra as they stand now; a test that changes the spectra
    // afterwards keeps these rows. Whatever the analysis prints is captured and dropped.
    analysePeaks();
    ::testing::internal::GetCapturedStdout();
}

// A bin is taken to pass when its filtered magnitude is not 0, so the source spectrum must be
// nonzero in every bin that is to be judged; the callers fill it first.
std::vector<int> binsThatPass (int file)
{
    std::vector<int> passing;

    for (int b = 0; b < binCount; ++b)
        if (filteredMagnitude (file, b) != 0.0)
            passing.push_back (b);

    return passing;
}

// Both ends are included; a last below first gives an empty list.
std::vector<int> binRange (int first, int last)
{
    std::vector<int> bins;

    for (int b = first; b <= last; ++b)
        bins.push_back (b);

    return bins;
}

double largestMagnitudeOfAllLoops()
{
    double largest = 0.0;

    for (const auto& loop : loops)
        for (const double sample : loop)
            largest = std::max (largest, std::fabs (sample));

    return largest;
}

// The rules done one after another, on this thread, into loops of the test's own.
double referenceLoops[fileCount][loopLength];

// Works through the same segmentSpectra, plans and segmentFrames as the code under test, and only
// the result goes to an array of its own. The draws are taken file by file, segment by segment,
// bin by bin: that order decides which bin gets which phase, so it must not change.
void referenceResynthesise()
{
    for (int f = 0; f < fileCount; ++f)
        for (int s = 0; s < segmentCount; ++s)
        {
            for (int b = 0; b < binCount; ++b)
            {
                __complex__ double z;
                __real__ z = sourceSpectra[f][b][0];
                __imag__ z = sourceSpectra[f][b][1];
                double m = cabs (z);

                bool passes = false;

                for (int k = 0; k < peakListLength; ++k)
                {
                    if (peakBins[f][k] == 0)
                        break;

                    const double distance = (double) std::abs (b - peakBins[f][k]);

                    // Strictly greater: width 10 at factor 1 gives 5 > distance, so bins up to 4
                    // away pass and the bin 5 away does not.
                    if ((double) peakWidths[f][k] * peakWidthFactor * 0.5 > distance)
                    {
                        passes = true;
                        break;
                    }
                }

                // A rejected bin gets magnitude 0 but is not skipped: it must still use up its
                // random number, or all later phases would shift. Its products with cosine and
                // sine can also be -0.0, which the bitwise comparison sees.
                if (! passes || b < bandLow || b > bandHigh)
                    m = 0.0;

                const double phase = randomUnit() * 6.2831853 - 3.14159265;
                double sine, cosine;
                sincos (phase, &sine, &cosine);
                segmentSpectra[f][s][b][0] = m * cosine;
                segmentSpectra[f][s][b][1] = m * sine;
            }

            fftw_execute (segmentPlans[f][s]);
        }

    // The frame is windowed in place: k / hopSize rises to the middle, then 2 - k / hopSize falls
    // from exactly 1 at k = hopSize. The falling half keeps this form of the expression because
    // another order of operations could round differently.
    for (int f = 0; f < fileCount; ++f)
        for (int s = 0; s < segmentCount; ++s)
            for (int k = 0; k < transformSize; ++k)
                segmentFrames[f][s][k] *= k <= hopSize - 1 ? k / (double) hopSize : k / (double) -hopSize + 2;

    for (int f = 0; f < fileCount; ++f)
        for (int s = 0; s < segmentCount; ++s)
            for (int l = 0; l < hopSize; ++l)
            {
                // Adding segmentCount - 1 before the modulo keeps the index from going negative:
                // with six segments, segment 0 takes the falling half of segment 5, which closes
                // the loop.
                const double* previous = segmentFrames[f][(s + segmentCount - 1) % segmentCount];
                referenceLoops[f][s * hopSize + l] = segmentFrames[f][s][l] + previous[hopSize + l];
            }

    double peak = 0.0;

    for (const auto& loop : referenceLoops)
        for (const double sample : loop)
            peak = std::max (peak, std::fabs (sample));

    // One divisor serves all files, so their relative loudness is kept. When everything is silent
    // the division is left out, as 0 / 0 would be NaN.
    if (peak != 0.0)
        for (auto& loop : referenceLoops)
            for (double& sample : loop)
                sample /= peak;
}
} // namespace

TEST (BinMagnitude, IsTheCLibraryCabsWhichIsHypot)
{
    std::mt19937_64 generator (7);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);

    for (int i = 0; i < 100000; ++i)
    {
        // The exponents run from -20 to 19 here and from -18 to 18 below. As 40 and 37 share no
        // factor, all their pairings come up, so the parts are sometimes alike in size and
        // sometimes many powers of two apart.
        const double re = std::ldexp (uniform (generator), (int) (i % 40) - 20);
        const double im = std::ldexp (uniform (generator), (int) (i % 37) - 18);
        __complex__ double z;
        __real__ z = re;
        __imag__ z = im;

        ASSERT_EQ (binMagnitude (re, im), cabs (z)) << re << ", " << im;
        ASSERT_EQ (binMagnitude (re, im), std::hypot (re, im)) << re << ", " << im;
    }
}

TEST_F (Resynthesis, SharedOutWorkGivesTheSameBitsAsTheRulesInOrder)
{
    struct Settings
    {
        int32_t low, high;
        double widthFactor;
    };

    // The initial settings, a narrow band with narrow peaks (many silent bins, whose zeros
    // must keep their signs), wide peaks, and a band that lets nothing through.
    const Settings table[] { { 40, 3000, 1.0 }, { 300, 900, 0.4 }, { 0, 3000, 3.0 }, { 3000, 3000, 1.0 } };

    makeBumpyDataSet();
    // Without any peak both sides would be silent, and their agreement would prove little.
    ASSERT_NE (peakBins[0][0], 0);

    for (const auto& settings : table)
    {
        SCOPED_TRACE (::testing::Message()
                      << settings.low << ".." << settings.high << " x" << settings.widthFactor);
        bandLow = settings.low;
        bandHigh = settings.high;
        peakWidthFactor = settings.widthFactor;

        std::srand (11);
        referenceResynthesise();
        // Equal next numbers after equal seeds show that both runs moved the generator equally
        // far.
        const int nextAfterReference = std::rand();

        std::srand (11);
        resynthesise();
        EXPECT_EQ (std::rand(), nextAfterReference);

        // Comparing bytes tells 0.0 from -0.0, which == does not.
        EXPECT_EQ (std::memcmp (loops, referenceLoops, sizeof (loops)), 0);

        int differing = 0;

        // Counts values rather than bits: 0.0 and -0.0 agree here, while a NaN differs even from
        // itself and so fails although its bytes match.
        for (int f = 0; f < fileCount; ++f)
            for (int i = 0; i < loopLength; ++i)
                differing += loops[f][i] == referenceLoops[f][i] ? 0 : 1;

        EXPECT_EQ (differing, 0);
    }
}

TEST_F (Resynthesis, RepeatedRunsKeepGivingTheSameBitsAsTheRules)
{
    makeBumpyDataSet();

    // Work shared out over threads may finish in another order each time, so a single agreeing run
    // would say little.
    for (int run = 0; run < 20; ++run)
    {
        std::srand ((unsigned) run);
        referenceResynthesise();
        std::srand ((unsigned) run);
        resynthesise();
        ASSERT_EQ (std::memcmp (loops, referenceLoops, sizeof (loops)), 0) << "run " << run;
    }
}

TEST_F (Resynthesis, PeakFilterPassesBinsStrictlyCloserThanHalfTheScaledWidth)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> peaks; // bin, width
        double widthFactor;
        std::vector<int> passing;
    };

    // Width 10 at bin 500 reaches 4 bins either way. Width 21 at bin 1010 has a half width of 10.5
    // and reaches 10, hence 1000 to 1020.
    std::vector<int> twoPeaks = binRange (496, 504);
    const auto second = binRange (1000, 1020);
    twoPeaks.insert (twoPeaks.end(), second.begin(), second.end());

    const Case cases[] {
        { "width 10 passes p-4..p+4", { { 500, 10 } }, 1.0, binRange (496, 504) },
        { "width 11 passes p-5..p+5", { { 500, 11 } }, 1.0, binRange (495, 505) },
        { "width 10 scaled by 0.5 passes p-2..p+2", { { 500, 10 } }, 0.5, binRange (498, 502) },
        { "a scaled half width of 0 passes nothing", { { 500, 10 } }, 0.0, {} },
        { "a width of 0 passes nothing", { { 500, 0 } }, 1.0, {} },
        { "any peak of the list passes its bins", { { 500, 10 }, { 1010, 21 } }, 1.0, twoPeaks },
        { "no peak passes nothing", {}, 1.0, {} },
        { "peaks behind a 0 entry are never consulted", { { 0, 100 }, { 500, 10 } }, 1.0, {} },
        { "a width of the whole spectrum passes every bin in the band",
          { { 40, 2 * binCount } },
          1.0,
          binRange (40, binCount - 1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clearPeakRows();
        setPeaks (0, c.peaks);
        fillSpectrum (0, 3.0, -4.0);
        peakWidthFactor = c.widthFactor;

        EXPECT_EQ (binsThatPass (0), c.passing);

        // The magnitude of (3, -4) is 5, so the filter must hand a passing bin's magnitude on
        // unscaled.
        for (const int b : c.passing)
            ASSERT_EQ (filteredMagnitude (0, b), 5.0);
    }
}

TEST_F (Resynthesis, PeakFilterReadsAFullRowToItsEndAndNoFurther)
{
    // Row 0 full of peaks that pass nothing, with a peak behind it (in row 1) that would.
    for (int k = 0; k < peakListLength; ++k)
        peakBins[0][k] = 100 + k;

    // Row 1 follows row 0 directly in memory, so a search that ran past the end of row 0 would
    // find this peak and let bins around 1500 through.
    peakBins[1][0] = 1500;
    peakWidths[1][0] = 100;
    fillSpectrum (0, 1.0, 0.0);

    EXPECT_TRUE (binsThatPass (0).empty());

    // The expected range shows that this entry is bin 199: half of 3 is 1.5, which passes bins 198
    // to 200.
    peakWidths[0][peakListLength - 1] = 3; // the last entry passes its bin and neighbours
    EXPECT_EQ (binsThatPass (0), binRange (198, 200));
}

TEST_F (Resynthesis, BandKeepsBinsFromLowToHighInclusive)
{
    struct Case
    {
        int32_t low, high;
        std::vector<int> passing;
    };

    const Case cases[] {
        { 40, 3000, binRange (40, binCount - 1) }, // the initial limits
        { 700, 700, { 700 } },
        { 0, 0, { 0 } },
        { 100, 99, {} },
        { 0, 3000, binRange (0, binCount - 1) },
    };

    // Half of this width is twice the bin count, more than any bin's distance from bin 1, so the
    // band alone decides. The peak cannot sit at bin 0, as that would end the list.
    setPeaks (0, { { 1, 4 * binCount } });
    fillSpectrum (0, 0.0, 2.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.low << ".." << c.high);
        bandLow = c.low;
        bandHigh = c.high;
        EXPECT_EQ (binsThatPass (0), c.passing);
    }
}

TEST_F (Resynthesis, AFileWithoutPeaksIsSilentButDrawsItsPhasesAll)
{
    // File 3 is quiet, so the loudest sample (the common divisor) never comes from it.
    for (int f = 0; f < fileCount; ++f)
    {
        // Each other file's source magnitude is at least a thousand times that of file 3.
        fillSpectrum (f, f == 3 ? 0.001 : 1.0 + f, 0.0);
        setPeaks (f, { { 200 + 10 * f, 60 }, { 900, 30 } });
    }

    std::srand (5);
    resynthesise();
    std::vector<double> withPeaks (&loops[0][0], &loops[0][0] + fileCount * loopLength);
    const int nextWithPeaks = std::rand();

    // Clearing the first entry is enough: the second peak, at bin 900, is still in the row but
    // lies behind the end mark.
    peakBins[3][0] = 0; // file 3 now has an empty list
    std::srand (5);
    resynthesise();

    EXPECT_EQ (std::rand(), nextWithPeaks);

    double largestOfFile3Before = 0.0;

    for (int f = 0; f < fileCount; ++f)
        for (int i = 0; i < loopLength; ++i)
        {
            const double before = withPeaks[(size_t) (f * loopLength + i)];

            if (f == 3)
            {
                largestOfFile3Before = std::max (largestOfFile3Before, std::fabs (before));
                ASSERT_EQ (loops[f][i], 0.0) << i;
            }
            else
            {
                // Exact equality needs both the same divisor and the same phases. Had file 3
                // skipped its draws, the files after it would have got other phases.
                ASSERT_EQ (loops[f][i], before) << f << ", " << i;
            }
        }

    EXPECT_GT (largestOfFile3Before, 0.0); // it did sound while it had peaks
}

TEST_F (Resynthesis, DrawsFifteenTimesSixTimesTheBinCountNumbersFromTheCLibrarySequence)
{
    // srand (1) is the documented equivalent of never seeding: these are glibc's first numbers.
    std::srand (1);
    // The divisor is glibc's RAND_MAX, so the unit range includes 1. A phase takes a single draw
    // as well: the third number is about 0.7831 of the range, which becomes about 1.779.
    EXPECT_EQ (randomUnit(), 1804289383 / 2147483647.0);
    EXPECT_EQ (randomUnit(), 846930886 / 2147483647.0);
    EXPECT_EQ (randomPhase(), 1681692777 / 2147483647.0 * 6.2831853 - 3.14159265);

    makeBumpyDataSet();
    std::srand (1);
    resynthesise();
    const int next = std::rand();

    std::srand (1);

    for (int i = 0; i < drawsPerRun; ++i)
        std::rand();

    EXPECT_EQ (next, std::rand());
}

TEST (SegmentWindow, RisesAndFallsSoThatOverlappingHalvesSumToOne)
{
    EXPECT_EQ (segmentWindow (0), 0.0);
    EXPECT_EQ (segmentWindow (hopSize), 1.0);
    // The last falling value carries the rounding of its subtraction.
    EXPECT_NEAR (segmentWindow (transformSize - 1), 1.0 / hopSize, 1e-15);
    EXPECT_EQ (segmentWindow (hopSize - 1), (hopSize - 1.0) / hopSize);

    // The rising l / hopSize and the falling 2 - (l + hopSize) / hopSize add up to 1, apart from
    // rounding.
    for (int l = 0; l < hopSize; ++l)
        ASSERT_NEAR (segmentWindow (l) + segmentWindow (l + hopSize), 1.0, 1e-15) << l;
}

TEST_F (Resynthesis, OverlapAddJoinsEachRisingHalfToThePreviousFallingHalfAroundTheLoop)
{
    // Frame (f, s) sample k holds a value that names f, s and k.
    auto frameValue = [] (int f, int s, int k) { return f * 1e7 + s * 1e6 + k; };

    for (int f = 0; f < fileCount; ++f)
        for (int s = 0; s < segmentCount; ++s)
            for (int k = 0; k < transformSize; ++k)
                segmentFrames[f][s][k] = frameValue (f, s, k);

    // The step is called alone, without window or normalisation. The values are whole numbers far
    // below 2^53, so their sums are exact: loop 2 starts with 20,000,000 + 25,000,000 + hopSize,
    // from segments 0 and 5.
    for (int f = 0; f < fileCount; ++f)
        overlapAddFile (f);

    for (int f = 0; f < fileCount; ++f)
        for (int s = 0; s < segmentCount; ++s)
        {
            const int previous = s == 0 ? segmentCount - 1 : s - 1; // segment 0 meets segment 5

            for (int l = 0; l < hopSize; ++l)
                ASSERT_EQ (loops[f][s * hopSize + l],
                           frameValue (f, s, l) + frameValue (f, previous, hopSize + l));
        }
}

TEST_F (Resynthesis, ALoopOfOnePureBinHasNoSeamAtItsEnd)
{
    // One bin of file 0 sounds; its six segments have random phases, so the loop is a chain of
    // cross-fades. A seam would show as a step far larger than any inside the loop.
    sourceSpectra[0][300][0] = 1.0;
    // Half of width 2 is 1, so only bin 300 itself passes. The other files have empty rows, so the
    // normalisation scales this loop's own peak to 1, which the step limit below assumes.
    setPeaks (0, { { 300, 2 } });
    resynthesise();

    const double* loop = loops[0];
    double largestStep = 0.0;

    for (int i = 0; i + 1 < loopLength; ++i)
        largestStep = std::max (largestStep, std::fabs (loop[i + 1] - loop[i]));

    const double wrapStep = std::fabs (loop[0] - loop[loopLength - 1]);
    const double pureToneStep = 2.0 * M_PI * 300 / transformSize; // a unit sine's largest step

    EXPECT_GT (largestStep, 0.0);
    // The fades between segments add a little slope of their own, so the steps are allowed 1% more
    // than a pure tone's.
    EXPECT_LE (largestStep, pureToneStep * 1.01);
    EXPECT_LE (wrapStep, pureToneStep * 1.01);
}

TEST_F (Resynthesis, LoudestSampleOfAllLoopsIsExactlyOneAndTheOthersKeepTheirProportions)
{
    makeBumpyDataSet();

    // Scaled only after the analysis, so file 4 keeps the peaks found at full level.
    for (int b = 0; b < binCount; ++b)
    {
        sourceSpectra[4][b][0] *= 0.25; // file 4 a quarter as loud
        sourceSpectra[4][b][1] *= 0.25;
    }

    resynthesise();
    EXPECT_EQ (largestMagnitudeOfAllLoops(), 1.0);

    double largestOfFile4 = 0.0;

    for (const double sample : loops[4])
        largestOfFile4 = std::max (largestOfFile4, std::fabs (sample));

    EXPECT_GT (largestOfFile4, 0.0);
    // The limit is wider than a quarter because the phases are random and each file's peak depends
    // on how its bins happen to add up.
    EXPECT_LT (largestOfFile4, 0.5);
}

TEST_F (Resynthesis, WhenEverythingIsFilteredOutTheLoopsAreSilentNotNaN)
{
    makeBumpyDataSet();
    resynthesise();
    // The loops hold sound before the cases run, so the zeros found later must have been written
    // by the silent runs.
    ASSERT_EQ (largestMagnitudeOfAllLoops(), 1.0);

    struct Case
    {
        const char* name;
        int32_t low, high;
        double widthFactor;
    };

    const Case cases[] { { "empty band", 2000, 1000, 1.0 }, { "no width", 40, 3000, 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bandLow = c.low;
        bandHigh = c.high;
        peakWidthFactor = c.widthFactor;
        resynthesise();

        for (const auto& loop : loops)
            for (const double sample : loop)
                ASSERT_EQ (sample, 0.0);
    }
}

TEST_F (Resynthesis, AFileWhoseValuesOverflowTheTransformsIsSilencedAndTheOthersSoundAsWithoutIt)
{
    // The reference: file 7 silent from the start (all its bins filtered out by an empty row).
    makeBumpyDataSet();
    peakBins[7][0] = 0;
    std::srand (5);
    resynthesise();
    std::vector<double> expected (&loops[0][0], &loops[0][0] + fileCount * loopLength);

    // Finite values, with the same peaks, that no double can hold once the transforms sum them.
    // Were the loop not silenced it would hold infinities, or be the loudest of all by far: either
    // way the other loops would differ from the reference.
    makeBumpyDataSet();
    // The parts are at most 1.5 in size before this, so they stay within 1.5e308, below the
    // largest double of about 1.8e308. Only sums of them overflow.
    for (int b = 0; b < binCount; ++b)
    {
        sourceSpectra[7][b][0] *= 1.0e308;
        sourceSpectra[7][b][1] *= 1.0e308;
    }

    ASSERT_NE (peakBins[7][0], 0);
    std::srand (5);
    resynthesise();

    for (int f = 0; f < fileCount; ++f)
        for (int i = 0; i < loopLength; ++i)
            ASSERT_EQ (loops[f][i], expected[(size_t) (f * loopLength + i)])
                << "file " << f << " sample " << i;
}

TEST (RandomPhases, DrawnInBulkTheyAreTheNumbersOfSingleDrawsAndTheGeneratorMovesAsFar)
{
    struct Case
    {
        unsigned seed;
        int count, stride;
    };

    // Covers an empty request, a single number, strides that leave gaps, and as many numbers as a
    // whole resynthesis draws.
    const Case cases[] { { 1, 0, 1 }, { 1, 1, 1 }, { 2, 7, 2 }, { 3, binCount, 2 }, { 4, drawsPerRun, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "seed " << c.seed << ", " << c.count << " every " << c.stride);
        // No phase can be -99, as they lie within about -3.14 to 3.14, so an overwritten gap
        // shows.
        std::vector<double> single ((size_t) c.count), bulk ((size_t) (c.count * c.stride), -99.0);

        std::srand (c.seed);
        std::rand(); // not at the start of the sequence

        for (auto& phase : single)
            phase = randomPhase();

        const int nextAfterSingle = std::rand();

        std::srand (c.seed);
        std::rand();
        drawRandomPhases (bulk.data(), c.count, c.stride);
        EXPECT_EQ (std::rand(), nextAfterSingle);

        for (int i = 0; i < c.count; ++i)
        {
            ASSERT_EQ (bulk[(size_t) (i * c.stride)], single[(size_t) i]) << i;

            // The gaps between the phases, and the one after the last, must be left as they were.
            for (int gap = 1; gap < c.stride; ++gap)
                ASSERT_EQ (bulk[(size_t) (i * c.stride + gap)], -99.0);
        }
    }
}

TEST (RandomPhases, FollowAGeneratorThatWasGivenAStateArrayOfAnotherSize)
{
    // The generator keeps working inside this array until setstate() below, so it must stay valid
    // and aligned for 32-bit words. At 32 bytes it is smaller than glibc's default state of 128,
    // and the sequence follows another recurrence.
    alignas (int32_t) static char smallState[32];
    char* const original = initstate (9, smallState, sizeof (smallState));
    std::vector<double> single (1000), bulk (1000);

    for (auto& phase : single)
        phase = randomPhase();

    const int nextAfterSingle = std::rand();
    // The same seed and array start the same sequence again. The returned pointer is ignored, as
    // the state to go back to was saved by the first call.
    initstate (9, smallState, sizeof (smallState));
    drawRandomPhases (bulk.data(), (int) bulk.size(), 1);
    const int nextAfterBulk = std::rand();
    // The next number had to be drawn before this, while the small state was in use. The old state
    // is back before the checks, so later tests get the usual generator even if these fail.
    setstate (original);

    EXPECT_EQ (bulk, single);
    EXPECT_EQ (nextAfterBulk, nextAfterSingle);
}
