#include "SettingsFile.h"

#include "desktop/UserFolders.h"

#include <sys/stat.h>

namespace velmora
{
namespace
{
// ~/.config/velmora/Velmora.settings, found from HOME as JUCE finds it, but without JUCE's
// userApplicationDataDirectory: that reads ~/.config/user-dirs.dirs on the way, which blocks for
// ever when it is a FIFO. Without a home (HOME empty) there is none; JUCE would have made it
// /.config.
juce::File settingsFile()
{
    const auto home = desktop::homeFolder();

    if (home.empty())
        return {};

    return juce::File (juce::String::fromUTF8 (home.c_str()))
        .getChildFile (".config/velmora/Velmora.settings");
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openSettings()
{
    const auto file = settingsFile();
    struct stat status
    {
    };

    if (file == juce::File() ||
        (::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && ! S_ISREG (status.st_mode)))
        return nullptr;

    juce::PropertiesFile::Options options;
    options.applicationName = "Velmora";
    options.folderName = "velmora";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";

    // Reading never throws or asserts: whatever cannot be parsed leaves the settings empty.
    return std::make_unique<juce::PropertiesFile> (file, options);
}
} // namespace velmora
