#include "app/StandardDescriptors.h"
#include "app/StandardOutputQueue.h"
#include "app/JUCEHelloWorldApplication.h"
#include "audio/AudioOutput.h"
#include "audio/LibraryMessages.h"
#include "cli/CommandLine.h"

int main (int argc, char* argv[])
{
    velmora::openClosedStandardDescriptors();

    // What needs no window (help, version, a render, a command line in error) ends here, before
    // JUCE brings up the GUI.
    velmora::cli::WindowStart start;
    velmora::keepJackServerNameInTheEnvironment();

    if (const auto status = velmora::cli::handleCommandLine (argc, argv, start))
        return *status;

    // Before JUCE starts its threads: these set environment variables.
    velmora::keepPulseAudioCookieOutOfAMissingHome();

    // The window's threads must never wait for a reader of standard output.
    const velmora::StandardOutputQueue standardOutput;

    velmora::JUCEHelloWorldApplication::folderToLoadAtStart = start.folder;
    velmora::chooseOutputDevice (start.deviceLine);
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new velmora::JUCEHelloWorldApplication(); };

    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
