/*
 * Sorts an output path into a kind once, in the constructor, and lets the later steps follow from
 * that kind. A caller may ask problem() first; to write, it calls open(), fills the stream's
 * descriptor or the temporary file, and ends with complete(), which closes the stream or puts the
 * file in place. A refused target keeps its reason, which problem() and open() both return.
 */
#include "OutputTarget.h"

#include "posix/Posix.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velmora::output
{
namespace
{
std::string folderOf (const std::string& path)
{
    const auto slash = path.rfind ('/');

    if (slash == std::string::npos)
        return ".";

    // For "/song.wav" the part before the slash is empty, so the root is named explicitly.
    return slash == 0 ? "/" : path.substr (0, slash);
}

// The name a dangling symbolic link points to, through any links before it.
std::string danglingLinkTarget (std::string path)
{
    // The limit ends the walk when links point at each other in a circle.
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info;

        // A name that does not exist yet ends the walk too: it is the file to be made.
        if (lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return path;

        std::vector<char> target (4096);
        const auto length = readlink (path.c_str(), target.data(), target.size() - 1);

        if (length < 0)
            return path;

        // readlink() adds no terminating zero, so the string is built from the length. A relative
        // target counts from the link's own folder: a link "out/a" to "b/c.wav" gives
        // "out/b/c.wav".
        const std::string next (target.data(), (size_t) length);
        path = next.front() == '/' ? next : folderOf (path) + "/" + next;
    }

    return path;
}

// Each text must begin with "it ", because the constructor cuts those three characters off to say
// "standard output is a folder".
std::string kindOfNonFile (mode_t mode)
{
    if (S_ISDIR (mode))
        return "it is a folder";
    if (S_ISBLK (mode))
        return "it is a block device, which takes no audio file";
    if (S_ISSOCK (mode))
        return "it is a socket, which takes no audio file";

    return "it is neither a file nor a stream";
}

bool isStreamKind (int fileType)
{
    // Sockets are taken only as standard output; one named by a path is refused in the
    // constructor.
    return S_ISFIFO (fileType) || S_ISCHR (fileType) || S_ISSOCK (fileType);
}
} // namespace

OutputTarget::OutputTarget (const std::string& path, int standardOutput)
{
    if (path.empty())
    {
        reason = "no file is named";
        return;
    }

    if (path == "-")
    {
        struct stat info;

        // The order matters: a terminal is also a character device, so it has to be caught before
        // the stream kinds.
        if (fstat (standardOutput, &info) != 0)
            reason = "standard output is closed";
        else if (isatty (standardOutput))
            reason = "standard output is a terminal";
        else if (S_ISREG (info.st_mode) && (fcntl (standardOutput, F_GETFL) & O_APPEND) == 0)
            kind = Kind::standardOutputFile;
        else if (S_ISREG (info.st_mode) || isStreamKind (info.st_mode))
            kind = Kind::standardOutputStream; // a file opened to append cannot be gone back in
        else
            reason = "standard output " + kindOfNonFile (info.st_mode).substr (3);

        // ownsDescriptor stays false, so neither complete() nor the destructor closes standard
        // output.
        descriptor = standardOutput;
        return;
    }

    struct stat info;

    // stat() follows links, so a link to an existing file is judged by its target, and a dangling
    // one gives ENOENT like a free name.
    if (stat (path.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
        {
            reason = posix::describeError (errno);
            return;
        }

        // A new file, or the target of a dangling symbolic link, which is made there.
        finalPath = danglingLinkTarget (path);
        struct stat folder;

        if (stat (folderOf (finalPath).c_str(), &folder) != 0 || ! S_ISDIR (folder.st_mode))
            reason = "its folder does not exist";
        else
            kind = Kind::newFile;

        return;
    }

    if (S_ISREG (info.st_mode))
    {
        // With links resolved, the later rename replaces the target and not the link. The path as
        // given serves if realpath() fails.
        char* real = realpath (path.c_str(), nullptr);
        finalPath = real != nullptr ? real : path;
        std::free (real);

        // Root may write anything; a file marked read-only for everyone was marked so on purpose.
        if ((info.st_mode & 0222) == 0)
            reason = "it is read-only";
        else if (access (finalPath.c_str(), W_OK) != 0)
            reason = errno == EROFS ? posix::describeError (errno) : "you may not write it";
        else
            kind = Kind::existingFile;

        // Keeps the permission bits without the file type: 0100644 becomes 0644.
        existingMode = info.st_mode & 07777;
        existingOwner = info.st_uid;
        existingGroup = info.st_gid;
        hasOtherNames = info.st_nlink > 1;
        return;
    }

    if (S_ISFIFO (info.st_mode) || S_ISCHR (info.st_mode))
    {
        finalPath = path;

        if (access (path.c_str(), W_OK) != 0)
            reason = "you may not write it";
        else
            kind = S_ISFIFO (info.st_mode) ? Kind::fifo : Kind::characterDevice;

        return;
    }

    reason = kindOfNonFile (info.st_mode);
}

OutputTarget::~OutputTarget()
{
    if (ownsDescriptor)
        close (descriptor);
}

bool OutputTarget::isStream() const noexcept
{
    // Standard output into a regular file counts too, since it is written through its descriptor
    // with no temporary file. A video is therefore refused there as well.
    return kind == Kind::fifo || kind == Kind::characterDevice || kind == Kind::standardOutputStream ||
           kind == Kind::standardOutputFile;
}

std::string OutputTarget::problem (bool streamable) const
{
    switch (kind)
    {
    case Kind::refused:
        return reason;
    case Kind::fifo:
    case Kind::characterDevice:
    case Kind::standardOutputStream:
        return streamable ? std::string() : "FLAC cannot be written as a stream (WAV can)";
    case Kind::standardOutputFile:
        // The descriptor of a regular file can be gone back in, so FLAC is accepted too.
        return {};
    case Kind::newFile:
    case Kind::existingFile:
        break;
    }

    // Whether the folder takes a file: the one that will be written first.
    OutputTarget trial (finalPath);
    // The trial has a temporary file of its own, which goes when it is destroyed; this object's
    // stays untouched.
    return trial.makeTemporaryFile();
}

std::string OutputTarget::open (bool waitForReader)
{
    switch (kind)
    {
    case Kind::refused:
        return reason;
    case Kind::newFile:
    case Kind::existingFile:
        return makeTemporaryFile();
    case Kind::standardOutputStream:
    case Kind::standardOutputFile:
        return {};
    case Kind::fifo:
    case Kind::characterDevice:
        break;
    }

    // A FIFO without a reader refuses a writer that will not wait.
    descriptor = ::open (finalPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    // ENXIO is the answer of a FIFO without a reader. The second open leaves out O_NONBLOCK and so
    // sleeps until one comes, starting again if a signal interrupts it.
    if (descriptor < 0 && errno == ENXIO && kind == Kind::fifo)
    {
        if (! waitForReader)
            return "no program reads from it";

        descriptor = posix::retryOnInterrupt (
            [this] { return ::open (finalPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC); });
    }

    if (descriptor < 0)
        return posix::describeError (errno);

    ownsDescriptor = true;
    // Back to blocking mode, so that writes wait for a slow reader instead of failing with EAGAIN.
    fcntl (descriptor, F_SETFL, fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);

    // The constructor opens nothing, so a terminal named by its path is found only here. The
    // descriptor is already owned, and the destructor closes it.
    if (isatty (descriptor))
        return "it is a terminal";

    return {};
}

std::string OutputTarget::makeTemporaryFile()
{
    // The same folder as the final file, because a rename cannot cross file systems.
    return part.create (folderOf (finalPath));
}

std::string OutputTarget::complete()
{
    if (isStream())
    {
        // close() can report a write that failed late. Ownership is dropped either way, so that
        // the destructor does not close the same number again.
        const bool closed = ! ownsDescriptor || close (descriptor) == 0;
        ownsDescriptor = false;
        return closed ? std::string() : posix::describeError (errno);
    }

    if (! part.exists())
        return "it could not be written";

    // Whatever took the name meanwhile, only a regular file is ever replaced.
    struct stat now;

    // lstat() does not follow links, so a link that took the name meanwhile is refused as well. A
    // missing name is fine.
    if (lstat (finalPath.c_str(), &now) == 0 && ! S_ISREG (now.st_mode))
        return "it is no longer a file";

    if (kind == Kind::existingFile && hasOtherNames)
        return copyIntoTarget();

    if (kind == Kind::existingFile)
    {
        // Set through the descriptor, before the move gives the file its name.
        fchmod (part.fileDescriptor(), existingMode);

        // Root can give the new file the old one's owner; anyone else makes it their own.
        const bool ownerKept =
            geteuid() != 0 || fchown (part.fileDescriptor(), existingOwner, existingGroup) == 0;
        juce::ignoreUnused (ownerKept);
    }

    return part.moveTo (finalPath);
}

std::string OutputTarget::copyIntoTarget()
{
    // Every name of the file gets the new sound: it goes into the file itself.
    const int to = ::open (finalPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    std::string problem;

    if (to < 0)
        problem = posix::describeError (errno);

    std::vector<char> buffer (1 << 16);

    // Reading by offset from 0 makes the writer's last position in the temporary file irrelevant.
    // If the open above failed, `problem` is set and the loop does not run.
    for (off_t offset = 0; problem.empty();)
    {
        const auto got = pread (part.fileDescriptor(), buffer.data(), buffer.size(), offset);

        if (got == 0)
            break;

        if (got < 0 || ! posix::writeAll (to, buffer.data(), (size_t) got, problem))
            problem = problem.empty() ? posix::describeError (errno) : problem;
        else
            offset += got;
    }

    // An error on closing counts only if nothing failed earlier, so the first reason is the one
    // told.
    if (to >= 0 && close (to) != 0 && problem.empty())
        problem = posix::describeError (errno);

    return problem.empty() ? problem : "it could not be written in place: " + problem;
}
} // namespace velmora::output
