// Bytes in, one spectrum row and its phases out. Every input is read four ways: the whole text at
// once, the stream fed in pieces that the input itself chooses, the real file reader through a
// file in memory, and a small reference model written here from the file format's rules alone.
// All four must store the same bits and draw one phase per line taken, for at most 2999 lines.
// The comparison covers a guard bin on each side of the row, and the model writes only bins
// 0..2998, so a reader that wrote anywhere else would differ from it. The stream and the file reader must not touch the heap, so that no
// input, however long, can make them use more memory.
#include "FuzzCheck.h"

#include "data/DataFileReader.h"
#include "data/JuceNumberParsing.h"
#include "data/SpectrumTextParser.h"
#include "engine/EngineConstants.h"
#include "engine/RandomPhase.h"

#include <sanitizer/allocator_interface.h>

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

    bool sameBits (const GuardedRow& other) const { return std::memcmp (cells, other.cells, sizeof cells) == 0; }

    fftw_complex cells[binCount + 2];
};

// Heap allocations made on this thread while counting is on.
thread_local bool counting = false;
thread_local long allocations = 0;

void onMalloc (const volatile void*, size_t)
{
    if (counting)
        ++allocations;
}

void onFree (const volatile void*) {}

struct HeapCount
{
    HeapCount()
    {
        allocations = 0;
        counting = true;
    }
    ~HeapCount() { counting = false; }
};

// ---- The reference model, from the format's rules ----

// The characters of the text: a UTF-16 byte order mark (either order) makes the rest UTF-16 code
// units, a UTF-8 one is skipped, the first NUL ends the text, and a non-ASCII code unit is some
// character that is neither digit, sign nor separator.
std::string charactersOf (const uint8_t* data, size_t size)
{
    std::string text;

    if (size >= 2 && ((data[0] == 0xfe && data[1] == 0xff) || (data[0] == 0xff && data[1] == 0xfe)))
    {
        const bool bigEndian = data[0] == 0xfe;

        for (size_t i = 2; i + 1 < size; i += 2)
        {
            const unsigned unit = bigEndian ? (data[i] << 8u | data[i + 1]) : (data[i + 1] << 8u | data[i]);

            if (unit == 0)
                break;

            text += unit < 0x80 ? (char) unit : (char) 0x80;
        }

        return text;
    }

    size_t start = size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf ? 3 : 0;

    for (size_t i = start; i < size && data[i] != 0; ++i)
        text += (char) data[i];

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

        lines.push_back ({ parseIntField (fields[0].data(), fields[0].size()),
                           parseDoubleField (fields[1].data(), fields[1].size()) });
    }

    return lines;
}

void storeReference (const std::vector<Line>& lines, fftw_complex* bins)
{
    for (const auto& line : lines)
    {
        const double phase = randomPhase();

        if (line.index >= 0 && line.index < binCount)
        {
            bins[line.index][0] = line.value * std::cos (phase);
            bins[line.index][1] = line.value * std::sin (phase);
        }
    }
}

// ---- Helpers for the readers under test ----

// Piece sizes from a hash of the input: mostly a few bytes, now and then empty or large, so that
// every split of a byte order mark, a field or a line gets tried.
struct PieceSizes
{
    PieceSizes (const uint8_t* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            state = (state ^ data[i]) * 0x100000001b3ull;
    }

    size_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const unsigned r = (unsigned) (state >> 33);
        return r % 16 == 0 ? r % 70000 : r % 9;
    }

    uint64_t state = 0xcbf29ce484222325ull;
};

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

GuardedRow reference, whole, streamed, filed;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);

    // The number parser makes its C locale on first use; make it now, outside any count.
    (void) parseDoubleField ("1", 1);
    FUZZ_CHECK (inMemoryFile() >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    reference = whole = streamed = filed = GuardedRow();
    const char* text = reinterpret_cast<const char*> (data);

    const auto lines = linesOf (charactersOf (data, size));
    FUZZ_CHECK (lines.size() <= (size_t) binCount);
    std::srand (1);
    storeReference (lines, reference.bins());
    const int nextDraw = std::rand();

    std::srand (1);
    parseSpectrumText (text, size, whole.bins());
    FUZZ_CHECK (std::rand() == nextDraw);
    FUZZ_CHECK (whole.sameBits (reference));

    std::srand (1);
    SpectrumStreamParser parser (streamed.bins());
    PieceSizes pieces (data, size);
    {
        HeapCount heap;

        for (size_t at = 0; at < size;)
        {
            const size_t n = std::min (pieces.next(), size - at);
            const bool more = parser.feed (text + at, n);
            at += n;

            if (! more)
                break;
        }

        parser.finish();
        FUZZ_CHECK (allocations == 0);
    }
    FUZZ_CHECK (std::rand() == nextDraw);
    FUZZ_CHECK (parser.linesTaken() == (int) lines.size());
    FUZZ_CHECK (streamed.sameBits (reference));

    FUZZ_CHECK (writeInMemoryFile (data, size));
    const std::string path = "/proc/self/fd/" + std::to_string (inMemoryFile());
    std::srand (1);
    {
        HeapCount heap;
        FUZZ_CHECK (readSpectrumFile (path, filed.bins()) == ReadResult::read);
        FUZZ_CHECK (allocations == 0);
    }
    FUZZ_CHECK (std::rand() == nextDraw);
    FUZZ_CHECK (filed.sameBits (reference));

    return 0;
}
