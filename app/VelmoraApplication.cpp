/*
 * Starts and ends the application: signal handling, the bridge and the window are made in that
 * order, and a folder named at start is loaded once the window exists.
 */
#include "VelmoraApplication.h"

#include "QuitOnSignals.h"
#include "panel/CMBComponent.h"
#include "panel/DataSetLoading.h"
#include "panel/OldSchoolLook.h"

namespace velmora
{
void JUCEHelloWorldApplication::initialise (const juce::String&)
{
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
    // Signals are let go first, while the message loop's callback can still be unregistered; the
    // look and feel is released once the window is gone.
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

// Nothing to do here, as several instances may run side by side.
void JUCEHelloWorldApplication::anotherInstanceStarted (const juce::String&) {}
} // namespace velmora
