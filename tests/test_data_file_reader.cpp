// The data-file reader: how a file's text becomes bins and phases, what it does with files that are
// missing, odd or huge, and the fifteen real example files.
#include "DataFileRules.h"
#include "DataTestSupport.h"
#include "data/DataFileReader.h"
#include "data/DataSetFiles.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::datatest;

namespace
{
struct Stored
{
    int bin;
    double value;
    int line; // whose phase the bin carries
};

// The stores stand in the order of their lines and may name a bin twice. linesTaken can exceed
// their number, because a line with an index out of range or a value that is not finite is still
// taken.
struct TextCase
{
    const char* name;
    std::string text;
    std::vector<Stored> stored;
    int linesTaken;
};

// Splits each unit into bytes by shifting, so the result does not depend on the byte order of the
// machine that runs the test. The byte order mark always comes first. The digit 4 becomes 00 34 in
// big-endian text and 34 00 in little-endian text.
std::string utf16 (const std::u16string& units, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";

    for (char16_t u : units)
    {
        const char high = (char) (u >> 8), low = (char) (u & 0xff);
        // The braces build a string of exactly two chars, so the zero byte of an ASCII unit is
        // kept. Going through a C string would cut the text there.
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    }

    return bytes;
}

const std::vector<TextCase>& textCases()
{
    // Texts holding a NUL are built with an explicit length, since construction from a plain
    // literal stops at the first NUL. Some literals are split in two so that an escape ends where
    // it should: "\0" followed by 75 in one literal would be the single octal escape \075, and
    // "\xbf" followed by 4 would run on into a longer hex escape.
    static const std::vector<TextCase> cases {
        { "singleSpaceLines", "3 2.5\n5 -1.25\n", { { 3, 2.5, 0 }, { 5, -1.25, 1 } }, 2 },
        { "tabs", "3\t2.5\n\t5\t\t-1.25\t\n", { { 3, 2.5, 0 }, { 5, -1.25, 1 } }, 2 },
        { "runsOfSpacesAndIndentation",
          "   3     2.5   \n  5 \t -1.25\n",
          { { 3, 2.5, 0 }, { 5, -1.25, 1 } },
          2 },
        { "crLf", "3 2.5\r\n5 -1.25\r\n", { { 3, 2.5, 0 }, { 5, -1.25, 1 } }, 2 },
        { "crLfAfterLoneIndex", "17\r\n4 1\r\n", { { 17, 0.0, 0 }, { 4, 1.0, 1 } }, 2 },
        { "loneCarriageReturnIsNoSpaceBeforeTheNextLine", "\r\n5 1\n", { { 0, 0.0, 0 }, { 5, 1.0, 1 } }, 2 },
        { "thirdFieldsIgnored", "3 2.5 99 x\n5 -1.25\t7\n", { { 3, 2.5, 0 }, { 5, -1.25, 1 } }, 2 },
        { "loneIndexStoresZero", "17\n", { { 17, 0.0, 0 } }, 1 },
        { "emptyLineStoresZeroInBinZero", "4 8\n\n", { { 4, 8.0, 0 }, { 0, 0.0, 1 } }, 2 },
        { "blankLineStoresZeroInBinZero", " \t \n", { { 0, 0.0, 0 } }, 1 },
        { "outOfRangeIndicesStoreNothingButTakeALine", "-1 4\n3000 4\n2998 1\n", { { 2998, 1.0, 2 } }, 3 },
        { "nonFiniteValuesStoreNothingButTakeALine",
          "3 nan\n5 inf\n7 1e400\n9 -Infinity\n4 2\n11 -1e400\n",
          { { 4, 2.0, 4 } },
          6 },
        { "lastLineWithoutLf", "3 2.5\n8 4", { { 3, 2.5, 0 }, { 8, 4.0, 1 } }, 2 },
        { "garbageReadsAsZero",
          "abc def\n12abc 3.5xyz\nx 5\n",
          { { 0, 0.0, 0 }, { 12, 3.5, 1 }, { 0, 5.0, 2 } },
          3 },
        { "signsAndOtherSpace", "+7 +2\n\v9 \f-3e1\n", { { 7, 2.0, 0 }, { 9, -30.0, 1 } }, 2 },
        { "hexIsNoNumber", "0x10 2\n", { { 0, 2.0, 0 } }, 1 },
        { "longLeadingZeros",
          std::string (10000, '0') + "5 " + std::string (10000, '0') + "2.5\n",
          { { 5, 2.5, 0 } },
          1 },
        { "utf8ByteOrderMarkSkipped",
          "\xef\xbb\xbf"
          "4 1.5\n",
          { { 4, 1.5, 0 } },
          1 },
        { "byteOrderMarkOnlyAtTheStart",
          "4 1.5\n\xef\xbb\xbf"
          "5 2\n",
          { { 4, 1.5, 0 }, { 0, 2.0, 1 } },
          2 },
        { "nulEndsTheText",
          std::string ("4 1.5\n5 2.\0"
                       "75\n6 3\n",
                       17),
          { { 4, 1.5, 0 }, { 5, 2.0, 1 } },
          2 },
        { "nulAtTheStart",
          std::string ("\0"
                       "4 1.5\n",
                       7),
          {},
          0 },
        { "nonAsciiNeverSeparatesNorCounts",
          "4 1.5\xc3\xa9\n9\xff 2\n\xc2\xa0"
          "7 1\n",
          { { 4, 1.5, 0 }, { 9, 2.0, 1 }, { 0, 1.0, 2 } },
          3 },
        { "utf16LittleEndian", utf16 (u"4 1.5\n5 2\u00e97\n", false), { { 4, 1.5, 0 }, { 5, 2.0, 1 } }, 2 },
        { "utf16BigEndianEndsAtZeroUnit",
          utf16 (std::u16string (u"4 1.5\n\0"
                                 u"5 2\n",
                                 11),
                 true),
          { { 4, 1.5, 0 } },
          1 },
        { "utf16OddLastByteIgnored", utf16 (u"4 1.5", false) + "7", { { 4, 1.5, 0 } }, 1 },
        // Longer than the reader's first read, so that its zero bytes must not end the reading.
        { "utf16BeyondTheFirstRead",
          utf16 (u"4 1.5" + std::u16string (70000, u' ') + u"\n5 2\n", true),
          { { 4, 1.5, 0 }, { 5, 2.0, 1 } },
          2 },
        { "nulBeyondTheFirstRead",
          "4 1.5" + std::string (70000, ' ') + "\n5 2\n" + std::string (1, '\0') + "6 3\n",
          { { 4, 1.5, 0 }, { 5, 2.0, 1 } },
          2 },
        { "emptyText", "", {}, 0 },
    };

    return cases;
}

// Checks both halves of a case: bins that no line names must still hold the old values, and named
// bins must hold value times cosine and sine of their line's phase. The assertions in here leave
// only this function, so the calling loop goes on to its next case.
void expectCase (const TextCase& c, const Spectrum& s, const std::vector<double>& phases)
{
    std::vector<bool> touched (binCount, false);

    for (auto& st : c.stored)
        touched[(size_t) st.bin] = true;

    for (int b = 0; b < binCount; ++b)
    {
        if (touched[(size_t) b])
            continue;

        // A fatal check, so that a reader which overwrites everything gives one message for a case
        // rather than one for each bin.
        ASSERT_EQ (s.bins[b][0], oldReal) << "bin " << b;
        ASSERT_EQ (s.bins[b][1], oldImaginary) << "bin " << b;
    }

    // A later line for the same bin wins, so check each bin against its last line.
    for (size_t k = 0; k < c.stored.size(); ++k)
    {
        const auto& st = c.stored[k];
        bool lastForBin = true;

        for (size_t j = k + 1; j < c.stored.size(); ++j)
            lastForBin = lastForBin && c.stored[j].bin != st.bin;

        if (! lastForBin)
            continue;

        const double phase = phases[(size_t) st.line];
        // The comparison is exact, so the reader has to form the product in the same way, without
        // a detour that rounds differently. Since 0.0 and -0.0 compare equal, a stored zero passes
        // whatever the sign of the cosine.
        EXPECT_EQ (s.bins[st.bin][0], st.value * std::cos (phase)) << "bin " << st.bin;
        EXPECT_EQ (s.bins[st.bin][1], st.value * std::sin (phase)) << "bin " << st.bin;
    }
}

// Writes text to a file of its own and reads it the way a load does, from srand (1).
LineTally readThroughAFile (const TempFolder& folder, const std::string& text, Spectrum& s)
{
    const std::string path = folder.write ("text.dat", text);
    LineTally tally;
    // The phases come from rand(), so each read starts from the same seed. That makes line k carry
    // phases[k], and lets the caller count the draws afterwards, provided nothing else draws or
    // reseeds in between.
    std::srand (1);
    // This has to be the non-fatal form: gtest's fatal assertions return without a value and do
    // not compile in a function that returns one.
    EXPECT_EQ (readSpectrumFile (path, s.bins.get(), &tally), ReadResult::read);
    return tally;
}

} // namespace

