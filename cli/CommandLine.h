#pragma once

#include <optional>
#include <string>

namespace velmora::cli
{
// What the command line asks of the program before any window exists:
//
//   velmora [FOLDER]               the window, with FOLDER loaded as if chosen with Load
//   velmora render FOLDER -o OUT   the sound written to a file, without a window
//   velmora --help | --version
//
// Returns the exit status when the command line has been dealt with (help, version, a render, or
// an error told in one line on standard error with status 2), or nothing when the window should
// start; then `folder` holds the folder to load at start, or is empty.
std::optional<int> handleCommandLine (int argc, const char* const* argv, std::string& folder);

// "Velmora 1.0".
std::string versionText();
} // namespace velmora::cli
