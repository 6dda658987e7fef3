#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// The keys of a slider that has the keyboard focus. Up and Right raise it by one step, Down and Left
// lower it, Page Up and Page Down move it by a tenth of its range in whole steps (at least one).
// A two-value slider moves its upper thumb, or with Shift its lower one. A digit typed on a slider
// with an editable text box opens the box with that digit in it.
//
// A key moves a slider exactly as the mouse does: between a drag start and a drag end, one value
// is set, snapped and held within the range by the slider, and listeners hear of it as they do of
// a mouse move (at once for one value, through the message loop for a thumb of two), and only if
// it changed. JUCE's own arrow keys notify without the drag and would move the single value of a
// two-value slider, so this listener takes the keys first.
//
// Add it as a key listener of each slider; it ignores keys of anything else.
class SliderKeys : public juce::KeyListener
{
public:
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
};

// How far one key press moves the slider: one interval, or for Page Up and Page Down a tenth of
// the range rounded to whole intervals, at least one.
double keyStep (const juce::Slider& slider, bool page);
} // namespace velmora