// Draws and tally are checked apart from the bins because a line that stores nothing must still
// draw its phase. If it did not, the lines after it would all move to an earlier phase, and so
// would the files read after this one.
TEST (DataFile, EachTextStoresItsBinsAtItsLinesPhasesAndDrawsOnePhasePerLine)
{
    const auto phases = phasesAfterSeedOne (8);
    TempFolder folder;

    for (const auto& c : textCases())
    {
        SCOPED_TRACE (c.name);
        // A fresh spectrum for each case, so that a bin stored by the case before cannot be taken
        // for one that this text wrote.
        Spectrum s;
        const LineTally tally = readThroughAFile (folder, c.text, s);
        EXPECT_EQ (drawsSinceSeedOne(), c.linesTaken);
        EXPECT_EQ (tally.linesTaken, c.linesTaken);
        expectCase (c, s, phases);
    }
}

TEST (DataFile, TallyCountsTheLinesThatStoredAndTheFirstValueThatIsNotFinite)
{
    const struct
    {
        const char* name;
        std::string text;
        LineTally expected;
    } cases[] {
        { "clean", "3 2\n4 1\n", { 2, 2, 0, 0 } },
        { "junkLineStillStoresZeroInBinZero", "x\n", { 1, 1, 0, 0 } },
        { "onlyOutOfRange", "-1 2\n3000 1\n", { 2, 0, 0, 0 } },
        { "nonFiniteAmongClean", "1 2\n5 nan\n6 inf\n7 3\n8 -1e999\n", { 5, 2, 3, 2 } },
        { "outOfRangeNaNCountsAsOutOfRange", "4000 nan\n2 nan\n", { 2, 0, 1, 2 } },
        { "nothingBeforeANul",
          std::string ("\0"
                       "1 2\n",
                       5),
          { 0, 0, 0, 0 } },
        { "empty", "", { 0, 0, 0, 0 } },
    };

    TempFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Spectrum s;
        // The index is judged before the value: of "4000 nan" and "2 nan" only the second counts
        // as not finite, so the first such line is 2 and not 1.
        const LineTally t = readThroughAFile (folder, c.text, s);
        EXPECT_EQ (t.linesTaken, c.expected.linesTaken);
        EXPECT_EQ (t.binsStored, c.expected.binsStored);
        EXPECT_EQ (t.nonFiniteValues, c.expected.nonFiniteValues);
        EXPECT_EQ (t.firstNonFiniteLine, c.expected.firstNonFiniteLine);
    }
}

