// Where recordings and exports go, found from HOME and the desktop's folder list without JUCE: no
// folder at the root without a home, no blocking read of a FIFO, and a folder made or a clear
// reason why not.
#include "DataTestSupport.h"
#include "desktop/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

using namespace velmora;
using velmora::datatest::TempFolder;

namespace
{
// Sets HOME for one test and puts it back.
class HomeVariable
{
public:
    explicit HomeVariable (const std::optional<std::string>& value)
    {
        if (const char* old = std::getenv ("HOME"))
            saved = old;

        if (value)
            ::setenv ("HOME", value->c_str(), 1);
        else
            ::unsetenv ("HOME");
    }

    ~HomeVariable()
    {
        if (saved)
            ::setenv ("HOME", saved->c_str(), 1);
        else
            ::unsetenv ("HOME");
    }

private:
    std::optional<std::string> saved;
};
} // namespace

TEST (UserFolders, WithoutAUsableHomeNothingIsNamed)
{
    // name|HOME|the home folder
    const struct
    {
        const char* name;
        const char* home;
        const char* expected;
    } cases[] {
        { "empty", "", "" },
        { "relative", "home/ann", "" },
        { "absolute", "/home/ann", "/home/ann" },
        { "with a slash at its end", "/home/ann/", "/home/ann" },
        { "the root", "/", "/" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const HomeVariable home (std::string (c.home));
        EXPECT_EQ (desktop::homeFolder(), c.expected);
        EXPECT_EQ (desktop::velmoraMusicFolder().empty(), std::string (c.expected).empty());
    }

    const HomeVariable root ("/");
    EXPECT_EQ (desktop::musicFolder(), "/Music");
}

TEST (UserFolders, TheMusicFolderIsTheDesktopsWhenItsListNamesOneThatStands)
{
    TempFolder folder;
    const auto home = folder.path.string();
    const HomeVariable variable (home);
    std::filesystem::create_directories (folder.path / ".config");
    std::filesystem::create_directory (folder.path / "Tunes");
    const auto list = folder.file (".config/user-dirs.dirs");

    // name|user-dirs.dirs (none when empty)|the music folder, under HOME
    const struct
    {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] {
        { "no list", "", "/Music" },
        { "$HOME/Tunes",
          "# written by xdg-user-dirs\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n",
          "/Tunes" },
        { "an absolute path", "XDG_MUSIC_DIR=\"" + home + "/Tunes\"\n", "/Tunes" },
        { "a folder that is not there", "XDG_MUSIC_DIR=\"$HOME/Gone\"\n", "/Music" },
        { "no music line", "XDG_DESKTOP_DIR=\"$HOME/Tunes\"\n", "/Music" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::filesystem::remove (list);

        if (! c.text.empty())
            folder.write (".config/user-dirs.dirs", c.text);

        EXPECT_EQ (desktop::musicFolder(), home + c.expected);
        EXPECT_EQ (desktop::velmoraMusicFolder(), home + c.expected + "/Velmora");
    }

    // A FIFO is passed over, not read: no writer will ever come.
    std::filesystem::remove (list);
    ASSERT_EQ (::mkfifo (list.c_str(), 0600), 0);
    EXPECT_EQ (desktop::musicFolder(), home + "/Music");
}

TEST (UserFolders, MakingAFolderMakesWhatIsMissingOrNamesWhatIsInTheWay)
{
    TempFolder folder;
    const auto base = folder.path.string();
    folder.write ("a file", "");

    // name|the folder to make, under the scratch folder|why not (empty: made)
    const struct
    {
        const char* name;
        std::string path;
        std::string why;
    } cases[] {
        { "two levels missing", "/Music/Velmora", "" },
        { "standing already", "/Music/Velmora", "" },
        { "a file in the way", "/a file/Velmora", base + "/a file is not a folder" },
        { "a file where it should be", "/a file", base + "/a file is not a folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (desktop::makeFolder (base + c.path), c.why);

        if (c.why.empty())
        {
            EXPECT_TRUE (std::filesystem::is_directory (base + c.path));
        }
    }

    EXPECT_EQ (desktop::makeFolder ("Music/Velmora"), "\"Music/Velmora\" is not a full path");
    EXPECT_FALSE (std::filesystem::exists ("Music"));
}
