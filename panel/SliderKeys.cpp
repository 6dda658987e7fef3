/*
 * Turns key presses on a slider into typed digits or steps of its value. keyPressed() passes over
 * keys held with Command, Alt or Ctrl, then offers digits to the text box, and last multiplies the
 * key's direction by keyStep(). A false result leaves the key to the next handler.
 */
#include "SliderKeys.h"

#include <cmath>

namespace velmora
{
namespace
{
// +1 or -1 steps, or 0 for a key that moves nothing; page tells whether the step is a page.
int directionOf (int keyCode, bool& page)
{
    page = keyCode == juce::KeyPress::pageUpKey || keyCode == juce::KeyPress::pageDownKey;

    if (keyCode == juce::KeyPress::upKey || keyCode == juce::KeyPress::rightKey ||
        keyCode == juce::KeyPress::pageUpKey)
        return 1;

    if (keyCode == juce::KeyPress::downKey || keyCode == juce::KeyPress::leftKey ||
        keyCode == juce::KeyPress::pageDownKey)
        return -1;

    return 0;
}

bool isTwoValue (const juce::Slider& slider)
{
    // A three-value slider counts as well: its outer thumbs move and its middle value has no key
    // of its own.
    return slider.isTwoValue() || slider.isThreeValue();
}

bool typeIntoTextBox (juce::Slider& slider, juce::juce_wchar character)
{
    if (slider.getTextBoxPosition() == juce::Slider::NoTextBox || ! slider.isTextBoxEditable())
        return false;

    slider.showTextBox();

    // The box's editor has the focus now, with the current value selected: the digit replaces it.
    if (auto* editor = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()))
        if (slider.isParentOf (editor))
            editor->insertTextAtCaret (juce::String::charToString (character));

    return true;
}
} // namespace

double keyStep (const juce::Slider& slider, bool page)
{
    const double interval = slider.getInterval();
    const double tenth = (slider.getMaximum() - slider.getMinimum()) / 10.0;

    // Without an interval there are no whole steps to round to: a range of 0 to 5 moves by 0.05,
    // or by 0.5 for a page.
    if (interval <= 0.0)
        return page ? tenth : (slider.getMaximum() - slider.getMinimum()) / 100.0;

    // With an interval of 1, a range of 0 to 127 has a tenth of 12.7 and pages by 13. A range of 0
    // to 4 rounds 0.4 down to 0, which the maximum lifts to one step.
    return page ? interval * std::max (1.0, std::round (tenth / interval)) : interval;
}

bool SliderKeys::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    auto* slider = dynamic_cast<juce::Slider*> (originatingComponent);

    if (slider == nullptr || ! slider->isEnabled())
        return false;

    const auto modifiers = key.getModifiers();

    if (modifiers.isCommandDown() || modifiers.isAltDown() || modifiers.isCtrlDown())
        return false;

    const auto character = key.getTextCharacter();

    if (! modifiers.isShiftDown() && juce::CharacterFunctions::isDigit (character))
        return typeIntoTextBox (*slider, character);

    bool page = false;
    const int direction = directionOf (key.getKeyCode(), page);

    // Shift picks the lower thumb, so with a single value the key is passed on.
    if (direction == 0 || (modifiers.isShiftDown() && ! isTwoValue (*slider)))
        return false;

    const double step = direction * keyStep (*slider, page);
    // Must stand before the value is set: it sends the drag start here and the drag end when it
    // leaves scope.
    juce::Slider::ScopedDragNotification drag (*slider);

    // The last argument of the thumb setters lets a thumb that meets another push it along.
    if (! isTwoValue (*slider))
        slider->setValue (slider->getValue() + step, juce::sendNotificationSync);
    else if (modifiers.isShiftDown())
        slider->setMinValue (slider->getMinValue() + step, juce::sendNotificationAsync, true);
    else
        slider->setMaxValue (slider->getMaxValue() + step, juce::sendNotificationAsync, true);

    return true;
}
} // namespace velmora
