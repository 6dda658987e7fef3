#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Which browser Load and Export open. JUCE starts the desktop's own (zenity or kdialog) wherever
// one is installed; VELMORA_FILE_BROWSER=builtin asks for Velmora's own instead, drawn in its
// own window system: the one the screen-reader bridge reads out, and the one a test can answer.
namespace velmora
{
// For juce::FileChooser's last argument: false when VELMORA_FILE_BROWSER is "builtin". Any value
// other than "builtin" or "desktop" is named on standard error once, and taken as "desktop".
bool useDesktopFileBrowser();

// The desktop's browser is a process of its own, and JUCE waits for it without making anything
// modal: the window would go on taking clicks, keys and screen-reader presses, and a second Load
// would open a second browser inside the first one's wait. For as long as one lives, the window
// is blocked as it is behind Velmora's own browser, which is a modal dialog.
class DesktopBrowserWait
{
public:
    explicit DesktopBrowserWait (bool desktopBrowser);
    ~DesktopBrowserWait();

private:
    // Modal and never shown: input that reaches the window meanwhile is dropped without a beep.
    struct Blocker : juce::Component
    {
        void inputAttemptWhenModal() override {}
    } blocker;
};
} // namespace velmora