// JUCE gathers an exponent's digits in an int. Past its range the number is whatever the
// wrapped-around exponent gives, as it always was; the library is built so that the wrap is
// defined behaviour rather than a sanitizer finding, and these reads show it kept its result.
TEST (DataFile, AbsurdExponentsReadAsTheirWrappedAroundExponentSays)
{
    // The wrap is modulo 2^32. 99999999999 less 23 times 4294967296 leaves 1215752191, and
    // 4294967297 leaves 1, so that 1e4294967297 reads as 10. A minus sign is applied after the
    // wrap: 2147483649 becomes -2147483647, whose negation is a huge positive exponent. Where
    // stored is false, value is not used.
    const struct
    {
        const char* field;
        bool stored;
        double value;
    } cases[] {
        { "1e99999999999", false, 0.0 },  // wraps to 1215752191: infinite
        { "1e4294967297", true, 10.0 },   // wraps to 1
        { "1e-4294967297", true, 0.1 },   // wraps to -1
        { "1e2147483648", true, 0.0 },    // wraps to the lowest int: below the smallest double
        { "-1e-2147483648", true, -0.0 }, // the lowest int, negated, is itself
        { "1e-2147483649", false, 0.0 },  // wraps to -2147483647, negated: infinite
        { "1e400", false, 0.0 },          { "1e-400", true, 0.0 },
    };

    const auto phases = phasesAfterSeedOne (1);
    TempFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);
        Spectrum s;
        const LineTally t = readThroughAFile (folder, std::string ("3 ") + c.field + "\n", s);
        EXPECT_EQ (t.binsStored, c.stored ? 1 : 0);
        EXPECT_EQ (t.nonFiniteValues, c.stored ? 0 : 1);

        if (c.stored)
        {
            EXPECT_EQ (s.bins[3][0], c.value * std::cos (phases[0]));
            // Equality alone cannot tell -0.0 from 0.0, so this is the check that sees the minus
            // of "-1e-2147483648" survive. The expected sign is taken from the product, because a
            // negative cosine flips it.
            EXPECT_EQ (std::signbit (s.bins[3][0]), std::signbit (c.value * std::cos (phases[0])));
            EXPECT_EQ (s.bins[3][1], c.value * std::sin (phases[0]));
        }
        else
        {
            EXPECT_EQ (s.bins[3][0], oldReal);
        }
    }
}

