#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// Velmora's one main window. Its content, the control panel, lives exactly as long as it does.
class HelloWorldWindow : public juce::DocumentWindow
{
public:
    HelloWorldWindow();
    ~HelloWorldWindow() override = default;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelloWorldWindow)
};
} // namespace velmora
