#include "RememberedFolder.h"

#include "SettingsFile.h"

namespace velmora
{
namespace
{
const juce::String lastDataFolderKey = "lastDataFolder";
const juce::String outputDeviceKey = "outputDevice";
const juce::String connectJackKey = "connectJackPorts";
} // namespace

juce::File rememberedDataFolder()
{
    const auto settings = openSettings();

    if (settings == nullptr)
        return {};

    const auto path = settings->getValue (lastDataFolderKey);

    if (! juce::File::isAbsolutePath (path))
        return {};

    const juce::File folder (path);
    return folder.isDirectory() ? folder : juce::File();
}

void rememberDataFolder (const juce::File& folder)
{
    auto settings = openSettings();

    if (settings == nullptr)
        return;

    settings->setValue (lastDataFolderKey, folder.getFullPathName());
    settings->saveIfNeeded();
}

std::string rememberedOutputDevice()
{
    const auto settings = openSettings();
    return settings != nullptr ? settings->getValue (outputDeviceKey).toStdString() : std::string();
}

void rememberOutputDevice (const std::string& line)
{
    auto settings = openSettings();

    if (settings == nullptr)
        return;

    settings->setValue (outputDeviceKey, juce::String::fromUTF8 (line.c_str()));
    settings->saveIfNeeded();
}

bool rememberedJackConnection()
{
    const auto settings = openSettings();
    return settings == nullptr || settings->getBoolValue (connectJackKey, true);
}

void rememberJackConnection (bool connect)
{
    auto settings = openSettings();

    if (settings == nullptr)
        return;

    settings->setValue (connectJackKey, connect);
    settings->saveIfNeeded();
}
} // namespace velmora