// Line b stores b + 1 in bin b, so even bin 0 gets a value other than zero and no two bins share
// one. The two extra lines aim at bins already filled: were the first of them read, bin 5 would
// hold 99 at another phase instead of 6 at phase 5, and the draw count would exceed binCount.
TEST (DataFile, TakesAtMostOneLinePerBinAndNeverLooksAtTheNext)
{
    std::string text;

    for (int b = 0; b < binCount; ++b)
        text += std::to_string (b) + " " + std::to_string (b + 1) + "\n";

    text += "5 99\n6 99\n";

    const auto phases = phasesAfterSeedOne (binCount);
    TempFolder folder;
    Spectrum s;
    EXPECT_EQ (readThroughAFile (folder, text, s).linesTaken, binCount);
    EXPECT_EQ (drawsSinceSeedOne(), binCount);

    for (int b = 0; b < binCount; ++b)
    {
        ASSERT_EQ (s.bins[b][0], (b + 1) * std::cos (phases[(size_t) b]));
        ASSERT_EQ (s.bins[b][1], (b + 1) * std::sin (phases[(size_t) b]));
    }
}

// Both reads go into the same spectrum. The helper reseeds, so bin 2 has the second phase after
// the first read and the first phase after the reload.
TEST (DataFile, AReloadWithFewerBinsKeepsTheOthers)
{
    TempFolder folder;
    Spectrum s;
    readThroughAFile (folder, "1 10\n2 20\n3 30\n", s);
    const double bin1Real = s.bins[1][0], bin3Imaginary = s.bins[3][1];

    readThroughAFile (folder, "2 -5\n", s);

    EXPECT_EQ (s.bins[1][0], bin1Real);
    EXPECT_EQ (s.bins[3][1], bin3Imaginary);
    // The magnitude is compared, which does not depend on the phase and is 5 for a value of -5.
    // The tolerance allows for the rounding in cosine, sine and hypot.
    EXPECT_NEAR (std::hypot (s.bins[2][0], s.bins[2][1]), 5.0, 1e-12);
    EXPECT_EQ (s.bins[4][0], oldReal);
}

