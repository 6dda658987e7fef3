#include "DataFileReader.h"

#include "engine/EngineConstants.h"
#include "engine/RandomPhase.h"
#include "posix/Posix.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora
{
namespace
{
ReadResult classifyOpenFailure (int error) noexcept
{
    return error == ENOENT || error == ENOTDIR ? ReadResult::missing : ReadResult::unreadable;
}

// Reads at most maxScannedBytes into bytes, and says how many through used. False when a read
// fails.
bool readBounded (int fd, juce::MemoryBlock& bytes, std::size_t& used)
{
    constexpr std::size_t firstBlockSize = std::size_t (64) << 10;
    used = 0;

    while (used < maxScannedBytes)
    {
        if (used == bytes.getSize())
            bytes.setSize (std::min (maxScannedBytes, std::max (firstBlockSize, 2 * used)));

        auto* space = static_cast<char*> (bytes.getData()) + used;
        const auto got = posix::retryOnInterrupt ([&] { return ::read (fd, space, bytes.getSize() - used); });

        if (got < 0)
            return false;

        if (got == 0)
            break;

        used += (std::size_t) got;

        // The text ends at its first NUL, so a file of holes is not read to the limit; but only
        // UTF-8 text, since in UTF-16 (which begins with FE FF or FF FE) a zero byte is only half
        // of a character.
        if ((unsigned char) bytes[0] < 0xfe && std::memchr (space, 0, (std::size_t) got) != nullptr)
            break;
    }

    return true;
}

bool isSeparator (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t';
}

enum class Stored
{
    yes,
    indexOutOfRange,
    notFinite
};

// One NaN or infinity in a bin would make its file's whole loop NaN or silent, so such a value
// is refused like a bin that does not exist.
Stored store (fftw_complex* spectrum, int index, double phase, double value) noexcept
{
    if (index < 0 || index >= binCount)
        return Stored::indexOutOfRange;

    if (! std::isfinite (value))
        return Stored::notFinite;

    spectrum[index][0] = value * std::cos (phase);
    spectrum[index][1] = value * std::sin (phase);
    return Stored::yes;
}

// The text is walked once with a pointer rather than with indexOfChar and substring, which count
// characters from the start of the text each time and so would take time growing with the square
// of a long file's length; the lines and fields are the same.
LineTally readLines (const juce::String& text, fftw_complex* spectrum)
{
    LineTally tally;
    auto position = text.getCharPointer();

    while (! position.isEmpty() && tally.linesTaken < binCount)
    {
        const double phase = randomPhase();
        const auto lf = juce::CharacterFunctions::find (position, (juce::juce_wchar) '\n');

        auto p = position;
        auto skipSeparators = [&p, lf]
        {
            while (p != lf && isSeparator (*p))
                ++p;
        };
        auto takeField = [&p, lf]
        {
            const auto start = p;

            while (p != lf && ! isSeparator (*p))
                ++p;

            return juce::String (start, p);
        };

        skipSeparators();
        const auto index = takeField();
        skipSeparators();
        const auto value = takeField();

        position = lf.isEmpty() ? lf : lf + 1;
        ++tally.linesTaken;

        const Stored stored = store (spectrum, index.getIntValue(), phase, value.getDoubleValue());

        if (stored == Stored::yes)
            ++tally.binsStored;
        else if (stored == Stored::notFinite && tally.nonFiniteValues++ == 0)
            tally.firstNonFiniteLine = tally.linesTaken;
    }

    return tally;
}
} // namespace

ReadResult readSpectrumFile (const std::string& path, fftw_complex* spectrum, LineTally* tally)
{
    if (tally != nullptr)
        *tally = LineTally();

    // O_NONBLOCK so that opening a FIFO without a writer returns at once instead of waiting.
    const posix::Descriptor file (::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));

    if (file.get() < 0)
        return classifyOpenFailure (errno);

    struct stat status
    {
    };

    if (::fstat (file.get(), &status) != 0)
        return ReadResult::unreadable;

    if (! S_ISREG (status.st_mode))
        return ReadResult::notAFile;

    juce::MemoryBlock bytes;
    std::size_t used = 0;

    if (! readBounded (file.get(), bytes, used))
        return ReadResult::unreadable;

    const auto lines = readLines (juce::String::createStringFromData (bytes.getData(), (int) used), spectrum);

    if (tally != nullptr)
        *tally = lines;

    return ReadResult::read;
}

const char* describe (ReadResult result) noexcept
{
    switch (result)
    {
    case ReadResult::read:
        return "read";
    case ReadResult::missing:
        return "missing";
    case ReadResult::notAFile:
        return "not a regular file";
    case ReadResult::unreadable:
        return "unreadable";
    }

    return "unknown";
}
} // namespace velmora
