// Bytes in, one spectrum row, its phases and its tally out. Every input becomes a file in memory
// that the real reader reads, and is also read by the reading rules' model (tests/DataFileRules.h),
// which the reader's tests use too. Both must store the same bits, draw the
// same phases, at most 2999, and tally the same lines. The comparison covers a guard bin on each
// side of the row, and the model writes only bins 0..2998, so a reader that wrote anywhere else
// would differ from it; every cell the reader wrote must hold a finite number.
#include "FuzzCheck.h"
#include "tests/DataFileRules.h"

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
using namespace velmora::datarules;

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
