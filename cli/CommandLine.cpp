/*
 * Decides from the program's words whether its work is done already or a window should open. A
 * first word of "render" hands the rest to the render command; otherwise the words are read once,
 * and help, version or the device list is printed ahead of any complaint about them. What remains
 * is checked folder first, then device, and a failed check leaves through refuse() with status 2.
 */
#include "CommandLine.h"

#include "Options.h"
#include "RenderCommand.h"
#include "audio/OutputDevices.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <vector>

namespace velmora::cli
{
namespace
{
int refuse (const std::string& text)
{
    std::fprintf (stderr, "velmora: %s\n", text.c_str());
    return 2;
}
} // namespace

std::string versionText()
{
    return std::string ("Velmora ") + VELMORA_VERSION;
}

std::optional<int> handleCommandLine (int argc, const char* const* argv, WindowStart& start)
{
    // Skips the program's name; with argc 0 the min keeps the range empty instead of starting past
    // its end.
    const std::vector<std::string> words (argv + std::min (argc, 1), argv + argc);
    start = {};

    if (! words.empty() && words.front() == "render")
        return runRenderCommand ({ words.begin() + 1, words.end() });

    const auto read = readWindowWords (words);
    using Answer = WindowWords::Answer;

    switch (read.answer)
    {
    case Answer::help:
        std::fputs (helpText (Command::velmora).c_str(), stdout);
        return 0;
    case Answer::version:
        std::printf ("%s\n", versionText().c_str());
        return 0;
    case Answer::listDevices:
        return printOutputDevices();
    case Answer::none:
        break;
    }

    if (read.reading.mistake)
        return refuse (*read.reading.mistake);

    const auto& folders = read.reading.folders;

    if (folders.size() > 1)
        return refuse ("one data folder, not " + std::to_string (folders.size()) + " (see velmora --help)");

    if (! folders.empty())
    {
        // An empty word names no folder; the current one would be a surprise.
        if (folders[0].empty())
            return refuse ("no data folder \"\"");

        const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (
            juce::String::fromUTF8 (folders[0].c_str()));

        if (! dir.isDirectory())
            return refuse ("no data folder \"" + folders[0] + "\"");

        start.folder = dir.getFullPathName().toStdString();
    }

    // An empty problem means the device was resolved. A refusal here can leave start.folder
    // already set, so start counts only when nothing is returned.
    if (read.device)
        if (const auto problem = resolveDeviceText (*read.device, start.deviceLine); ! problem.empty())
            return refuse (problem);

    return std::nullopt;
}
} // namespace velmora::cli
