/*
 * Gives a recording a newly created file, feeds its mono samples to libsndfile as two equal
 * channels, and ends with the file either completed or removed. The first failed write is kept in
 * `problem`, which blocks later writes and is what finish() and discard() report first. The class
 * holds its own descriptor beside libsndfile's handle, because only an open descriptor can show
 * whether the name still leads to the same file. finish(), discard() and the destructor all end in
 * close(), which may run more than once.
 */
#include "RecordingFile.h"

#include "output/AudioFileWriters.h"
#include "output/Output.h"
#include "posix/Posix.h"

#include <juce_core/juce_core.h>
#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::record
{
using output::nativeRate;
using output::whyNotWritten;

namespace
{
// Enough for every recording of one second; past it the folder is surely not what it seems.
constexpr int mostNamesTried = 1000;

// "folder/name-2.wav" for "folder/name.wav" and 2.
std::string numbered (const std::string& path, int number)
{
    // A dot counts as an extension only past the first character of the last path component:
    // "a.b/name" gives "a.b/name-2", and "a/.wav" gives "a/.wav-2".
    const auto slash = path.rfind ('/');
    const auto dot = path.rfind ('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const auto stemEnd = hasExtension ? dot : path.size();
    return path.substr (0, stemEnd) + "-" + std::to_string (number) + path.substr (stemEnd);
}

std::string whyNotCreated (int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return "its folder does not exist";

    return posix::errorWords (error);
}
} // namespace

struct RecordingFile::Sound
{
    SNDFILE* handle = nullptr;
    std::vector<float> interleaved;
};

RecordingFile::RecordingFile (int fd, std::string path, std::unique_ptr<Sound> s)
    : descriptor (fd), name (std::move (path)), sound (std::move (s))
{
}

// Closes without removing: a file that was neither finished nor discarded stays under its name.
RecordingFile::~RecordingFile()
{
    close();
}

std::unique_ptr<RecordingFile> RecordingFile::create (const std::string& path, std::string& why)
{
    int fd = -1;
    std::string chosen;

    for (int number = 1; number <= mostNamesTried && fd < 0; ++number)
    {
        chosen = number == 1 ? path : numbered (path, number);
        // O_EXCL makes the test for a free name and the creation one step, so two programs cannot
        // both get the same name. Only EEXIST moves on to the next number; another error ends the
        // search.
        fd = ::open (chosen.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd < 0 && errno != EEXIST)
        {
            why = whyNotCreated (errno);
            return nullptr;
        }
    }

    if (fd < 0)
    {
        why = "every name for it is taken";
        return nullptr;
    }

    auto sound = std::make_unique<Sound>();
    SF_INFO info {};
    info.samplerate = nativeRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // SF_FALSE leaves the descriptor open when libsndfile closes its handle, so closing it stays
    // this class's task.
    sound->handle = sf_open_fd (fd, SFM_WRITE, &info, SF_FALSE);

    if (sound->handle == nullptr)
    {
        why = sf_strerror (nullptr);
        ::close (fd);
        ::unlink (chosen.c_str());
        return nullptr;
    }

    // Has to be set before the first samples; libsndfile would otherwise add a PEAK chunk to a
    // float WAV.
    sf_command (sound->handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command (sound->handle, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    return std::unique_ptr<RecordingFile> (new RecordingFile (fd, chosen, std::move (sound)));
}

bool RecordingFile::write (const float* mono, size_t count)
{
    if (sound->handle == nullptr || ! problem.empty())
        return false;

    sound->interleaved.resize (count * 2);

    for (size_t n = 0; n < count; ++n)
        sound->interleaved[2 * n] = sound->interleaved[2 * n + 1] = mono[n];

    if (sf_writef_float (sound->handle, sound->interleaved.data(), (sf_count_t) count) == (sf_count_t) count)
        return true;

    problem = whyNotWritten (juce::File (juce::String::fromUTF8 (name.c_str())), sf_strerror (sound->handle));
    return false;
}

std::string RecordingFile::whyNotInPlace() const
{
    struct stat open
    {
    }, named {};

    // Device and inode must both match, so another file put under the same name does not pass for
    // this one.
    if (::fstat (descriptor, &open) == 0 && open.st_nlink > 0 && ::stat (name.c_str(), &named) == 0 &&
        named.st_dev == open.st_dev && named.st_ino == open.st_ino)
        return {};

    const auto slash = name.rfind ('/');
    struct stat folder
    {
    };

    if (slash != std::string::npos && ::stat (name.substr (0, slash + 1).c_str(), &folder) != 0)
        return "its folder is gone";

    return "the file was moved or removed";
}

std::string RecordingFile::finish()
{
    const auto closed = close();
    return problem.empty() ? closed : problem;
}

std::string RecordingFile::discard()
{
    // Asked before close(): without the descriptor fstat fails, and the file would be left behind.
    const bool inPlace = whyNotInPlace().empty();
    close();

    if (inPlace)
        ::unlink (name.c_str());

    return problem;
}

std::string RecordingFile::close()
{
    // libsndfile goes first, as it may still write through the descriptor. Both members are then
    // emptied, so a second call does nothing, and the first error is the one returned.
    std::string why;

    if (sound->handle != nullptr)
    {
        if (const int error = sf_close (sound->handle); error != 0)
            why = sf_error_number (error);

        sound->handle = nullptr;
    }

    if (descriptor >= 0)
    {
        if (::close (descriptor) != 0 && why.empty())
            why = whyNotCreated (errno);

        descriptor = -1;
    }

    return why;
}

std::string writeNewTextFile (const std::string& path, const std::string& text)
{
    posix::Descriptor file (
        ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666));

    if (! file.isOpen())
        return errno == EEXIST ? "a file of that name exists" : posix::describeError (errno);

    std::string problem;

    // Closed by hand because the destructor would lose the error of a late write.
    if (posix::writeAll (file.get(), text.data(), text.size(), problem))
        if (const int error = file.close(); error != 0)
            problem = posix::describeError (error);

    if (! problem.empty())
        unlink (path.c_str());

    return problem;
}
} // namespace velmora::record
