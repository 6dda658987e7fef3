/*
 * Works out the user's home and music folders, builds recording paths beneath them and makes
 * missing folders. The music lookups start from homeFolder(), and an empty string travels from
 * there through musicFolder() and velmoraMusicFolder() to suggestedRecordingPath(). Nothing is
 * cached, so a changed HOME or user-dirs.dirs counts at the next call. Only makeFolder() changes
 * the disk, so a suggested path may lie in a folder that does not exist yet.
 */
#include "UserFolders.h"

#include "posix/Posix.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::desktop
{
namespace
{
// user-dirs.dirs is a few hundred bytes; more than this is not one.
constexpr size_t userDirsLimit = 64 * 1024;

bool isFolder (const std::string& path)
{
    struct stat status
    {
    };
    return ::stat (path.c_str(), &status) == 0 && S_ISDIR (status.st_mode);
}

// The file's text when it is a regular file; opened without blocking, so that a FIFO or a device
// under its name is turned away instead of waited on.
std::string regularFileText (const std::string& path)
{
    const posix::Descriptor file (::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    const int fd = file.get();

    if (fd < 0)
        return {};

    std::string text;
    struct stat status
    {
    };

    // Asking the open descriptor, not the path, means the file checked is the file read.
    if (::fstat (fd, &status) == 0 && S_ISREG (status.st_mode))
    {
        char buffer[4096];

        while (text.size() < userDirsLimit)
        {
            const auto got = posix::retryOnInterrupt ([&] { return ::read (fd, buffer, sizeof (buffer)); });

            if (got <= 0)
                break;

            text.append (buffer, (size_t) got);
        }
    }

    return text;
}

std::string childOf (const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string trimmed (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t\r");

    if (first == std::string::npos)
        return {};

    return text.substr (first, text.find_last_not_of (" \t\r") - first + 1);
}

// XDG_MUSIC_DIR="$HOME/Music" (or an absolute path), as xdg-user-dirs writes it.
std::string musicFolderFromUserDirs (const std::string& home)
{
    const auto text = regularFileText (childOf (home, ".config/user-dirs.dirs"));
    const std::string key = "XDG_MUSIC_DIR";
    size_t start = 0;

    while (start < text.size())
    {
        auto end = text.find ('\n', start);
        // A last line without a newline runs to the end of the text; start then lands past it and
        // ends the loop.
        end = end == std::string::npos ? text.size() : end;
        const auto line = trimmed (text.substr (start, end - start));
        start = end + 1;

        if (line.compare (0, key.size(), key) != 0 || line.find ('=') == std::string::npos)
            continue;

        auto value = trimmed (line.substr (line.find ('=') + 1));

        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr (1, value.size() - 2);

        // With home /home/ann, $HOME/Music becomes /home/ann/Music; a root home adds nothing,
        // giving /Music instead of //Music.
        if (value.compare (0, 5, "$HOME") == 0)
            value = (home == "/" ? "" : home) + value.substr (5);

        // A value that fails here does not end the search: a later matching line may still name a
        // folder.
        if (! value.empty() && value[0] == '/' && isFolder (value))
            return value;
    }

    return {};
}
} // namespace

std::string homeFolder()
{
    const char* home = std::getenv ("HOME");

    if (home == nullptr)
        if (const auto* account = ::getpwuid (::getuid()))
            home = account->pw_dir;

    if (home == nullptr || home[0] != '/')
        return {};

    std::string folder = home;

    // Turns /home/ann/ into /home/ann but keeps a lone /, the two forms childOf expects.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();

    return folder;
}

std::string musicFolder()
{
    const auto home = homeFolder();

    if (home.empty())
        return {};

    const auto fromUserDirs = musicFolderFromUserDirs (home);
    return fromUserDirs.empty() ? childOf (home, "Music") : fromUserDirs;
}

std::string velmoraMusicFolder()
{
    const auto music = musicFolder();
    return music.empty() ? music : childOf (music, "Velmora");
}

std::string makeFolder (const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return "\"" + path + "\" is not a full path";

    // For /a/b this tries /a, then the whole path once no slash is left; the search starts at 1 to
    // skip the root.
    for (size_t end = path.find ('/', 1);; end = path.find ('/', end + 1))
    {
        const auto part = path.substr (0, end);

        // A folder that stands is passed, whether or not it could be made here.
        if (! part.empty() && part.back() != '/' && ! isFolder (part) && ::mkdir (part.c_str(), 0777) != 0)
        {
            // Kept at once, since building the message could change errno.
            const int error = errno;

            // EEXIST may mean that another process made the folder after the check above, so
            // isFolder decides.
            if (error != EEXIST)
            {
                return "cannot make " + part + ": " + posix::errorWords (error);
            }

            if (! isFolder (part))
                return part + " is not a folder";
        }

        if (end == std::string::npos)
            return {};
    }
}

std::string suggestedRecordingPath (juce::Time now)
{
    const auto folderPath = velmoraMusicFolder();

    if (folderPath.empty())
        return {};

    // Decoding as UTF-8 keeps accented letters in the folder's name; JUCE's plain char*
    // constructor expects ASCII.
    const juce::File folder (juce::String::fromUTF8 (folderPath.c_str()));
    return folder.getChildFile ("velmora-" + now.formatted ("%Y-%m-%d-%H%M%S") + ".wav")
        .getFullPathName()
        .toStdString();
}
} // namespace velmora::desktop
