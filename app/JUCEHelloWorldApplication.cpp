/*
 * Brings the program's window and its helpers up and takes them down again. Start-up stops early
 * with an error status when there is no display; otherwise it sets up signal handling, the bridge
 * and the window in that order, then loads a folder if one was given.
 */
#include "JUCEHelloWorldApplication.h"

#include "QuitOnSignals.h"
#include "panel/CMBComponent.h"
#include "panel/DataSetLoading.h"
#include "panel/OldSchoolLook.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmora
{
void JUCEHelloWorldApplication::initialise (const juce::String&)
{
    // Without a display JUCE finds no screen, and the window would be placed on none.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        const auto* display = std::getenv ("DISPLAY");
        std::fprintf (stderr, "velmora: no display to open the window on (%s)\n",
                      display == nullptr || *display == '\0'
                          ? "DISPLAY is not set"
                          : ("DISPLAY \"" + std::string (display) + "\" cannot be opened").c_str());
        // quit() only asks the message loop to end, so the exit status is set first and the return
        // keeps the window from being built.
        setApplicationReturnValue (1);
        quit();
        return;
    }

    // Comes before the window, so a signal that arrives while the panel is being built waits in
    // the pipe for the message loop.
    quitOnTerminationSignals();
    screenReaderBridge = std::make_unique<accessibility::AtspiBridge>();
    mainWindow = std::make_unique<HelloWorldWindow>();

    // Exactly what choosing the folder with Load does.
    if (! folderToLoadAtStart.empty())
        if (auto* panel = dynamic_cast<CMBComponent*> (mainWindow->getContentComponent()))
            loadDataSet (*panel, folderToLoadAtStart);
}

void JUCEHelloWorldApplication::shutdown()
{
    // The window goes before the look and feel is released, so no control of it is left to draw
    // with it.
    stopQuittingOnTerminationSignals();
    mainWindow.reset();
    screenReaderBridge.reset();
    releaseOldSchoolLookAndFeel();
}

const juce::String JUCEHelloWorldApplication::getApplicationName()
{
    return "Velmora";
}

const juce::String JUCEHelloWorldApplication::getApplicationVersion()
{
    return VELMORA_VERSION;
}

bool JUCEHelloWorldApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void JUCEHelloWorldApplication::anotherInstanceStarted (const juce::String&) {}
} // namespace velmora
