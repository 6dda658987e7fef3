#include "DataFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora
{
namespace
{
constexpr std::size_t chunkSize = std::size_t (64) << 10;

struct FileDescriptor
{
    explicit FileDescriptor (int fd) noexcept : fd (fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }

    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;

    const int fd;
};

ReadResult classifyOpenFailure (int error) noexcept
{
    return error == ENOENT || error == ENOTDIR ? ReadResult::missing : ReadResult::unreadable;
}
} // namespace

ReadResult readSpectrumFile (const std::string& path, fftw_complex* spectrum, LineTally* tally)
{
    if (tally != nullptr)
        *tally = LineTally();

    // O_NONBLOCK so that opening a FIFO without a writer returns at once instead of waiting.
    const FileDescriptor file (::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));

    if (file.fd < 0)
        return classifyOpenFailure (errno);

    struct stat status
    {
    };

    if (::fstat (file.fd, &status) != 0)
        return ReadResult::unreadable;

    if (! S_ISREG (status.st_mode))
        return ReadResult::notAFile;

    char chunk[chunkSize];
    SpectrumStreamParser parser (spectrum);
    std::size_t scanned = 0;

    while (scanned < maxScannedBytes)
    {
        const std::size_t wanted =
            maxScannedBytes - scanned < chunkSize ? maxScannedBytes - scanned : chunkSize;
        const ssize_t got = ::read (file.fd, chunk, wanted);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            return ReadResult::unreadable; // the line cut short by the failure is not taken
        }

        if (got == 0)
            break;

        scanned += (std::size_t)got;

        if (! parser.feed (chunk, (std::size_t)got))
            break;
    }

    parser.finish();

    if (tally != nullptr)
        *tally = parser.tally();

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