// Each text is read twice from the same seed, once through a file by the reader and once in memory
// by datarules::readByTheRules. The two must agree in the number of draws and in the spectrum, so
// a change to the reading rules has to be made in both places.
TEST (DataFile, RandomTextsReadLikeTheRulesWrittenOutStepByStep)
{
    // Two real files (the step-by-step reading takes time growing with the square of a text's
    // length, so not all fifteen), then random texts.
    std::vector<std::string> texts { readWholeFile (examplePath (dataFileSuffixes[0])),
                                     readWholeFile (examplePath (dataFileSuffixes[fileCount - 1])) };

    // From the characters that mean something, plus byte order marks, NULs and non-ASCII.
    static const std::vector<std::string> pieces { "0",
                                                   "1",
                                                   "7",
                                                   "29",
                                                   "2998",
                                                   "3000",
                                                   "-1",
                                                   " ",
                                                   "  ",
                                                   "\t",
                                                   "\n",
                                                   "\n",
                                                   "\r",
                                                   "\v",
                                                   ".",
                                                   "e",
                                                   "E",
                                                   "-",
                                                   "+",
                                                   "nan",
                                                   "inf",
                                                   "x",
                                                   "1.5e2",
                                                   std::string (1, '\0'),
                                                   "\xc3\xa9",
                                                   "\xce\xa9",
                                                   "\xd9\xa3",
                                                   "\xc2\xa0",
                                                   "\xe2\x80\x83",
                                                   "\xff",
                                                   "\x81",
                                                   "\xef\xbb\xbf",
                                                   "\xfe\xff",
                                                   "\xff\xfe",
                                                   std::string (40, '0') };
    // The seed is fixed, so a failing text number names the same text on the next run with the
    // same standard library. Adding, removing or reordering draws changes the texts that follow.
    std::mt19937 random (99);
    // Both ends of the distribution are included, hence the minus one. The newline stands twice
    // among the pieces, which doubles its chance and gives more lines per text.
    std::uniform_int_distribution<size_t> pick (0, pieces.size() - 1), length (0, 80);
    std::uniform_int_distribution<int> unit (0, 0x3f);

    for (int i = 0; i < 1200; ++i)
    {
        std::string text = i % 5 == 0 ? "\xef\xbb\xbf" : "";
        // A length of 0 is possible and gives an empty text or a lone byte order mark. Every
        // hundredth text is up to 80 * 40 = 3200 pieces long, and since 100 is a multiple of 5
        // these long ones all start with the UTF-8 mark.
        const size_t n = length (random) * (i % 100 == 0 ? 40 : 1);

        for (size_t k = 0; k < n; ++k)
            text += pieces[pick (random)];

        texts.push_back (text);
    }

    // UTF-16 texts, either byte order, with non-ASCII units and lone surrogates among the ASCII ones.
    static const char16_t wide[] { 0x00e9, 0x0663, 0x00a0, 0x2003, 0xd800, 0x0130, 0x2028 };
    static const std::string narrow = " \t\n\r.e-+0123456789 \n\n0123456789x";

    for (int i = 0; i < 300; ++i)
    {
        std::u16string units;
        const size_t n = length (random);

        for (size_t k = 0; k < n; ++k)
        {
            // r runs from 0 to 63. The values 0 to 6 pick one of the seven wide units, so the 7
            // has to match the length of that array. The rest wrap around the 32 narrow
            // characters: 40 gives index 8, the digit 0.
            const int r = unit (random);
            units += r < 7 ? wide[r] : (char16_t) narrow[(size_t) r % narrow.size()];
        }

        texts.push_back (utf16 (units, i % 2 == 0) + (i % 7 == 0 ? "5" : "")); // sometimes an odd last byte
    }

    TempFolder folder;

    for (size_t t = 0; t < texts.size(); ++t)
    {
        Spectrum read, ruled;
        const LineTally tally = readThroughAFile (folder, texts[t], read);
        // The draws must be counted before the next srand, which starts the sequence afresh for
        // the second reading.
        const int draws = drawsSinceSeedOne();

        std::srand (1);
        datarules::readByTheRules (texts[t], ruled.bins.get());

        ASSERT_EQ (drawsSinceSeedOne(), draws) << "text " << t;
        ASSERT_EQ (tally.linesTaken, draws) << "text " << t;
        ASSERT_TRUE (read.sameBits (ruled)) << "text " << t;
    }
}

