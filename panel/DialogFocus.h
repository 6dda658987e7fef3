#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// A dialog that opens (the folder browser, the export questions, an alert) takes the keyboard
// focus as a window of its own, where JUCE's Tab has nowhere to go: Tab then did nothing, and a
// screen reader had no control to speak. The focus goes on to the button that Return presses
// (the folder browser's Open), so Return still does what it did, or else to the first control.
class DialogFocus : private juce::FocusChangeListener
{
public:
    DialogFocus();
    ~DialogFocus() override;

private:
    void globalFocusChanged (juce::Component* focused) override;

    JUCE_DECLARE_NON_COPYABLE (DialogFocus)
};
} // namespace velmora
