#include "VelmoraApplication.h"

#include "QuitOnSignals.h"
#include "panel/OldSchoolLook.h"

namespace velmora
{
void JUCEHelloWorldApplication::initialise (const juce::String&)
{
    quitOnTerminationSignals();
    mainWindow = std::make_unique<HelloWorldWindow>();
}

void JUCEHelloWorldApplication::shutdown()
{
    stopQuittingOnTerminationSignals();
    mainWindow.reset();
    releaseOldSchoolLookAndFeel();
}

const juce::String JUCEHelloWorldApplication::getApplicationName()
{
    return "Velmora";
}

const juce::String JUCEHelloWorldApplication::getApplicationVersion()
{
    return "1.0";
}

bool JUCEHelloWorldApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void JUCEHelloWorldApplication::anotherInstanceStarted (const juce::String&) {}
} // namespace velmora
