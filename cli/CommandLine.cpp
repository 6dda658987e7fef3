#include "CommandLine.h"

#include "RenderCommand.h"
#include "audio/OutputDevices.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <vector>

namespace velmora::cli
{
namespace
{
const char* const help = R"(Usage: velmora [--device TEXT] [FOLDER]
       velmora render FOLDER -o OUT [options]
       velmora --list-devices
       velmora --help | --version

Velmora plays cosmological spectra as sound. Given FOLDER, a folder of the fifteen spectra
conf1_min.dat ... conf5_max.dat, the window starts with it loaded, as if chosen with Load.
"velmora render" writes the sound to an audio file without a window; see
"velmora render --help".

  --device TEXT   play on the device whose line (see --list-devices) is TEXT, or
                  the one line that holds TEXT, letters' case aside
  --list-devices  list the devices that can play, one "<sound system>: <device>" a line
  -h, --help      show this text
  --version       show the version
  --              ends the options: a word after it is FOLDER, even "-x"
)";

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
    const std::vector<std::string> words (argv + std::min (argc, 1), argv + argc);
    start = {};
    std::optional<std::string> deviceText;

    if (! words.empty() && words.front() == "render")
        return runRenderCommand ({ words.begin() + 1, words.end() });

    std::vector<std::string> folders;
    bool optionsEnded = false;

    for (size_t i = 0; i < words.size(); ++i)
    {
        const auto& word = words[i];

        if (optionsEnded)
        {
            folders.push_back (word);
            continue;
        }

        // As for any Unix command: a folder named "-x" is given as "-- -x".
        if (word == "--")
        {
            optionsEnded = true;
            continue;
        }

        if (word == "-h" || word == "--help")
        {
            std::fputs (help, stdout);
            return 0;
        }

        if (word == "--version")
        {
            std::printf ("%s\n", versionText().c_str());
            return 0;
        }

        if (word == "--list-devices")
            return printOutputDevices();

        if (word == "--device" || word.rfind ("--device=", 0) == 0)
        {
            if (word == "--device" && i + 1 == words.size())
                return refuse ("--device needs a device (see velmora --list-devices)");

            deviceText = word == "--device" ? words[++i] : word.substr (word.find ('=') + 1);
            continue;
        }

        if (word.size() > 1 && word[0] == '-')
            return refuse ("unknown option \"" + word + "\" (see velmora --help)");

        folders.push_back (word);
    }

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

    if (deviceText)
        if (const auto problem = resolveDeviceText (*deviceText, start.deviceLine); ! problem.empty())
            return refuse (problem);

    return std::nullopt;
}
} // namespace velmora::cli
