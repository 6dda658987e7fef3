#include "FileBrowserChoice.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velmora
{
bool useDesktopFileBrowser()
{
    const char* const value = std::getenv ("VELMORA_FILE_BROWSER");
    const std::string_view choice = value != nullptr ? value : "";

    if (choice == "builtin")
        return false;

    static bool named = false;

    if (! choice.empty() && choice != "desktop" && ! named)
    {
        named = true;
        std::fprintf (stderr,
                      "Velmora: VELMORA_FILE_BROWSER is \"%s\", neither builtin nor desktop; taken as "
                      "desktop\n",
                      value);
        std::fflush (stderr);
    }

    return true;
}

DesktopBrowserWait::DesktopBrowserWait (bool desktopBrowser)
{
    if (desktopBrowser)
        blocker.enterModalState (false);
}

DesktopBrowserWait::~DesktopBrowserWait()
{
    if (blocker.isCurrentlyModal (false))
        blocker.exitModalState (0);
}
} // namespace velmora
