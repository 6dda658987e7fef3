// Entry point of the GUI tests: JUCE's message manager lives on this thread for the whole
// run, as it does in the program.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // JUCE sets up X the way a standalone program needs it (thread support, and error
    // handlers that survive a display without a window manager) only when it believes
    // it runs one. The factory is never called.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
