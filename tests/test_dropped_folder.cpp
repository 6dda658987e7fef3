// What a drop on the window names, from the text/uri-list a file manager sends, and what it then
// loads: a table of the lists file managers send and of those that must load nothing, and real
// folders and files for what a path comes to. The whole program's drops are
// program.droppingAFolderOrAFileInItLoadsTheFolder and its URI forms' test.
#include "panel/DroppedFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

using namespace velmora;

TEST (DroppedFolder, TheFirstFileUriOfTheListInAnyFormItsEscapesDecodedByteForByte)
{
    struct Case
    {
        const char* name;
        std::string list;
        std::string path; // empty: refused
        std::string why;
    };
    const std::vector<Case> cases {
        { "file:///", "file:///home/ann/cmb-tt\r\n", "/home/ann/cmb-tt", "" },
        { "localhost, any case", "FILE://LocalHost/data/x\r\n", "/data/x", "" },
        { "file:/ without a host", "file:/data/x", "/data/x", "" },
        { "comments and blank lines first", "# from Nautilus\r\n\r\nfile:///a\r\nfile:///b\r\n", "/a", "" },
        { "spaces and tabs after the URI", "file:///a \t\r\n", "/a", "" },
        { "escapes: a space, UTF-8, a byte that is not UTF-8", "file:///Daten%20%CE%A9/%ff",
          "/Daten \xce\xa9/\xff", "" },
        { "a file on another machine", "file://server/share/x", "",
          "\"file://server/share/x\" names a file on another machine" },
        { "a host and no path", "file://localhost", "",
          "\"file://localhost\" names a file on another machine" },
        { "another scheme", "https://example.org/x", "", "\"https://example.org/x\" is not a file" },
        { "a relative file URI", "file:data/x", "", "\"file:data/x\" is not a file" },
        { "a broken escape", "file:///a%2", "", "\"file:///a%2\" holds a broken escape" },
        { "an escape that is not hex", "file:///a%g0", "", "\"file:///a%g0\" holds a broken escape" },
        { "a NUL", "file:///a%00b", "", "\"file:///a%00b\" holds a NUL, which no path can" },
        { "only comments", "# nothing\r\n", "", "it names no file" },
        { "nothing", "", "", "it names no file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto dropped = pathFromUriList (c.list);
        EXPECT_EQ (dropped.path, c.path);
        EXPECT_EQ (dropped.why, c.why);
    }
}

TEST (DroppedFolder, AFolderLoadsItselfAFileItsFolderAndAPathThatIsGoneNothing)
{
    const auto root =
        std::filesystem::temp_directory_path() / ("velmora-drop-" + std::to_string (::getpid()));
    std::filesystem::create_directories (root / "data");
    std::ofstream (root / "data" / "conf1_min.dat") << "1 1\n";

    const auto folder = (root / "data").string();
    EXPECT_EQ (folderToLoad ({ folder, {} }).path, folder);
    EXPECT_EQ (folderToLoad ({ folder + "/conf1_min.dat", {} }).path, folder);
    EXPECT_EQ (folderToLoad ({ "/", {} }).path, "/");

    const auto gone = folderToLoad ({ folder + "/gone", {} });
    EXPECT_TRUE (gone.path.empty());
    EXPECT_EQ (gone.why, folder + "/gone is gone");

    // A refusal passes through as it was.
    EXPECT_EQ (folderToLoad ({ {}, "it names no file" }).why, "it names no file");

    std::filesystem::remove_all (root);
}
