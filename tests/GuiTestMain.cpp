// Entry point of the GUI tests: JUCE's message manager lives on this thread for the whole
// run, as it does in the program.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // JUCE sets up X the way a standalone program needs it (thread support, and error
    // handlers that survive a display without a window manager) only when it believes
    // it runs one. The factory is never called.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    // The panel keeps settings (the last data folder) in the user's configuration folder, which
    // JUCE finds from HOME: the tests keep theirs in a scratch home, never the user's.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("velmora-test-home", {}, false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
