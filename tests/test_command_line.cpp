// The words of "velmora [FOLDER]": which folder the window starts with, or the status the program
// ends with instead. Run in a folder of its own that holds folders named like options.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

namespace
{
using velmora::cli::Command;
using velmora::cli::declaredOptions;

// How a document lists options: as the help does ("  -o, --output OUT   the audio ..."), or as a
// manual page's tagged paragraphs (".TP" then ".BI \-o " OUT\fR, " \-\-output " OUT"").
enum class Layout
{
    help,
    manPage
};

// The documents that list the options of a command, each list from the line that starts with
// `from` to the next that starts with `to`. A list that moves to another document moves here: the
// README's is found by its first line, as the help prints it.
const struct
{
    const char* path; // in the source tree
    Command command;
    Layout layout;
    const char* from;
    const char* to;
} documents[] = {
    { "packaging/velmora.1", Command::velmora, Layout::manPage, ".SH OPTIONS", ".SS render" },
    { "packaging/velmora.1", Command::render, Layout::manPage, ".SS render", ".SH " },
    { "docs/render-and-record.md", Command::render, Layout::help, "  -o, --output OUT", "```" },
};

// What a line of a manual page shows: its font macro's words ("\fR", "\-" and the like read as
// they print), run together by .BI and its kind, with spaces between by .B and .I.
std::string shownOnManPage (const std::string& line)
{
    if (line.empty() || line[0] != '.')
        return line;

    const auto macroEnd = line.find (' ');
    const auto macro = line.substr (0, macroEnd);
    const bool alternating = macro.size() == 3;
    std::string shown;

    for (size_t at = macroEnd; at < line.size();)
    {
        if (line[at] == ' ')
        {
            ++at;
            continue;
        }

        const bool quoted = line[at] == '"';
        const auto end = quoted ? line.find ('"', at + 1) : line.find (' ', at);
        const auto word = line.substr (at + (quoted ? 1 : 0), end - at - (quoted ? 1 : 0));
        shown += (shown.empty() || alternating ? "" : " ") + word;
        at = end == std::string::npos ? line.size() : end + (quoted ? 1 : 0);
    }

    std::string text;

    for (size_t at = 0; at < shown.size(); ++at)
    {
        if (shown[at] != '\\' || at + 1 == shown.size())
            text += shown[at];
        else if (shown[at + 1] == 'f')
            at += 2; // a change of font
        else if (shown.compare (at + 1, 3, "(dq") == 0)
            text += '"', at += 3;
        else if (shown[at + 1] == '&')
            ++at;
        else
            text += shown[++at]; // "\-", "\ "
    }

    return text;
}

// The names and values of one list's entry: "-o, --output OUT" or "-o OUT, --output OUT" gives
// each of -o and --output the value OUT; "--format wav16|wav24" gives --format "wav16|wav24".
std::map<std::string, std::string> namesAndValues (const std::string& tag)
{
    std::map<std::string, std::string> listed;
    std::vector<std::string> names;
    std::istringstream entries (tag);

    for (std::string entry; std::getline (entries, entry, ',');)
    {
        std::istringstream words (entry);
        std::string name, value, word;
        words >> name;

        while (words >> word)
            value += (value.empty() ? "" : " ") + word;

        names.push_back (name);

        if (! value.empty())
            for (const auto& valued : names)
                listed[valued] = value;

        listed.emplace (name, value);
    }

    return listed;
}

// Each option the document lists in its list for the command, with its value as written.
std::map<std::string, std::string> optionsListed (const std::string& text, Layout layout,
                                                  const std::string& from, const std::string& to)
{
    std::map<std::string, std::string> listed;
    std::istringstream lines (text);
    bool inList = false, tagNext = false;

    for (std::string line; std::getline (lines, line);)
    {
        if (! inList)
        {
            inList = line.rfind (from, 0) == 0;

            if (! inList)
                continue;
        }
        else if (line.rfind (to, 0) == 0)
        {
            break;
        }

        std::string tag;

        if (layout == Layout::manPage)
        {
            if (tagNext)
                tag = shownOnManPage (line);

            tagNext = line == ".TP";
        }
        else if (line.rfind ("  -", 0) == 0)
        {
            // The tag ends where two spaces part it from its description.
            tag = line.substr (2, line.find ("  ", 2) - 2);
        }

        if (tag.rfind ("-", 0) == 0)
            for (const auto& [name, value] : namesAndValues (tag))
                listed[name] = value;
    }

    return listed;
}

std::string contentsOf (const std::string& path)
{
    std::ifstream file (std::string (VELMORA_SOURCE_DIR) + "/" + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace

TEST (DeclaredOptions, TheManualsListEveryOptionWithItsValueAndNoOtherOption)
{
    for (const auto& document : documents)
    {
        const auto text = contentsOf (document.path);
        ASSERT_FALSE (text.empty()) << document.path << " cannot be read";
        const auto listed = optionsListed (text, document.layout, document.from, document.to);
        EXPECT_FALSE (listed.empty())
            << document.path << " lists no option from a line that starts with \"" << document.from << "\"";
        const auto options = declaredOptions (document.command);
        std::map<std::string, const velmora::cli::DeclaredOption*> declared;
        std::vector<std::string> differences;

        for (const auto& option : options)
            for (const auto& name : option.names)
                declared[name] = &option;

        for (const auto& [name, option] : declared)
        {
            std::string choices;

            for (const auto& choice : option->choices)
                choices += (choices.empty() ? "" : "|") + choice;

            const auto entry = listed.find (name);

            if (entry == listed.end())
                differences.push_back (name + " is not listed");
            else if (entry->second != option->value && (choices.empty() || entry->second != choices))
                differences.push_back (name + " is listed with \"" + entry->second + "\", not \"" +
                                       option->value + "\"" +
                                       (choices.empty() ? "" : " or \"" + choices + "\""));
        }

        for (const auto& entry : listed)
            if (declared.count (entry.first) == 0)
                differences.push_back (entry.first + " is listed, but no such option is declared");

        EXPECT_EQ (differences, std::vector<std::string> {})
            << document.path << ", from the line \"" << document.from << "\"";
    }
}

TEST (DeclaredOptions, TheHelpGivesEachOptionALineWithItsValueWithinItsWidth)
{
    for (const auto command : { Command::velmora, Command::render })
    {
        const auto help = velmora::cli::helpText (command);
        EXPECT_EQ (help.rfind ("Usage: velmora", 0), 0u) << help;
        std::istringstream lines (help);

        for (std::string line; std::getline (lines, line);)
            EXPECT_LE (line.size(), 100u) << line;

        for (const auto& option : declaredOptions (command))
        {
            std::string tag;

            for (const auto& name : option.names)
                tag += (tag.empty() ? "" : ", ") + name;

            if (! option.value.empty())
                tag += " " + option.value;

            // The tag, then its description's first words after two spaces or more.
            const auto start = help.find ("\n  " + tag + "  ");
            ASSERT_NE (start, std::string::npos) << tag << " has no line of its own in\n" << help;
            const auto lineEnd = help.find ('\n', start + 1);
            const auto line = help.substr (start + 1, lineEnd - start - 1);
            const auto firstWord = option.description.substr (0, option.description.find (' '));
            EXPECT_NE (line.find ("  " + firstWord, 2 + tag.size()), std::string::npos) << line;
        }
    }
}

TEST_F (CommandLine, AnOptionThatAnswersByItselfCountsWhereItStands)
{
    const struct
    {
        std::vector<std::string> words;
        std::string answer;
    } cases[] = {
        { { "--help", "-x" }, "status 0" },
        { { "-x", "--help" }, "status 2" },
        { { "--version", "nowhere" }, "status 0" },
        { { "nowhere", "--version" }, "status 0" },
        { { "--loud=3", "--version" }, "status 2" },
        // An option's value, whatever it looks like.
        { { "--device", "--version" }, "status 2" },
        { { "--device" }, "status 2" },
        // "render" is the command only as the first word.
        { { "data", "render" }, "status 2" },
    };

    for (const auto& [words, answer] : cases)
    {
        std::string given;

        for (const auto& word : words)
            given += "[" + word + "] ";

        EXPECT_EQ (answerTo (words), answer) << given;
    }
}
