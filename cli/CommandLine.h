#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora::cli
{
// What the command line asks of the program before any window exists:
//
//   velmora [--device TEXT] [FOLDER]   the window, with FOLDER loaded as if chosen with Load,
//                                      playing on the device TEXT names
//   velmora render FOLDER -o OUT       the sound written to a file, without a window
//   velmora --list-devices             the devices that can play, a line each
//   velmora --help | --version
//
// Returns the exit status when the command line has been dealt with (help, version, the devices,
// a render, or an error told in one line on standard error with status 2), or nothing when the
// window should start, with what it starts with.
struct WindowStart
{
    std::string folder;     // to load at start, or empty
    std::string deviceLine; // the device to play on (audio/OutputDevices.h), or empty: the default
};

std::optional<int> handleCommandLine (int argc, const char* const* argv, WindowStart& start);

// "Velmora 1.0".
std::string versionText();

// The program's two commands: "velmora" and "velmora render".
enum class Command
{
    velmora,
    render
};

// An option as its command declares it (cli/Options.cpp), as its help lists it.
struct DeclaredOption
{
    std::vector<std::string> names;   // "-o", "--output"; "--" for the end of the options
    std::string value;                // "OUT", "LOW HIGH"; empty for a flag
    std::vector<std::string> choices; // the only values it takes, where it has a list of them
    std::string description;
};

// The command's options, in the order its help lists them, "--" last.
std::vector<DeclaredOption> declaredOptions (Command command);

// The text of "velmora --help" or "velmora render --help".
std::string helpText (Command command);
} // namespace velmora::cli
