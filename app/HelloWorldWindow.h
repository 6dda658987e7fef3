#pragma once

#include "HoverTooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
class CMBComponent;

// Velmora's one main window. Its content, the control panel, lives exactly as long as it does.
// The window hears every key that nothing inside it used and hands it to the panel's command
// manager, which also knows the application's Quit (Ctrl+Q). It shows the controls' tooltips.
class HelloWorldWindow : public juce::DocumentWindow
{
public:
    HelloWorldWindow();
    ~HelloWorldWindow() override;

    void closeButtonPressed() override;

private:
    void focusGained (FocusChangeType) override;

    CMBComponent* panel = nullptr;
    HoverTooltips tooltips { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelloWorldWindow)
};
} // namespace velmora
