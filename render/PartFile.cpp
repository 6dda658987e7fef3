#include "PartFile.h"

#include "OutputTarget.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace velmora::render
{
namespace
{
// The named parts a signal handler removes. A slot's path is written while it is not armed, and
// the handler only reads armed slots, so it never sees half a path; unlink() is safe in a handler.
struct TemporarySlot
{
    char path[4096];
    volatile sig_atomic_t armed;
};

TemporarySlot temporarySlots[4];

void arm (const std::string& path)
{
    for (auto& slot : temporarySlots)
    {
        if (slot.armed == 0 && path.size() < sizeof slot.path)
        {
            std::memcpy (slot.path, path.c_str(), path.size() + 1);
            std::atomic_signal_fence (std::memory_order_seq_cst);
            slot.armed = 1;
            return;
        }
    }
}

void disarm (const std::string& path)
{
    for (auto& slot : temporarySlots)
        if (slot.armed != 0 && path == slot.path)
            slot.armed = 0;
}

extern "C" void removeTemporariesAndEnd (int signalNumber)
{
    for (auto& slot : temporarySlots)
        if (slot.armed != 0)
            unlink (slot.path);

    // Ends the process as the signal would have, once the handler returns and unblocks it.
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

// ".velmora-", eight hex digits and ".part": a name of its own length whatever the output's, so
// that a name the folder takes can be written.
constexpr std::string_view namePrefix = ".velmora-", nameSuffix = ".part";

std::string freshName()
{
    char digits[9];
    std::snprintf (digits, sizeof digits, "%08x", (unsigned) juce::Random::getSystemRandom().nextInt());
    return std::string (namePrefix) + digits + std::string (nameSuffix);
}

// The path under which the process reaches a descriptor's file, also one without a name.
std::string pathOfDescriptor (int descriptor)
{
    return "/proc/self/fd/" + std::to_string (descriptor);
}
} // namespace

PartFile::~PartFile()
{
    if (! name.empty())
    {
        unlink (name.c_str());
        disarm (name);
    }

    if (descriptor >= 0)
        close (descriptor);
}

std::string PartFile::create (const std::string& inFolder)
{
    folder = inFolder;

    descriptor = ::open (folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);

    // The file gets its name through /proc, so without /proc it could get none.
    if (descriptor >= 0 && access (pathOfDescriptor (descriptor).c_str(), F_OK) == 0)
        return {};

    if (descriptor >= 0)
    {
        close (descriptor);
        descriptor = -1;
    }
    else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    {
        return describeError (errno);
    }

    return createNamed();
}

std::string PartFile::createNamed()
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto path = folder + "/" + freshName();

        // Armed before it exists: a signal between the two would otherwise leave it.
        arm (path);
        descriptor = ::open (path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (descriptor >= 0)
        {
            name = path;
            return {};
        }

        const int error = errno;
        disarm (path);

        if (error != EEXIST)
            return describeError (error);
    }

    return "no temporary file could be made beside it";
}

std::string PartFile::giveName()
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto path = folder + "/" + freshName();
        const auto unnamed = pathOfDescriptor (descriptor);
        arm (path);

        if (linkat (AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        {
            name = path;
            return {};
        }

        const int error = errno;
        disarm (path);

        if (error != EEXIST)
            return describeError (error);
    }

    return "no name could be found for it beside it";
}

std::string PartFile::moveTo (const std::string& path)
{
    if (descriptor < 0)
        return "it could not be written";

    // What closing the file tells (a file system that writes on close, as NFS does, reports its
    // errors there) is told by closing a copy of its descriptor: a file without a name can only
    // be given one through its own.
    const int copy = dup (descriptor);

    if (copy < 0 || close (copy) != 0)
        return describeError (errno);

    if (name.empty())
        if (const auto problem = giveName(); ! problem.empty())
            return "it could not be moved into place: " + problem;

    if (rename (name.c_str(), path.c_str()) != 0)
        return "it could not be moved into place: " + describeError (errno);

    disarm (name);
    name.clear();
    close (descriptor);
    descriptor = -1;
    return {};
}

void removeTemporaryFilesWhenInterrupted()
{
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        struct sigaction old
        {
        };

        if (sigaction (signalNumber, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;

        struct sigaction action
        {
        };

        action.sa_handler = removeTemporariesAndEnd;
        sigemptyset (&action.sa_mask);
        sigaction (signalNumber, &action, nullptr);
    }
}
} // namespace velmora::render
