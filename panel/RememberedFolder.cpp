#include "RememberedFolder.h"

#include <juce_data_structures/juce_data_structures.h>

namespace velmora
{
namespace
{
const juce::String lastDataFolderKey = "lastDataFolder";

std::unique_ptr<juce::PropertiesFile> openSettings()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Velmora";
    options.folderName = "velmora";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";

    // On Linux, Options::getDefaultFile would put the folder straight into the home folder; the
    // user's configuration folder is where desktop programs keep their settings.
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile (options.folderName)
                          .getChildFile (options.applicationName + options.filenameSuffix);

    // Reading never throws or asserts: whatever cannot be parsed leaves the settings empty.
    return std::make_unique<juce::PropertiesFile> (file, options);
}
} // namespace

juce::File rememberedDataFolder()
{
    const auto path = openSettings()->getValue (lastDataFolderKey);

    if (! juce::File::isAbsolutePath (path))
        return {};

    const juce::File folder (path);
    return folder.isDirectory() ? folder : juce::File();
}

void rememberDataFolder (const juce::File& folder)
{
    auto settings = openSettings();
    settings->setValue (lastDataFolderKey, folder.getFullPathName());
    settings->saveIfNeeded();
}
} // namespace velmora
