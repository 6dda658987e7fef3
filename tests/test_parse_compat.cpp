// The reader's number and line rules against JUCE itself: every field must read to the same bits as
// juce::String's getIntValue and getDoubleValue, and every text to the same spectrum as JUCE's own
// loadFileAsString, indexOfChar and substring steps give.
#include "DataTestSupport.h"
#include "data/JuceNumberParsing.h"
#include "data/SpectrumTextParser.h"
#include "data/DataSetFiles.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <random>

using namespace velmora;
using namespace velmora::datatest;

namespace
{
// What the program's loader has always seen for these bytes.
juce::String juceText (const std::string& bytes)
{
    // createStringFromData picks the decoding from the bytes themselves: a byte-order mark selects
    // UTF-16 or UTF-8, and bytes without one are taken as UTF-8 only if they are valid as such.
    // The tests must therefore hand over raw bytes, marks and broken sequences included, and not a
    // string decoded beforehand.
    return juce::String::createStringFromData (bytes.data(), (int)bytes.size());
}

// Comparing the bytes tells -0.0 from 0.0, which == would call equal, and lets two NaNs with the
// same bits match, which == never does.
bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

// Each field goes through both the integer and the floating-point reader, whichever it was written
// for, so "3.5" also tests where the integer reader stops. The EXPECT checks let the remaining
// fields run after a mismatch.
void expectFieldReadsLikeJuce (const std::string& field)
{
    const auto text = juceText (field);
    EXPECT_EQ (parseIntField (field.data(), field.size()), text.getIntValue()) << '"' << field << '"';

    const double ours = parseDoubleField (field.data(), field.size());
    const double juces = text.getDoubleValue();
    EXPECT_TRUE (sameBits (ours, juces)) << '"' << field << "\" " << ours << " vs " << juces;
}

// The loader's line loop written with JUCE's String operations, step by step.
void juceReadSpectrum (const std::string& bytes, fftw_complex* spectrum)
{
    // The whole text is decoded before it is cut into lines, so position and length count
    // characters, while p and n further down count bytes within one line. The two must not be
    // mixed once a line holds non-ASCII characters.
    const auto text = juceText (bytes);
    const int length = text.length();
    int position = 0;

    // Blank and rejected lines count towards the limit of binCount as well, so a text with many of
    // them ends before its later entries are reached.
    for (int lines = 0; position < length && lines < binCount; ++lines)
    {
        // The phase is drawn before the line is looked at, so a line that sets no bin still uses
        // one. Drawing only for accepted lines would shift the phase of every entry after a
        // rejected one.
        const double phase = randomPhase();
        const int lf = text.indexOfChar (position, '\n');
        // The line keeps its '\n'. A last line without one runs to the end of the text, and
        // position then equals length, which ends the loop.
        const auto line = text.substring (position, lf >= 0 ? lf + 1 : length);
        position = lf >= 0 ? lf + 1 : length;

        const auto* c = line.getCharPointer().getAddress(); // ASCII separators are single bytes
        const int n = (int)std::strlen (c);
        auto separator = [c] (int i) { return c[i] == ' ' || c[i] == '\t'; };
        int p = 0;

        // For " 29\t1.5e2\n" this skips one byte, the index field spans bytes 1 to 3 and the value
        // field bytes 4 to 9, ends excluded, which gives bin 29 the value 150. Anything after the
        // second field is ignored.
        while (p < n && separator (p))
            ++p;

        const int indexStart = p;
        // '\n' needs its own test because it is no separator but is still part of the line. '\r'
        // is neither, so it stays in the field and the number reader has to cope with it.
        while (p < n && ! separator (p) && c[p] != '\n')
            ++p;

        const int indexEnd = p;
        while (p < n && separator (p))
            ++p;

        const int valueStart = p;
        while (p < n && ! separator (p) && c[p] != '\n')
            ++p;

        // An empty field reads as 0, so a blank line counts as an entry of value 0 for bin 0.
        const int index =
            juce::String (juce::CharPointer_UTF8 (c + indexStart), juce::CharPointer_UTF8 (c + indexEnd))
                .getIntValue();
        const double value =
            juce::String (juce::CharPointer_UTF8 (c + valueStart), juce::CharPointer_UTF8 (c + p))
                .getDoubleValue();

        // A refused line leaves its bin as it was, and when an index occurs twice the later line
        // wins.
        if (index >= 0 && index < binCount && std::isfinite (value)) // the reader refuses NaN and infinities
        {
            spectrum[index][0] = value * std::cos (phase);
            spectrum[index][1] = value * std::sin (phase);
        }
    }
}

std::string repeated (char c, size_t n)
{
    return std::string (n, c);
}
} // namespace

