#include "PartFile.h"

#include "posix/Posix.h"

#include <juce_core/juce_core.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace velmora::output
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

bool isPartName (std::string_view name)
{
    const auto digits = namePrefix.size();
    return name.size() == digits + 8 + nameSuffix.size() && name.substr (0, digits) == namePrefix &&
           name.substr (digits + 8) == nameSuffix &&
           name.substr (digits, 8).find_first_not_of ("0123456789abcdef") == std::string_view::npos;
}

bool sameFile (const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the descriptor's file is still the one under the name in the folder.
bool stillNamed (int descriptor, int folder, const char* name)
{
    struct stat opened, named;
    return fstat (descriptor, &opened) == 0 && fstatat (folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile (opened, named);
}

// Removes the parts in the folder that no process holds locked. The lock is taken before the name
// is looked at again, and the part removed while it is held, so that a process making a part of
// that name either finds it gone once it has the lock (and takes another name) or keeps it.
void removeAbandonedParts (const std::string& folder)
{
    DIR* listing = opendir (folder.c_str());

    if (listing == nullptr)
        return;

    const int folderDescriptor = dirfd (listing);

    while (const auto* entry = readdir (listing))
    {
        if (! isPartName (entry->d_name))
            continue;

        const int part = openat (folderDescriptor, entry->d_name,
                                 O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);

        if (part < 0)
            continue;

        struct stat info;

        if (fstat (part, &info) == 0 && S_ISREG (info.st_mode) && flock (part, LOCK_EX | LOCK_NB) == 0 &&
            stillNamed (part, folderDescriptor, entry->d_name))
            unlinkat (folderDescriptor, entry->d_name, 0);

        close (part);
    }

    closedir (listing);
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
    removeAbandonedParts (folder);

    descriptor = ::open (folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);

    // The file gets its name through /proc, so without /proc it could get none. It is locked as
    // a named part is, for the moment it has a name on its way into place.
    if (descriptor >= 0 && access (pathOfDescriptor (descriptor).c_str(), F_OK) == 0)
    {
        flock (descriptor, LOCK_EX);
        return {};
    }

    if (descriptor >= 0)
    {
        close (descriptor);
        descriptor = -1;
    }
    else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    {
        return posix::describeError (errno);
    }

    return createNamed();
}

std::string PartFile::createNamed()
{
    const int folderDescriptor = ::open (folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);

    if (folderDescriptor < 0)
        return posix::describeError (errno);

    std::string problem = "no temporary file could be made beside it";

    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt)
    {
        const auto fresh = freshName();
        const auto path = folder + "/" + fresh;

        // Armed before it exists: a signal between the two would otherwise leave it.
        arm (path);
        const int part =
            openat (folderDescriptor, fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const int error = errno;

        // Until it is locked, another render's clean-up may take it for abandoned and remove it.
        if (part >= 0 && flock (part, LOCK_EX) == 0 && stillNamed (part, folderDescriptor, fresh.c_str()))
        {
            descriptor = part;
            name = path;
            problem.clear();
            break;
        }

        disarm (path);

        if (part >= 0 && stillNamed (part, folderDescriptor, fresh.c_str()))
            unlinkat (folderDescriptor, fresh.c_str(), 0); // the lock was not had

        if (part >= 0)
            close (part);
        else if (error != EEXIST)
        {
            problem = posix::describeError (error);
            break;
        }
    }

    close (folderDescriptor);
    return problem;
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
            return posix::describeError (error);
    }

    return "no name could be found for it beside it";
}

std::string PartFile::moveTo (const std::string& path)
{
    if (descriptor < 0)
        return "it could not be written";

    // What closing the file tells (a file system that writes on close, as NFS does, reports its
    // errors there) is told by closing a copy of its descriptor: a file without a name can only
    // be given one through its own, and the lock stays with it until it is in place.
    const int copy = dup (descriptor);

    if (copy < 0 || close (copy) != 0)
        return posix::describeError (errno);

    if (name.empty())
        if (const auto problem = giveName(); ! problem.empty())
            return "it could not be moved into place: " + problem;

    if (rename (name.c_str(), path.c_str()) != 0)
        return "it could not be moved into place: " + posix::describeError (errno);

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
} // namespace velmora::output
