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

void HelloWorldWindow::closeButtonPressed()
{
    juce::JUCEApplication::quit();
}
} // namespace velmora
