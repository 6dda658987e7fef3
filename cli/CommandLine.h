#pragma once

#include <optional>
#include <string>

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
} // namespace velmora::cli
