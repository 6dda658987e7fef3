// The words of "velmora [FOLDER]": which folder the window starts with, or the status the program
// ends with instead. Run in a folder of its own that holds folders named like options.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

namespace
{
namespace fs = std::filesystem;

class CommandLine : public testing::Test
{
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        place = fs::temp_directory_path() / ("velmora-command-line-" + std::to_string (::getpid()));
        fs::create_directories (place);

        for (const auto* name : { "data", "-x", "--help", "--", "render" })
            fs::create_directory (place / name);

        fs::current_path (place);
    }

    void TearDown() override
    {
        fs::current_path (previous);
        fs::remove_all (place);
    }

    // "window" or "window with NAME" when the window should start, or "status N".
    std::string answerTo (std::vector<std::string> words) const
    {
        words.insert (words.begin(), "velmora");
        std::vector<const char*> argv;

        for (const auto& word : words)
            argv.push_back (word.c_str());

        velmora::cli::WindowStart start { "(untouched)", "(untouched)" };

        if (const auto status = velmora::cli::handleCommandLine ((int) argv.size(), argv.data(), start))
            return "status " + std::to_string (*status);

        const auto& folder = start.folder;

        if (folder.empty())
            return "window";

        const fs::path path (folder);
        return path.parent_path() == fs::current_path()
                   ? "window with " + path.filename().string()
                   : "window with " + folder + ", outside the test's folder";
    }

    fs::path previous, place;
};
} // namespace

TEST_F (CommandLine, AfterTwoDashesEveryWordIsAFolder)
{
    const struct
    {
        std::vector<std::string> words;
        std::string answer;
    } cases[] = {
        { {}, "window" },
        { { "data" }, "window with data" },
        { { "--" }, "window" },
        { { "--", "-x" }, "window with -x" },
        { { "--", "--help" }, "window with --help" },
        { { "--", "--" }, "window with --" },
        { { "--", "render" }, "window with render" },
        { { "data", "--" }, "window with data" },
        // As any other folder that is not there, or one too many.
        { { "--", "--version" }, "status 2" },
        { { "--", "-x", "data" }, "status 2" },
        { { "data", "--", "--version" }, "status 2" },
        // Before "--", options are what they always were.
        { { "-x" }, "status 2" },
        { { "-x", "--" }, "status 2" },
        { { "--version", "--" }, "status 0" },
    };

    for (const auto& [words, answer] : cases)
    {
        std::string given;

        for (const auto& word : words)
            given += "[" + word + "] ";

        EXPECT_EQ (answerTo (words), answer) << given;
    }
}
