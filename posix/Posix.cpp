/*
 * Gives a descriptor one owner at a time and puts system errors into words. A Descriptor that owns
 * nothing holds -1, and close() lets go through release() before the system call, so a second
 * close() does nothing.
 */
#include "Posix.h"

#include <unistd.h>

#include <cctype>
#include <cstring>

namespace velmora::posix
{
Descriptor& Descriptor::operator= (Descriptor&& other) noexcept
{
    if (this != &other)
    {
        // The descriptor held so far is closed first and its error dropped; a caller who needs
        // that error calls close() beforehand.
        close();
        descriptor = other.release();
    }

    return *this;
}

int Descriptor::release() noexcept
{
    const int owned = descriptor;
    descriptor = -1;
    return owned;
}

int Descriptor::close() noexcept
{
    if (descriptor < 0)
        return 0;

    // Linux frees the descriptor even when close fails, EINTR included: never closed twice.
    const int failed = ::close (release()) != 0 ? errno : 0;
    return failed == EINTR ? 0 : failed;
}

bool writeAll (int descriptor, const char* data, size_t count, std::string& problem)
{
    while (count > 0)
    {
        const auto written = retryOnInterrupt ([&] { return ::write (descriptor, data, count); });

        // A write that takes nothing is reported as EIO, since going on could loop for ever.
        if (written <= 0)
        {
            problem = written < 0 && errno == EPIPE ? "nothing reads it any more"
                                                    : describeError (written < 0 ? errno : EIO);
            return false;
        }

        // A write may take only a part: if 60 of 100 bytes went, the next round offers the other
        // 40.
        data += written;
        count -= (size_t) written;
    }

    return true;
}

std::string errorWords (int error)
{
    std::string text = std::strerror (error);

    // The cast matters because tolower is undefined for negative char values.
    if (! text.empty())
        text[0] = (char) std::tolower ((unsigned char) text[0]);

    return text;
}

std::string describeError (int error)
{
    switch (error)
    {
    case ENOSPC:
        return "the disk is full";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EROFS:
        return "the file system is read-only";
    case ENAMETOOLONG:
        return "the name is too long";
    case ELOOP:
        return "its symbolic links go round in a circle";
    case ENOTDIR:
    case ENOENT:
        return "its folder does not exist";
    default:
        break;
    }

    return errorWords (error);
}
} // namespace velmora::posix