TEST (JuceCompatibility, TrickyFieldsReadToTheSameBits)
{
    // Signs, points and exponents without digits, values around the 32-bit, 64-bit and double
    // limits, very long digit runs, and non-ASCII digits, spaces and broken UTF-8. Some literals
    // are split before the "5" because a hex escape takes in every hex digit that follows it.
    std::vector<std::string> fields{
        "",
        "12",
        "+12",
        "-12",
        "-0",
        "+0",
        "-",
        "+",
        "  7",
        "\r",
        "\r7",
        "7\r",
        "3.5\r",
        "\v\f-2",
        "1e3",
        "1E3",
        "1.5e-3",
        ".5",
        "5.",
        ".",
        "-.",
        "-.5e+2",
        "0.",
        "-0.",
        "-0.0",
        "1e",
        "1e+",
        "1e-",
        "e5",
        "E5",
        "-e5",
        "0e5",
        "-0e5",
        "0e-999",
        "-0e-999",
        "00012.5000",
        "nan",
        "NaN",
        "-nan",
        "nano",
        "na",
        "n",
        "-inf",
        "inf",
        "Infinity",
        "-INF",
        "in",
        "i",
        "+-5",
        "-+5",
        "--5",
        "0x10",
        "0X1p3",
        "1,5",
        "1..5",
        "1.2.3",
        "1e5e5",
        "123456789012345678901234",
        "123456789012345678",
        "1234567890123456789",
        "999999999999999999999",
        "0.000000000000000000001234567890123456789",
        "0.1234567890123456789012",
        "1e400",
        "-1e400",
        "1e-400",
        "-1e-400",
        "1e308",
        "1e309",
        "1e310",
        "1e-308",
        "1e-309",
        "1e-324",
        "2.2250738585072014e-308",
        "4.9e-324",
        "1.7976931348623157e308",
        "99999999999999999999e-5",
        "1" + repeated ('0', 30) + "e-330",
        "1e99999999999",
        "1e-99999999999",
        "1e4294967296",
        "1e-4294967296",
        "1e2147483647",
        "1e2147483648",
        "1e-2147483648",
        "1e-2147483649",
        "1e0000000000000000000000000005",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "4294967296",
        "4294967303",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "99999999999999999999",
        "-99999999999999999999",
        "\xd9\xa3",
        "\xd9\xa1\xd9\xa2",
        "\xc2\xa0"
        "5",
        "\xe2\x80\x83"
        "5",
        "\xe3\x80\x80"
        "5",
        "5\xc3\xa9",
        "\xff"
        "5",
        "5\xff",
        "\x81"
        "5",
        "5\x81",
        "\x1c"
        "5",
        "\x1f"
        "5",
        "\x7f"
        "5",
        "\a5",
        repeated ('0', 10000) + "5",
        repeated ('0', 10000) + "2.5",
        "-" + repeated ('0', 5000) + "7",
        "0." + repeated ('0', 17) + "1",
        "0." + repeated ('0', 18) + "1",
        "1." + repeated ('9', 40),
        repeated ('9', 18) + "." + repeated ('9', 30),
        repeated ('1', 40) + "e-20",
        repeated ('1', 40) + "e-350",
    };

    // Integer parts long enough to overflow JUCE's three exponent characters.
    for (size_t extra :
         {0, 1, 99, 100, 290, 291, 292, 308, 309, 310, 999, 1000, 1234, 25600, 25650, 26599, 26600})
    {
        // With extra at 290 the number has 308 digits, about 7.8e307, which a double can still
        // hold; at 291 it is about 7.8e308, which is too large. The e-300 variant brings such a
        // number back into range, so digit count and written exponent have to be combined
        // correctly.
        fields.push_back (repeated ('7', 18 + extra));
        fields.push_back (repeated ('7', 18 + extra) + "e-300");
        fields.push_back ("-" + repeated ('3', 18 + extra) + ".25");
    }

    for (const auto& f : fields)
        expectFieldReadsLikeJuce (f);
}

TEST (JuceCompatibility, RandomAsciiFieldsReadToTheSameBits)
{
    // Repeated characters are drawn more often: 0, 1 and 9 have five places each and the other
    // digits one. The letters of nan and inf are there in both cases so that whole or partial
    // words turn up.
    static const std::string alphabet = "0123456789000011119999..eE+-+-nNaAiIfF \t\r\v\fx,";
    std::mt19937 random (7);
    // Both bounds are inclusive, hence size() - 1, and a length of 0 also produces empty fields.
    std::uniform_int_distribution<size_t> pick (0, alphabet.size() - 1), length (0, 40);

    for (int i = 0; i < 20000; ++i)
    {
        std::string field;
        const size_t n = length (random);

        for (size_t k = 0; k < n; ++k)
            field += alphabet[pick (random)];

        expectFieldReadsLikeJuce (field);
    }
}