// A file that cannot be read must cost no random numbers, or the phases of the files loaded after
// it would depend on the failure.
TEST (DataFile, MissingFoldersFifosAndDevicesLeaveTheSpectrumAndTheGeneratorAlone)
{
    TempFolder folder;
    ASSERT_EQ (mkfifo (folder.file ("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory (folder.file ("conf1_min.dat"));
    // Used as if it were a folder in one of the cases below. The system reports that with a
    // different error (ENOTDIR) from a name that does not exist (ENOENT), yet both have to come
    // out as missing.
    const std::string regular = folder.write ("plain", "3 1\n");

    const struct
    {
        std::string path;
        ReadResult expected;
    } cases[] {
        { folder.file ("nothing-here.dat"), ReadResult::missing },
        { folder.file ("no-folder/conf1_min.dat"), ReadResult::missing },
        { regular + "/conf1_min.dat", ReadResult::missing },
        { "", ReadResult::missing },
        { folder.file ("conf1_min.dat"), ReadResult::notAFile },
        { folder.file ("fifo"), ReadResult::notAFile }, // no writer: must not wait for one
        { "/dev/zero", ReadResult::notAFile },
        { "/dev/null", ReadResult::notAFile },
        { "/proc/self/mem", ReadResult::unreadable }, // a regular file whose first read fails
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // The second spectrum is never handed to the reader and serves as the picture of an
        // unchanged one.
        Spectrum s, untouched;
        std::srand (1);
        EXPECT_EQ (readSpectrumFile (c.path, s.bins.get()), c.expected);
        EXPECT_EQ (drawsSinceSeedOne(), 0);
        EXPECT_TRUE (s.sameBits (untouched));
    }

    // These words end up inside the messages for the user, in parentheses on standard error and
    // after the file name in the window's line, so changing them also breaks the tests of those
    // texts.
    EXPECT_STREQ (describe (ReadResult::missing), "missing");
    EXPECT_STREQ (describe (ReadResult::notAFile), "not a regular file");
    EXPECT_STREQ (describe (ReadResult::unreadable), "unreadable");
}

TEST (DataFile, HugeFilesAreReadOnlyAsFarAsTheyCanMatter)
{
    TempFolder folder;
    // The cast comes before the shift because 2 << 30 is 2147483648, one more than a 32-bit int
    // can hold.
    constexpr off_t twoGiB = off_t (2) << 30;

    std::string fullLines;
    // The loop runs one step past the last bin on purpose. The extra line names bin 5 again, so
    // reading it would give that bin a later phase and add a draw.
    for (int b = 0; b <= binCount; ++b)
        fullLines += std::to_string (b == binCount ? 5 : b) + " 1\n";

    const struct
    {
        const char* name;
        std::string head;
        // The size the file is stretched to, where 0 leaves it as written.
        off_t size;
        std::vector<Stored> stored;
        int lines;
    } cases[] {
        // Holes read as NUL bytes, which end the text: the last line is the one cut by the hole.
        { "lineThenHoles", "5 1.5\n7 2", twoGiB, { { 5, 1.5, 0 }, { 7, 2.0, 1 } }, 2 },
        { "allLinesThenHoles", fullLines, twoGiB, { { 5, 1.0, 5 }, { 2998, 1.0, 2998 } }, binCount },
        // A line longer than the scan limit: the rest of the file counts as absent.
        { "endlessLine", "7 2.5" + std::string (maxScannedBytes, 'x') + "\n8 1\n", 0, { { 7, 2.5, 0 } }, 1 },
    };

    const auto phases = phasesAfterSeedOne (binCount);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::string path = folder.write (c.name, c.head);

        if (c.size > 0)
        {
            // Growing a file this way leaves a hole that reads as zeros, so on file systems with
            // sparse files the two GiB take up hardly any disk space.
            ASSERT_EQ (truncate (path.c_str(), c.size), 0);
        }

        Spectrum s;
        std::srand (1);
        EXPECT_EQ (readSpectrumFile (path, s.bins.get()), ReadResult::read);
        EXPECT_EQ (drawsSinceSeedOne(), c.lines);

        for (const auto& st : c.stored)
        {
            EXPECT_EQ (s.bins[st.bin][0], st.value * std::cos (phases[(size_t) st.line])) << st.bin;
            EXPECT_EQ (s.bins[st.bin][1], st.value * std::sin (phases[(size_t) st.line])) << st.bin;
        }

        // Bin 8 shows where the reading stopped. Only the case with all lines gives it a value, 1
        // at phase 8. In "endlessLine" the text does hold a line for bin 8, but beyond the scan
        // limit, so the old value must remain.
        EXPECT_EQ (s.bins[8][0], c.lines == binCount ? std::cos (phases[8]) : oldReal);
        std::filesystem::remove (path);
    }
}

TEST (DataSet, TheExampleFilesLoadWithTheirPrintedValues)
{
    std::vector<Spectrum> spectra (fileCount);
    // The reader gets one plain pointer per file into spectra that this test owns, so the vector
    // must not be resized while they are in use.
    fftw_complex* pointers[fileCount];
    ReadResult results[fileCount];

    for (int i = 0; i < fileCount; ++i)
        pointers[i] = spectra[(size_t) i].bins.get();

    std::srand (1);
    EXPECT_EQ (readDataSet (std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt", pointers, results), fileCount);
    // The generator is seeded once for the whole set and runs on from file to file. The count
    // therefore shows that each of the files has a full binCount lines to take.
    EXPECT_EQ (drawsSinceSeedOne (fileCount * binCount), fileCount * binCount);

    for (auto r : results)
        EXPECT_EQ (r, ReadResult::read);

    // Index 10 is 3 * (4 - 1) + 1, configuration 4 at its second setting.
    const auto& conf4Med = spectra[10].bins;
    // The hypotenuse undoes the random phase and gives back the number printed in the file.
    // Dividing by it makes the tolerance relative, a few units in the last place of a double.
    EXPECT_NEAR (std::hypot (conf4Med[221][0], conf4Med[221][1]) / 5.863817e+03, 1.0, 1e-15);
    EXPECT_EQ (std::hypot (conf4Med[0][0], conf4Med[0][1]), 0.0);
    EXPECT_EQ (std::hypot (conf4Med[1][0], conf4Med[1][1]), 0.0);

    for (int i = 0; i < fileCount; ++i)
        for (int b = 0; b < binCount; ++b)
            ASSERT_NE (spectra[(size_t) i].bins[b][0], oldReal) << i << " " << b;
}

// The five entries made here fill indices 0 to 4: a good file that must cause no message, one with
// some bad values, one of NULs only, one with indices out of range only, and a folder in place of
// a file.
TEST (DataSet, ProblemsAreReportedOnStandardErrorOncePerFile)
{
    TempFolder folder;
    std::filesystem::copy_file (examplePath ("/conf1_min.dat"), folder.file ("conf1_min.dat"));
    folder.write ("conf1_med.dat", "4 1\n300 nan\n5 2\n220 1e400\n221 -inf\n");
    folder.write ("conf1_max.dat", std::string (4096, '\0'));
    folder.write ("conf2_min.dat", "3000 1\n-4 2\n");
    std::filesystem::create_directory (folder.file ("conf2_med.dat"));

    std::vector<Spectrum> spectra (fileCount);
    fftw_complex* pointers[fileCount];
    for (int i = 0; i < fileCount; ++i)
        pointers[i] = spectra[(size_t) i].bins.get();

    ReadResult results[fileCount];
    LineTally tallies[fileCount];
    const std::string path = folder.path.string();
    // The count is of files that could be read, not of files that gave values: the NUL file and
    // the one with indices out of range are among the four, and only the tallies tell them apart
    // from good ones.
    EXPECT_EQ (readDataSet (path, pointers, results, tallies), 4);

    ::testing::internal::CaptureStderr();
    reportDataSetProblems (path, results, tallies);
    const std::string err = ::testing::internal::GetCapturedStderr();

    std::string expected = "Velmora: " + path +
                           "/conf1_med.dat: 3 lines with a value that is not a finite number stored "
                           "nothing, the first at line 2.\n"
                           "Velmora: " +
                           path +
                           "/conf1_max.dat gave no bin a value; its spectrum is unchanged.\n"
                           "Velmora: " +
                           path +
                           "/conf2_min.dat gave no bin a value; its spectrum is unchanged.\n"
                           "Velmora: could not read " +
                           path + "/conf2_med.dat (not a regular file); its spectrum is unchanged.\n";

    // Starts after the five files set up above. The messages have to come in the order of the file
    // indices.
    for (int i = 5; i < fileCount; ++i)
        expected += "Velmora: could not read " + path + dataFileSuffixes[i] +
                    " (missing); its spectrum is unchanged.\n";

    EXPECT_EQ (err, expected);
}

// The cases build results and tallies by hand, so no files are read. A file counts as having given
// nothing if it was not read or if its tally has no stored bin. In "several" these are indices 2,
// 4 and 9: the lowest, conf1_max, is the one named with its reason, and 15 - 3 = 12 files are
// left.
TEST (DataSet, TheWindowsLineAndTheScreenReadersSayWhichFilesGaveNothing)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, ReadResult>> unread; // file index, what became of it
        std::vector<int> empty;                         // read, but no bin took a value
        std::string expected;
        std::string spoken; // what a screen reader is told once the load is done
    };

    const auto missing = ReadResult::missing;
    const std::vector<Case> cases {
        { "every file gave something", {}, {}, "", "15 of 15 files gave spectra" },
        { "one missing",
          { { 7, missing } },
          {},
          "could not load conf3_med.dat: missing; its spectrum is unchanged",
          "14 of 15 files gave spectra; conf3_med.dat did not" },
        { "one without values",
          {},
          { 0 },
          "could not load conf1_min.dat: no values; its spectrum is unchanged",
          "14 of 15 files gave spectra; conf1_min.dat did not" },
        { "several",
          { { 4, ReadResult::notAFile }, { 9, ReadResult::unreadable } },
          { 2 },
          "could not load 3 of the 15 data files (conf1_max.dat: no values, and 2 more); their spectra are "
          "unchanged",
          "12 of 15 files gave spectra; conf1_max.dat, conf2_med.dat and conf4_min.dat did not" },
        { "all",
          {},
          {},
          "could not load any of the 15 data files (conf1_min.dat: missing, and 14 more); their "
          "spectra are unchanged",
          "0 of 15 files gave spectra" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReadResult results[fileCount];
        LineTally tallies[fileCount];
        // The case where everything fails is recognised by its expected sentence, the only one
        // containing "any of". Rewording that sentence, or using the phrase in another case,
        // changes the input built below.
        const bool all = c.expected.find ("any of") != std::string::npos;

        for (int i = 0; i < fileCount; ++i)
        {
            results[i] = all ? missing : ReadResult::read;
            // The 100 merely stands for a count other than zero.
            tallies[i].binsStored = all ? 0 : 100;
        }

        for (const auto& [index, result] : c.unread)
        {
            results[index] = result;
            tallies[index].binsStored = 0;
        }

        // These files keep the result read, so the empty tally alone has to bring out the "no
        // values" wording.
        for (const int index : c.empty)
            tallies[index].binsStored = 0;

        EXPECT_EQ (summariseDataSetProblems (results, tallies), c.expected);
        EXPECT_EQ (describeDataSetLoad (results, tallies), c.spoken);
    }
}

// Fixes the order that other code relies on when it computes an index: configuration 3 at "med" is
// 3 * 2 + 1 = 7, "/conf3_med.dat". Each suffix starts with a slash, so it can be appended directly
// to a folder's path.
TEST (DataSet, SuffixesFollowConfigurationAndSetting)
{
    const char* settings[] { "min", "med", "max" };

    for (int n = 1; n <= configurationCount; ++n)
        for (int s = 0; s < settingsPerConfiguration; ++s)
            EXPECT_EQ (std::string (dataFileSuffixes[3 * (n - 1) + s]),
                       "/conf" + std::to_string (n) + "_" + settings[s] + ".dat");
}

TEST (DataSet, ANonAsciiFolderLoadsLikeAnAsciiOneAndAMissingFolderChangesNothing)
{
    TempFolder folder;
    // The escapes are the UTF-8 bytes of two letters outside ASCII, one Greek and one accented
    // Latin.
    const auto copy = folder.path / "Daten-\xce\xa9-\xc3\xa9";
    std::filesystem::create_directory (copy);

    for (auto* suffix : dataFileSuffixes)
        std::filesystem::copy_file (examplePath (suffix), copy.string() + suffix);

    std::vector<Spectrum> original (fileCount), copied (fileCount), untouched (fileCount);
    fftw_complex* a[fileCount];
    fftw_complex* b[fileCount];
    fftw_complex* c[fileCount];
    // Shared by all three loads. At the end it holds the outcome of the last one, so the check for
    // missing also shows that the earlier entries were overwritten.
    ReadResult results[fileCount];

    for (int i = 0; i < fileCount; ++i)
    {
        a[i] = original[(size_t) i].bins.get();
        b[i] = copied[(size_t) i].bins.get();
        c[i] = untouched[(size_t) i].bins.get();
    }

    std::srand (1);
    ASSERT_EQ (readDataSet (std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt", a, results), fileCount);
    // Reseeding gives both loads the same phases. Without it the copied files would yield the same
    // magnitudes but different real and imaginary parts.
    std::srand (1);
    ASSERT_EQ (readDataSet (copy.string(), b, results), fileCount);

    for (int i = 0; i < fileCount; ++i)
        EXPECT_TRUE (original[(size_t) i].sameBits (copied[(size_t) i])) << i;

    std::srand (1);
    EXPECT_EQ (readDataSet (folder.file ("no such folder"), c, results), 0);
    EXPECT_EQ (drawsSinceSeedOne(), 0);

    for (int i = 0; i < fileCount; ++i)
    {
        EXPECT_EQ (results[i], ReadResult::missing);
        EXPECT_TRUE (untouched[(size_t) i].sameBits (Spectrum())) << i;
    }
}
