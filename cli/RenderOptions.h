#pragma once

#include "output/Output.h"
#include "score/Moves.h"
#include "video/VideoFormat.h"

#include <optional>
#include <string>
#include <vector>

// The options of "velmora render", read from its words (each declared in Options.cpp): each checked
// as it is read, so that a command line that cannot be followed is refused in one line before
// anything is loaded.
namespace velmora::cli
{
struct RenderOptions
{
    std::string folder;
    std::optional<std::string> output, scoreFile;
    std::optional<double> seconds;
    std::optional<int> loops;
    std::vector<score::Move> moves;        // in the order they are made
    std::optional<std::string> formatName; // --format's
    std::optional<video::VideoSize> size;
    std::optional<int> framesPerSecond;
    std::optional<int> rate;
    output::Request request; // what is written where, once the words are all read
    bool quiet = false;
    bool helpAsked = false; // "-h" or "--help" before any "--", but not as an option's value ("-o --help")
};

// Thrown for a command line that cannot be followed; its text is the line for standard error.
struct Refusal
{
    std::string text;
};

// The options the words ask for; throws a Refusal for words that cannot be followed, naming the
// first mistake in their order, unless they ask for the help.
RenderOptions parseRenderOptions (const std::vector<std::string>& words);
} // namespace velmora::cli