// Three groups of texts go through both readers: the example files, random joins of UTF-8 and
// stray byte pieces, and random UTF-16. Each must give the same bins and use the same number of
// random draws.
TEST (JuceCompatibility, WholeTextsGiveTheSameSpectrumAndPhases)
{
    std::vector<std::string> texts;

    for (auto* suffix : dataFileSuffixes)
        texts.push_back (readWholeFile (examplePath (suffix)));

    // Pieces are joined with nothing between them, so "7" and "29" may become 729. The zero byte
    // needs the (count, char) constructor, since a "\0" literal would convert to an empty string.
    // A text that happens to begin with "\xfe\xff" is decoded as big-endian UTF-16.
    static const std::vector<std::string> pieces{"0",        "1",
                                                 "7",        "29",
                                                 "2998",     "3000",
                                                 "-1",       " ",
                                                 "  ",       "\t",
                                                 "\n",       "\n",
                                                 "\r",       "\v",
                                                 ".",        "e",
                                                 "-",        "+",
                                                 "nan",      "inf",
                                                 "x",        std::string (1, '\0'),
                                                 "\xc3\xa9", "\xce\xa9",
                                                 "\xd9\xa3", "\xff",
                                                 "\x81",     "\xef\xbb\xbf",
                                                 "\xfe\xff", "1.5e2"};
    std::mt19937 random (99);
    std::uniform_int_distribution<size_t> pick (0, pieces.size() - 1), length (0, 80);
    std::uniform_int_distribution<int> unit (0, 0x3f);

    for (int i = 0; i < 1500; ++i)
    {
        std::string text = i % 5 == 0 ? "\xef\xbb\xbf" : "";
        const size_t n = length (random);

        for (size_t k = 0; k < n; ++k)
            text += pieces[pick (random)];

        texts.push_back (text);
    }

    // UTF-16 texts, either byte order, with non-ASCII units and lone surrogates among the ASCII ones.
    static const char16_t wide[]{0x00e9, 0x0663, 0x00a0, 0x2003, 0xd800, 0x0130, 0x2028};
    static const std::string narrow = " \t\n\r.e-+0123456789 \n\n0123456789x";

    for (int i = 0; i < 300; ++i)
    {
        const bool bigEndian = i % 2 == 0;
        std::string text = bigEndian ? "\xfe\xff" : "\xff\xfe";
        const size_t n = length (random);

        for (size_t k = 0; k < n; ++k)
        {
            const int r = unit (random);
            // The range 0 to 63 gives the seven wide units 7 chances in 64. The rest wrap around
            // the 32 narrow characters, so r = 40 picks index 8, the '0'.
            const char16_t u = r < 7 ? wide[r] : (char16_t) narrow[(size_t) r % narrow.size()];
            const char high = (char)(u >> 8), low = (char)(u & 0xff);
            // ASCII units have a zero high byte, so both bytes are appended as a two-character
            // string, which a zero does not cut short. The unit 0x0663 becomes 06 63 in big-endian
            // order and 63 06 in little-endian.
            text += bigEndian ? std::string{high, low} : std::string{low, high};
        }

        if (i % 7 == 0)
            text += "5"; // an odd last byte

        texts.push_back (text);
    }

    for (size_t t = 0; t < texts.size(); ++t)
    {
        Spectrum ours, juces;
        // Both readers start from the same seed, otherwise their phases, and with them all the
        // bins, could not be compared.
        std::srand (1);
        parseSpectrumText (texts[t].data(), texts[t].size(), ours.bins.get());
        // This has to be taken before the generator is seeded again for the second reader, which
        // discards the position the first one reached.
        const int ourDraws = drawsSinceSeedOne();

        std::srand (1);
        juceReadSpectrum (texts[t], juces.bins.get());

        // The draw count shows a difference that the bins may hide, such as one extra draw after
        // the last entry. The index t follows the order in which the groups were added: example
        // files, then the 1500 byte texts, then the 300 UTF-16 ones.
        ASSERT_EQ (drawsSinceSeedOne(), ourDraws) << "text " << t;
        ASSERT_TRUE (ours.sameBits (juces)) << "text " << t;
    }
}
