#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velmora
{
// An outline around the control that has the keyboard focus, shown once the keyboard has moved
// the focus (Tab, Shift+Tab) and until the mouse is next pressed in the panel: someone using the
// mouse sees the panel exactly as it always looked. The panel paints it over its children.
class FocusMark : private juce::FocusChangeListener, private juce::MouseListener
{
public:
    FocusMark (juce::Component& panel, std::vector<juce::Component*> controls);
    ~FocusMark() override;

    // The keyboard moved the focus: mark the focused control from now on.
    void showFromNowOn();

    void paint (juce::Graphics& g) const;

    // The control in the list that holds the focus itself or through one of its parts, or null.
    juce::Component* findFocusedControl() const;

    // The control of the list that had the focus last, or null before any had it.
    juce::Component* lastFocusedControl() const noexcept { return lastFocused; }

private:
    void globalFocusChanged (juce::Component*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void update();
    static juce::Rectangle<int> areaAround (const juce::Component& control);

    juce::Component& panel;
    const std::vector<juce::Component*> controls;
    bool shown = false;
    juce::Component* marked = nullptr;
    juce::Component* lastFocused = nullptr; // the controls live as long as the mark

    JUCE_DECLARE_NON_COPYABLE (FocusMark)
};
} // namespace velmora
