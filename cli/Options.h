#pragma once

#include "RenderOptions.h"

#include <optional>
#include <string>
#include <vector>

// The words of each command, read by the options declared in Options.cpp (WordReader.h says how).
// What the words came to in the order the program tells it; each command then checks what only it
// knows (the folder, the device, the kind of output).
namespace velmora::cli
{
struct Reading
{
    bool helpAsked = false;                // "velmora render --help", from anywhere but a value
    std::optional<std::string> mistake;    // the first mistake in the words, as the line to tell
    std::vector<std::string> folders;      // the words no option took, but the "--" that ends them
    bool optionAfterEnd = false;           // a word like an option among the folders after "--"
    std::optional<std::string> ruleBroken; // a rule between options broken, to tell after the folders
};

// "velmora [--device TEXT] [FOLDER]", --list-devices, --help and --version.
struct WindowWords
{
    enum class Answer
    {
        none,
        help,
        version,
        listDevices
    };

    Reading reading;
    Answer answer = Answer::none; // an option that answers by itself, met before any mistake
    std::optional<std::string> device;
};

WindowWords readWindowWords (const std::vector<std::string>& words);

// "velmora render FOLDER -o OUT [options]". The folder and the moves' order are left to
// parseRenderOptions.
struct RenderWords
{
    Reading reading;
    RenderOptions options;
    std::optional<score::Move> fileNumber, blend, band, peakWidth, gain;
};

RenderWords readRenderWords (const std::vector<std::string>& words);
} // namespace velmora::cli
