#include "HelloWorldWindow.h"

#include "panel/CMBComponent.h"

namespace velmora
{
HelloWorldWindow::HelloWorldWindow()
    : DocumentWindow ("Velmora", juce::Colours::lightgrey, juce::DocumentWindow::allButtons, true)
{
    // The panel's constructor brings up audio, remote control and the transform buffers
    // before the window is shown.
    setContentOwned (new CMBComponent(), true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

void HelloWorldWindow::closeButtonPressed()
{
    juce::JUCEApplication::quit();
}
} // namespace velmora
