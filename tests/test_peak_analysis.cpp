// The peak and trough analysis: the detector's worked examples, the widths, the printout,
// and the two choices made where a row could overflow or a width has no trough to start from.
#include "data/PeakAnalysis.h"
#include "engine/EngineState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace velmora;

namespace
{
// The tests put hand-made magnitudes into the global source spectra, run the peak analysis with
// its printout captured, and compare the global peak, trough and width tables with bins worked out
// by hand. Those tables outlive a test, so the fixture allocates the transforms before each test,
// then releases them and zeroes the rows afterwards. A spectrum has to be set before the analysis
// runs, and the tables are read only after it. Tests that fill one file count on the others being
// silent after allocation.
struct PeakAnalysis : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (tryAllocateTransforms()); }

    void TearDown() override
    {
        releaseTransforms();

        for (int f = 0; f < fileCount; ++f)
            for (int k = 0; k < peakListLength; ++k)
                peakBins[f][k] = troughBins[f][k] = peakWidths[f][k] = 0;
    }
};

using Magnitudes = std::vector<double>;

Magnitudes silence()
{
    return Magnitudes (binCount, 0.0);
}

// Puts each magnitude in the real part and 0 in the imaginary part, so the bin's magnitude is the
// given value itself. Every bin is overwritten, so nothing of an earlier spectrum stays; the
// vector must hold at least binCount entries.
void setSpectrum (int file, const Magnitudes& magnitudes)
{
    for (int b = 0; b < binCount; ++b)
    {
        sourceSpectra[file][b][0] = magnitudes[(size_t) b];
        sourceSpectra[file][b][1] = 0.0;
    }
}

// Capturing keeps the analysis printout out of the test log. GoogleTest allows one stdout capture
// at a time, so this must not be called while another is open. Callers that only check the tables
// drop the returned text.
std::string analyseAndCaptureOutput()
{
    ::testing::internal::CaptureStdout();
    analysePeaks();
    return ::testing::internal::GetCapturedStdout();
}

// Reads a row as a list ended by 0, or by the row's end when it is full. Entries behind a 0 are
// not seen, so tests that care about leftovers also call restOfRowIsZero.
std::vector<int> rowUpToFirstZero (const int32_t* row)
{
    std::vector<int> entries;

    for (int k = 0; k < peakListLength && row[k] != 0; ++k)
        entries.push_back (row[k]);

    return entries;
}

// Copies exactly count entries without stopping at a 0, so a missing entry shows up as a 0 in the
// comparison. The count must not exceed peakListLength.
std::vector<int> firstEntries (const int32_t* row, int count)
{
    return std::vector<int> (row, row + count);
}

bool restOfRowIsZero (const int32_t* row, int from)
{
    for (int k = from; k < peakListLength; ++k)
        if (row[k] != 0)
            return false;

    return true;
}

// The second spike is lower than the first and still counts, because the search for a maximum
// begins afresh after each trough.
Magnitudes threeSpikes()
{
    auto m = silence();
    m[100] = 1.0;
    m[200] = 0.5;
    m[300] = 0.8;
    return m;
}

struct DetectorCase
{
    const char* name;
    // A function rather than a finished spectrum, so each one is built only when its case runs.
    std::function<Magnitudes()> magnitudes;
    // There is one width per peak, in the same order. Troughs may be fewer, since a trough is
    // stored only once the spectrum rises again after it.
    std::vector<int> peaks, troughs, widths;
};

// In the first case peak 0 gets the distance from its own trough to the next, 201 - 101 = 100.
// Where no next trough is stored, the width runs from the previous peak's trough to binCount:
// binCount - 101 for peak 1, binCount - 201 for peak 2.
const std::vector<DetectorCase> detectorCases {
    { "three spikes", threeSpikes, { 100, 200, 300 }, { 101, 201 }, { 100, binCount - 101, binCount - 201 } },
    { "three spikes and a plateau at 0.3",
      []
      {
          auto m = threeSpikes();
          // The rise at bin 400 confirms the trough at 301, so peak 1 now measures 301 - 201 =
          // 100. The plateau never falls again, so it gives no fourth peak.
          for (int b = 400; b < binCount; ++b)
              m[(size_t) b] = 0.3;
          return m;
      },
      { 100, 200, 300 },
      { 101, 201, 301 },
      { 100, 100, binCount - 201 } },
    { "only rising",
      []
      {
          auto m = silence();
          // A maximum becomes a peak only after a fall, and this spectrum never falls.
          for (int b = 0; b < binCount; ++b)
              m[(size_t) b] = b;
          return m;
      },
      {},
      {},
      {} },
    { "a fall to 0.995 of the maximum is not a peak",
      []
      {
          Magnitudes m (binCount, 0.995);
          m[50] = 1.0;
          return m;
      },
      {},
      {},
      {} },
    { "a fall to 0.994 of the maximum is a peak",
      []
      {
          Magnitudes m (binCount, 0.994);
          m[50] = 1.0;
          return m;
      },
      { 50 },
      {},
      { binCount } },
    { "a maximum below bin 21 is taken at bin 21, the trough search starts there",
      []
      {
          auto m = silence();
          m[5] = 1.0; // bins 6..30 stay 0
          // The rise to 0.5 confirms the trough. Bins 21 to 30 are all 0 and the lowest of equals
          // wins, giving 21. The fall to 0.2 at bin 41 then confirms the peak at 31.
          for (int b = 31; b <= 40; ++b)
              m[(size_t) b] = 0.5;
          for (int b = 41; b < binCount; ++b)
              m[(size_t) b] = 0.2;
          return m;
      },
      { 5, 31 },
      { 21 },
      { binCount, binCount - 21 } },
    { "equal maxima give the lower bin",
      []
      {
          auto m = silence();
          m[100] = m[101] = 1.0;
          return m;
      },
      { 100 },
      {},
      { binCount } },
    { "a first peak with one trough measures from bin 0",
      []
      {
          auto m = silence();
          m[100] = 1.0;
          for (int b = 200; b < binCount; ++b)
              m[(size_t) b] = 0.5;
          return m;
      },
      { 100 },
      { 101 },
      { binCount } },
};
} // namespace

