#include "FocusMark.h"

namespace velmora
{
FocusMark::FocusMark (juce::Component& panelToMark, std::vector<juce::Component*> controlsToMark)
    : panel (panelToMark), controls (std::move (controlsToMark))
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    panel.addMouseListener (this, true);
}

FocusMark::~FocusMark()
{
    panel.removeMouseListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void FocusMark::showFromNowOn()
{
    shown = true;
    update();
}

void FocusMark::paint (juce::Graphics& g) const
{
    if (marked == nullptr)
        return;

    g.setColour (juce::Colours::azure);
    g.drawRect (areaAround (*marked), 1);
}

juce::Component* FocusMark::findFocusedControl() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    for (auto* control : controls)
        if (focused == control || control->isParentOf (focused))
            return control;

    return nullptr;
}

// JUCE tells of focus changes through the message loop, so a focus that moved in any other way
// (the window losing it, a dialog taking it) is followed here a moment later.
void FocusMark::globalFocusChanged (juce::Component*)
{
    if (auto* control = findFocusedControl())
        lastFocused = control;

    update();
}

void FocusMark::mouseDown (const juce::MouseEvent&)
{
    shown = false;
    update();
}

void FocusMark::update()
{
    auto* control = shown ? findFocusedControl() : nullptr;

    if (control == marked)
        return;

    if (marked != nullptr)
        panel.repaint (areaAround (*marked));

    marked = control;

    if (marked != nullptr)
        panel.repaint (areaAround (*marked));
}

juce::Rectangle<int> FocusMark::areaAround (const juce::Component& control)
{
    return control.getBounds().expanded (2);
}
} // namespace velmora
