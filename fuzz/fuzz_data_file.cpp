// Bytes in, one spectrum row, its phases and its tally out. Every input becomes a file in memory
// that the real reader reads, and is also read by a small reference model written here from the
// reading rules: its own decoding, line and field cutting, with JUCE's String::getIntValue and
// getDoubleValue for the numbers of the fields it cut. Both must store the same bits, draw the
// same phases, at most 2999, and tally the same lines. The comparison covers a guard bin on each
// side of the row, and the model writes only bins 0..2998, so a reader that wrote anywhere else
// would differ from it; every cell the reader wrote must hold a finite number.
#include "FuzzCheck.h"

#include "data/DataFileReader.h"
#include "engine/EngineConstants.h"
#include "engine/RandomPhase.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace velmora;

namespace
{
// A row of binCount bins between two guard bins. Every cell starts as a signalling NaN: arithmetic
// never yields one, so a cell that still holds it was not written.
struct GuardedRow
{
    static constexpr uint64_t untouched = 0x7ff4'dead'beef'0001ull;

    GuardedRow()
    {
        for (auto& cell : cells)
        {
            std::memcpy (&cell[0], &untouched, sizeof (double));
            std::memcpy (&cell[1], &untouched, sizeof (double));
        }
    }

    fftw_complex* bins() { return cells + 1; }

    bool sameBits (const GuardedRow& other) const
    {
        return std::memcmp (cells, other.cells, sizeof cells) == 0;
    }

    bool writtenCellsFinite() const
    {
        for (const auto& cell : cells)
            for (double part : cell)
                if (std::memcmp (&part, &untouched, sizeof (double)) != 0 && ! std::isfinite (part))
                    return false;

        return true;
    }

    fftw_complex cells[binCount + 2];
};

// ---- The reference model, from the reading rules ----

// A character that is neither digit, sign, point, letter of nan or inf, space nor separator: what
// every non-ASCII character is to the fields and to the number functions.
constexpr char otherCharacter = '#';

// The characters of the text: a UTF-16 byte order mark (either order) makes the rest UTF-16 code
// units, a UTF-8 one is skipped, the first NUL ends the text.
std::string charactersOf (const uint8_t* data, size_t size)
{
    std::string text;
    auto add = [&text] (unsigned c) { text += c < 0x80 ? (char) c : otherCharacter; };

    if (size >= 2 && ((data[0] == 0xfe && data[1] == 0xff) || (data[0] == 0xff && data[1] == 0xfe)))
    {
        const bool bigEndian = data[0] == 0xfe;

        for (size_t i = 2; i + 1 < size; i += 2)
        {
            const unsigned unit = bigEndian ? (data[i] << 8u | data[i + 1]) : (data[i + 1] << 8u | data[i]);

            if (unit == 0)
                break;

            add (unit);
        }

        return text;
    }

    const size_t start = size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf ? 3 : 0;

    for (size_t i = start; i < size && data[i] != 0; ++i)
        add (data[i]);

    return text;
}

struct Line
{
    int index;
    double value;
};

// The lines taken: each runs to its LF (text after the last LF is one more line), at most
// binCount of them; fields are runs of anything but space, tab and LF, and only two are read.
std::vector<Line> linesOf (const std::string& text)
{
    std::vector<Line> lines;
    size_t at = 0;

    while (at < text.size() && (int) lines.size() < binCount)
    {
        const size_t lf = text.find ('\n', at);
        const std::string line = text.substr (at, lf == std::string::npos ? std::string::npos : lf - at);
        at = lf == std::string::npos ? text.size() : lf + 1;

        std::string fields[2];
        size_t f = 0, p = 0;

        while (f < 2)
        {
            p = line.find_first_not_of (" \t", p);

            if (p == std::string::npos)
                break;

            const size_t end = std::min (line.find_first_of (" \t", p), line.size());
            fields[f++] = line.substr (p, end - p);
            p = end;
        }

        lines.push_back ({ juce::String (fields[0].c_str()).getIntValue(),
                           juce::String (fields[1].c_str()).getDoubleValue() });
    }

    return lines;
}

LineTally storeReference (const std::vector<Line>& lines, fftw_complex* bins)
{
    LineTally tally;

    for (const auto& line : lines)
    {
        const double phase = randomPhase();
        ++tally.linesTaken;

        if (line.index < 0 || line.index >= binCount)
            continue;

        if (! std::isfinite (line.value))
        {
            if (tally.nonFiniteValues++ == 0)
                tally.firstNonFiniteLine = tally.linesTaken;

            continue;
        }

        bins[line.index][0] = line.value * std::cos (phase);
        bins[line.index][1] = line.value * std::sin (phase);
        ++tally.binsStored;
    }

    return tally;
}

// ---- The file the reader reads ----

int inMemoryFile()
{
    static const int fd = memfd_create ("velmora-fuzz-data", MFD_CLOEXEC);
    return fd;
}

bool writeInMemoryFile (const uint8_t* data, size_t size)
{
    const int fd = inMemoryFile();

    if (fd < 0 || ftruncate (fd, 0) != 0)
        return false;

    size_t written = 0;

    while (written < size)
    {
        const ssize_t n = pwrite (fd, data + written, size - written, (off_t) written);

        if (n <= 0)
            return false;

        written += (size_t) n;
    }

    return true;
}

GuardedRow reference, filed;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FUZZ_CHECK (inMemoryFile() >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    reference = filed = GuardedRow();

    const auto lines = linesOf (charactersOf (data, size));
    FUZZ_CHECK (lines.size() <= (size_t) binCount);
    std::srand (1);
    const LineTally expected = storeReference (lines, reference.bins());
    const int nextDraw = std::rand();

    FUZZ_CHECK (writeInMemoryFile (data, size));
    const std::string path = "/proc/self/fd/" + std::to_string (inMemoryFile());
    LineTally tally;
    std::srand (1);
    FUZZ_CHECK (readSpectrumFile (path, filed.bins(), &tally) == ReadResult::read);
    FUZZ_CHECK (std::rand() == nextDraw);
    FUZZ_CHECK (tally.linesTaken == expected.linesTaken);
    FUZZ_CHECK (tally.binsStored == expected.binsStored);
    FUZZ_CHECK (tally.nonFiniteValues == expected.nonFiniteValues);
    FUZZ_CHECK (tally.firstNonFiniteLine == expected.firstNonFiniteLine);
    FUZZ_CHECK (filed.writtenCellsFinite());
    FUZZ_CHECK (filed.sameBits (reference));

    return 0;
}