TEST_F (PeakAnalysis, DetectorFindsTheWorkedExamples)
{
    // The cases share file 0 with no clearing between them, so the zero checks below also catch
    // entries left by the case before.
    for (const auto& c : detectorCases)
    {
        SCOPED_TRACE (c.name);
        setSpectrum (0, c.magnitudes());
        analyseAndCaptureOutput();

        const auto peakCount = (int) c.peaks.size();
        EXPECT_EQ (firstEntries (peakBins[0], peakCount), c.peaks);
        EXPECT_EQ (firstEntries (peakWidths[0], peakCount), c.widths);
        EXPECT_EQ (firstEntries (troughBins[0], (int) c.troughs.size()), c.troughs);
        EXPECT_TRUE (restOfRowIsZero (peakBins[0], peakCount));
        EXPECT_TRUE (restOfRowIsZero (peakWidths[0], peakCount));
        EXPECT_TRUE (restOfRowIsZero (troughBins[0], (int) c.troughs.size()));
    }
}

TEST_F (PeakAnalysis, MagnitudesUseBothPartsAndEveryFileIsAnalysedOnItsOwnScale)
{
    // File 3 is the three-spike example a thousand times louder, given as 0.6 + 0.8i multiples.
    const auto m = threeSpikes();

    for (int b = 0; b < binCount; ++b)
    {
        sourceSpectra[3][b][0] = 600.0 * m[(size_t) b];
        sourceSpectra[3][b][1] = 800.0 * m[(size_t) b];
    }

    setSpectrum (0, threeSpikes());
    analyseAndCaptureOutput();

    // The fall is judged relative to the maximum, so magnitudes 1000, 500 and 800 give the same
    // bins as 1, 0.5 and 0.8.
    for (int f : { 0, 3 })
    {
        EXPECT_EQ (rowUpToFirstZero (peakBins[f]), (std::vector<int> { 100, 200, 300 }));
        EXPECT_EQ (rowUpToFirstZero (troughBins[f]), (std::vector<int> { 101, 201 }));
    }
}

TEST_F (PeakAnalysis, PrintsPeaksThenTroughsThenTwoEmptyLinesPerFile)
{
    setSpectrum (0, threeSpikes());
    const auto output = analyseAndCaptureOutput();

    // The widths are written out for a binCount of 2999: 2999 - 101 = 2898 and 2999 - 201 = 2798.
    // A change of binCount needs new numbers here.
    std::string expected = "file 0 peak number 0 is 100, bw = 100\n"
                           "file 0 peak number 1 is 200, bw = 2898\n"
                           "file 0 peak number 2 is 300, bw = 2798\n"
                           "file 0 min number 0 is 101\n"
                           "file 0 min number 1 is 201\n"
                           "\n\n";

    for (int f = 1; f < fileCount; ++f)
        expected += "\n\n"; // silent files print only the separator

    EXPECT_EQ (output, expected);
}

TEST_F (PeakAnalysis, AnAllZeroSpectrumFindsNothingAndPrintsOnlyTheSeparator)
{
    // Rows filled by an earlier analysis must be cleared even though nothing is found now.
    setSpectrum (0, threeSpikes());
    analyseAndCaptureOutput();
    setSpectrum (0, silence());

    std::string expected;

    for (int f = 0; f < fileCount; ++f)
        expected += "\n\n";

    // The second analysis runs inside this expectation, so the row checks below must stay after
    // it.
    EXPECT_EQ (analyseAndCaptureOutput(), expected);

    for (int f = 0; f < fileCount; ++f)
    {
        EXPECT_TRUE (restOfRowIsZero (peakBins[f], 0));
        EXPECT_TRUE (restOfRowIsZero (troughBins[f], 0));
        EXPECT_TRUE (restOfRowIsZero (peakWidths[f], 0));
    }
}

