/*
 * Gives out samples by position from two sources behind one interface: a vector the caller holds,
 * repeated, or an unnamed temporary file. The file-backed sound goes through a fixed order: open()
 * takes the first folder that works, append() gathers samples in a buffer that flush() empties
 * into the file, and finish() writes the rest and allows reading.
 */
#include "NativeSound.h"

#include "posix/Posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velmora::output
{
namespace
{
constexpr size_t bufferedSamples = 1 << 16;

// A file in the folder that no name leads to: O_TMPFILE where the file system has it, else a
// named one that loses its name at once.
int unnamedFile (const std::string& folder)
{
    const int descriptor = ::open (folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);

    // Only these three errors mean that O_TMPFILE itself is not supported here. Others, such as a
    // missing folder, go back with errno intact for open() to report.
    if (descriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return descriptor;

    std::string name = folder + "/.velmora-sound-XXXXXX";
    const int named = mkostemp (name.data(), O_CLOEXEC);

    if (named >= 0)
        unlink (name.c_str());

    // The open descriptor keeps the unlinked file's data alive until it is closed.
    return named;
}
} // namespace

SoundInMemory::SoundInMemory (const std::vector<float>& samples, int repeats)
    : samples (samples), repeats (std::max (repeats, 0))
{
}

uint64_t SoundInMemory::size() const
{
    return (uint64_t) samples.size() * (uint64_t) repeats;
}

bool SoundInMemory::read (uint64_t start, size_t count, float* into) const
{
    // This also covers an empty vector or zero repeats: size() is then 0, so no samples are copied
    // and the modulo below never divides by zero.
    if (start + count > size())
        return false;

    while (count > 0)
    {
        // With 4 samples repeated 3 times, reading 5 from position 6 copies 2 from index 2, then 3
        // from index 0.
        const auto from = (size_t) (start % samples.size());
        const auto now = std::min (count, samples.size() - from);
        std::copy_n (samples.data() + from, now, into);
        into += now, start += now, count -= now;
    }

    return true;
}

SoundOnDisk::~SoundOnDisk()
{
    if (descriptor >= 0)
        close (descriptor);
}

std::string SoundOnDisk::open (const std::vector<std::string>& folders)
{
    int error = ENOENT;

    for (const auto& folder : folders)
    {
        if ((descriptor = unnamedFile (folder)) >= 0)
        {
            pending.reserve (bufferedSamples);
            return {};
        }

        error = errno;
    }

    return std::string ("no folder takes a temporary file: ") + std::strerror (error);
}

bool SoundOnDisk::append (const float* samples, size_t count)
{
    if (descriptor < 0 || finished || ! why.empty())
        return false;

    while (count > 0)
    {
        // With 65,000 samples pending and 1,000 arriving, 536 fill the buffer, which is flushed,
        // and 464 stay pending.
        const auto now = std::min (count, bufferedSamples - pending.size());
        pending.insert (pending.end(), samples, samples + now);
        samples += now, count -= now;

        if (pending.size() == bufferedSamples && ! flush())
            return false;
    }

    return true;
}

bool SoundOnDisk::flush()
{
    if (! posix::writeAll (descriptor, reinterpret_cast<const char*> (pending.data()),
                           pending.size() * sizeof (float), why))
        return false;

    // Counts samples, not bytes, and only after the whole buffer was written.
    kept += pending.size();
    pending.clear();
    return true;
}

bool SoundOnDisk::finish()
{
    if (descriptor < 0 || ! why.empty() || ! flush())
        return false;

    finished = true;
    return true;
}

uint64_t SoundOnDisk::size() const
{
    return kept + pending.size();
}

bool SoundOnDisk::read (uint64_t start, size_t count, float* into) const
{
    if (! finished || start + count > kept)
        return false;

    auto* bytes = reinterpret_cast<char*> (into);
    size_t left = count * sizeof (float);
    auto offset = (off_t) (start * sizeof (float));

    while (left > 0)
    {
        // pread takes its own offset and leaves the file position alone. It may return less than
        // asked, so the loop goes on from where it stopped.
        const auto got = posix::retryOnInterrupt ([&] { return pread (descriptor, bytes, left, offset); });

        if (got <= 0)
            return false;

        bytes += got, offset += got, left -= (size_t) got;
    }

    return true;
}

std::vector<std::string> foldersForSound (const std::string& outputPath)
{
    std::vector<std::string> folders;

    if (outputPath != "-")
    {
        const auto slash = outputPath.rfind ('/');
        // "song.wav" gives ".", "/song.wav" gives "/" and "out/song.wav" gives "out".
        folders.push_back (slash == std::string::npos ? "."
                           : slash == 0               ? "/"
                                                      : outputPath.substr (0, slash));
    }

    if (const char* temporary = std::getenv ("TMPDIR"); temporary != nullptr && *temporary != '\0')
        folders.emplace_back (temporary);

    folders.emplace_back ("/var/tmp");
    folders.emplace_back ("/tmp");
    return folders;
}
} // namespace velmora::output
