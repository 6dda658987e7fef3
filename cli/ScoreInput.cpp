#include "ScoreInput.h"

#include "posix/Posix.h"
#include "score/Words.h"
#include "score/Moves.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velmora::cli
{
namespace
{
// The descriptor that /dev/fd/N or /proc/self/fd/N names, or -1. A pipe given as `<(...)` is read
// through the descriptor the shell handed over: a new opening of it could never tell that its
// writer had finished before it was opened.
int inheritedDescriptor (const std::string& path)
{
    for (const std::string prefix : { "/dev/fd/", "/proc/self/fd/" })
    {
        if (path.compare (0, prefix.size(), prefix) != 0 || path.size() == prefix.size())
            continue;

        char* end = nullptr;
        const long number = std::strtol (path.c_str() + prefix.size(), &end, 10);

        if (*end == '\0' && number >= 0 && number < 1 << 20 && fcntl ((int) number, F_GETFD) != -1)
            return (int) number;
    }

    return -1;
}

class Reader
{
public:
    Reader (const std::string& path, std::string& text) : path (path), text (text) {}

    // Reads a descriptor whose reads wait for data, to its end.
    std::string readToEnd (int descriptor)
    {
        for (;;)
        {
            const auto got =
                posix::retryOnInterrupt ([&] { return read (descriptor, buffer.data(), buffer.size()); });

            if (got < 0)
                return posix::errorWords (errno);

            if (got == 0 || ! take ((size_t) got))
                return problem;
        }
    }

    // Reads a FIFO opened without waiting: until a writer has come and gone.
    std::string readFifo (int descriptor)
    {
        bool writerCame = false, toldOfWaiting = false;

        for (;;)
        {
            pollfd ready { descriptor, POLLIN, 0 };
            const int events =
                posix::retryOnInterrupt ([&] { return poll (&ready, 1, toldOfWaiting ? -1 : 1000); });

            if (events == 0)
            {
                std::fprintf (stderr, "velmora render: waiting for a program to write the score into %s\n",
                              score::quotedWord (path).c_str());
                toldOfWaiting = true;
                continue;
            }

            const auto got = read (descriptor, buffer.data(), buffer.size());

            if (got > 0)
            {
                writerCame = true;

                if (! take ((size_t) got))
                    return problem;
            }
            else if (got == 0 && (writerCame || (ready.revents & POLLHUP) != 0))
                return {};
            else if (got < 0 && errno != EAGAIN && errno != EINTR)
                return posix::errorWords (errno);
        }
    }

private:
    const std::string& path;
    std::string& text;
    std::vector<char> buffer = std::vector<char> (1 << 16);
    std::string problem;

    // False once nothing more is to be read: a NUL byte came, or the score is too long.
    bool take (size_t count)
    {
        text.append (buffer.data(), count);

        if (text.size() > longestScore)
        {
            problem = "it is longer than 64 MiB";
            return false;
        }

        return std::memchr (buffer.data(), '\0', count) == nullptr;
    }
};
} // namespace

std::string readScoreText (const std::string& path, std::string& text)
{
    text.clear();
    Reader reader (path, text);

    if (path == "-")
        return reader.readToEnd (STDIN_FILENO);

    if (const int inherited = inheritedDescriptor (path); inherited >= 0)
        return reader.readToEnd (inherited);

    // Opened without waiting, so that a FIFO that has no writer yet does not hold the open itself.
    const int descriptor = open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (descriptor < 0)
        return errno == ENOENT ? "there is no such file" : posix::errorWords (errno);

    struct stat info;
    std::string problem;

    if (fstat (descriptor, &info) != 0)
        problem = posix::errorWords (errno);
    else if (S_ISDIR (info.st_mode))
        problem = "it is a folder";
    else if (S_ISFIFO (info.st_mode))
        problem = reader.readFifo (descriptor);
    else
    {
        fcntl (descriptor, F_SETFL, fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);
        problem = reader.readToEnd (descriptor);
    }

    close (descriptor);
    return problem;
}
} // namespace velmora::cli
