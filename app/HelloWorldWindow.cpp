#include "HelloWorldWindow.h"

#include "panel/CMBComponent.h"

namespace velmora
{
HelloWorldWindow::HelloWorldWindow()
    : DocumentWindow ("Velmora", juce::Colours::lightgrey, juce::DocumentWindow::allButtons, true)
{
    // The panel's constructor brings up audio, remote control and the transform buffers
    // before the window is shown.
    panel = new CMBComponent();
    setContentOwned (panel, true);

    auto& commands = panel->getCommandManager();

    if (auto* application = juce::JUCEApplication::getInstance())
        commands.registerAllCommandsForTarget (application);

    addKeyListener (commands.getKeyMappings());

    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

HelloWorldWindow::~HelloWorldWindow()
{
    removeKeyListener (panel->getCommandManager().getKeyMappings());
}

// The window never keeps the keyboard focus itself: it hands it back to the control that had it
// last, or at first to Load (Play once a folder is loaded), so that a screen reader says a control
// and Return works it. JUCE gives the focus to the window when it first has the system's focus,
// and may do so again after a control took it, as the system's focus arrives.
void HelloWorldWindow::focusGained (FocusChangeType)
{
    juce::MessageManager::callAsync (
        [window = juce::Component::SafePointer<HelloWorldWindow> (this)]
        {
            if (window != nullptr && window->hasKeyboardFocus (false) &&
                ! window->isCurrentlyBlockedByAnotherModalComponent())
                window->panel->giveFocusBack();
        });
}

void HelloWorldWindow::closeButtonPressed()
{
    juce::JUCEApplication::quit();
}
} // namespace velmora
