/*
 * Stores each remembered value under its own key in the settings file. Getters and setters each
 * open the file anew through openSettings(), so no state is held between calls. When that gives
 * null, getters answer with their default and setters do nothing. Texts that come in as
 * std::string are taken as UTF-8.
 */
#include "RememberedFolder.h"

#include "SettingsFile.h"

namespace velmora
{
namespace
{
const juce::String lastDataFolderKey = "lastDataFolder";
const juce::String outputDeviceKey = "outputDevice";
const juce::String connectJackKey = "connectJackPorts";
const juce::String midiBindingsKey = "midiBindings";
const juce::String midiSourcesKey = "midiSources";

void remember (const juce::String& key, const juce::var& value)
{
    auto settings = openSettings();

    if (settings == nullptr)
        return;

    // Saved at once, because the settings object is gone when this returns. An unchanged value
    // leaves nothing to write.
    settings->setValue (key, value);
    settings->saveIfNeeded();
}
} // namespace

juce::File rememberedDataFolder()
{
    const auto settings = openSettings();

    if (settings == nullptr)
        return {};

    const auto path = settings->getValue (lastDataFolderKey);

    // A missing key reads as an empty text, which is no absolute path. The check comes before the
    // File is made because juce::File asserts on a relative path.
    if (! juce::File::isAbsolutePath (path))
        return {};

    const juce::File folder (path);
    return folder.isDirectory() ? folder : juce::File();
}

void rememberDataFolder (const juce::File& folder)
{
    remember (lastDataFolderKey, folder.getFullPathName());
}

std::string rememberedOutputDevice()
{
    const auto settings = openSettings();
    return settings != nullptr ? settings->getValue (outputDeviceKey).toStdString() : std::string();
}

void rememberOutputDevice (const std::string& line)
{
    remember (outputDeviceKey, juce::String::fromUTF8 (line.c_str()));
}

bool rememberedJackConnection()
{
    const auto settings = openSettings();
    // Both a missing file and a missing key answer true.
    return settings == nullptr || settings->getBoolValue (connectJackKey, true);
}

std::string rememberedMidiBindings()
{
    const auto settings = openSettings();
    return settings != nullptr ? settings->getValue (midiBindingsKey).toStdString() : std::string();
}

void rememberMidiBindings (const std::string& text)
{
    remember (midiBindingsKey, juce::String::fromUTF8 (text.c_str()));
}

// One source a line: a source's name holds no line break (ALSA's and JACK's names are one line).
std::vector<std::string> rememberedMidiSources()
{
    std::vector<std::string> sources;

    if (const auto settings = openSettings())
        for (const auto& line : juce::StringArray::fromLines (settings->getValue (midiSourcesKey)))
            if (line.isNotEmpty())
                sources.push_back (line.toStdString());

    return sources;
}

void rememberMidiSources (const std::vector<std::string>& sources)
{
    // Sources "A" and "B" are stored as "A\nB", in the order given. An empty list is stored as an
    // empty text, which reads back as no sources.
    juce::StringArray lines;

    for (const auto& source : sources)
        lines.add (juce::String::fromUTF8 (source.c_str()));

    remember (midiSourcesKey, lines.joinIntoString ("\n"));
}

void rememberJackConnection (bool connect)
{
    remember (connectJackKey, connect);
}
} // namespace velmora