TEST_F (PeakAnalysis, ASecondAnalysisWithFewerPeaksLeavesNothingOfTheFirst)
{
    auto many = threeSpikes();

    for (int b = 400; b < binCount; ++b)
        many[(size_t) b] = 0.3;

    setSpectrum (7, many);
    analyseAndCaptureOutput();
    // Makes sure the first analysis really left three troughs; without them the checks for
    // leftovers would prove nothing.
    ASSERT_EQ (rowUpToFirstZero (troughBins[7]).size(), 3u);

    auto one = silence();
    one[500] = 1.0;
    setSpectrum (7, one);
    analyseAndCaptureOutput();

    EXPECT_EQ (rowUpToFirstZero (peakBins[7]), std::vector<int> { 500 });
    EXPECT_EQ (rowUpToFirstZero (peakWidths[7]), std::vector<int> { binCount });
    EXPECT_TRUE (restOfRowIsZero (peakBins[7], 1));
    EXPECT_TRUE (restOfRowIsZero (peakWidths[7], 1));
    // A lone spike has no rise after it, so no trough is stored and the row must be zero from its
    // first entry.
    EXPECT_TRUE (restOfRowIsZero (troughBins[7], 0));
}

TEST_F (PeakAnalysis, APeakAtBinZeroStoresZeroAndSoEndsTheList)
{
    auto m = silence();
    m[0] = 1.0;
    m[100] = 0.5;
    setSpectrum (0, m);
    const auto output = analyseAndCaptureOutput();

    EXPECT_EQ (peakBins[0][0], 0);
    EXPECT_EQ (peakBins[0][1], 100); // stored, but behind the 0 that ends the list
    EXPECT_TRUE (rowUpToFirstZero (peakBins[0]).empty());
    const auto firstLine = "file 0 peak number 0 is 0, bw = " + std::to_string (binCount) + "\n";
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the line.
    EXPECT_EQ (output.rfind (firstLine, 0), 0u);
}

TEST_F (PeakAnalysis, MoreThanAHundredPeaksKeepsTheFirstHundredOfEachAndStaysInItsRows)
{
    // 150 spikes 19 bins apart: 150 peaks and 149 troughs are found. The comb goes into the
    // first and the last file; the first file's neighbour holds a spectrum of its own, which
    // must come out exactly as if alone. (The last row borders the end of the table, where the
    // address sanitizer build watches.)
    constexpr int spikeCount = 150, firstSpike = 30, spacing = 19;
    auto comb = silence();

    for (int j = 0; j < spikeCount; ++j)
        comb[(size_t) (firstSpike + spacing * j)] = 1.0;

    setSpectrum (0, comb);
    setSpectrum (1, threeSpikes());
    setSpectrum (fileCount - 1, comb);
    const auto output = analyseAndCaptureOutput();

    for (int f : { 0, fileCount - 1 })
    {
        SCOPED_TRACE (f);

        for (int p = 0; p < peakListLength; ++p)
        {
            ASSERT_EQ (peakBins[f][p], firstSpike + spacing * p);
            ASSERT_EQ (troughBins[f][p], firstSpike + spacing * p + 1);
        }

        // Widths only over the stored troughs: the last stored peak has no stored next trough.
        for (int p = 0; p + 1 < peakListLength; ++p)
            ASSERT_EQ (peakWidths[f][p], spacing);

        // With 100 entries per row, this is 2999 - (30 + 19 * 98 + 1) = 2999 - 1893 = 1106.
        EXPECT_EQ (peakWidths[f][peakListLength - 1], binCount - troughBins[f][peakListLength - 2]);

        // The space after the number keeps a file from matching another whose number merely starts
        // with the same digits.
        const auto prefix = "file " + std::to_string (f) + " ";
        int peakLines = 0, minLines = 0;

        // The conditional picks the counter to increment: lines with "peak" after the prefix go to
        // one, all others to the other.
        for (size_t at = output.find (prefix); at != std::string::npos; at = output.find (prefix, at + 1))
            (output.compare (at + prefix.size(), 4, "peak") == 0 ? peakLines : minLines)++;

        EXPECT_EQ (peakLines, peakListLength);
        EXPECT_EQ (minLines, peakListLength);
    }

    EXPECT_EQ (rowUpToFirstZero (peakBins[1]), (std::vector<int> { 100, 200, 300 }));
    EXPECT_EQ (rowUpToFirstZero (troughBins[1]), (std::vector<int> { 101, 201 }));
    EXPECT_EQ (rowUpToFirstZero (peakWidths[1]), (std::vector<int> { 100, 2898, 2798 }));
    EXPECT_TRUE (restOfRowIsZero (troughBins[1], 2));
}
