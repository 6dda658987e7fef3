#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// What a control is called and what it does, in the user guide's words, and the keys that work it.
struct ControlDescription
{
    const char* title;
    const char* description;
    const char* keys;
};

namespace controls
{
extern const ControlDescription load, play, stop, master, blend, fileNumber, peakWidth, band, bandLower,
    bandUpper, spectrumView;
}

// Gives the control its title, description and help text for assistive technology and, where it
// takes one, its tooltip (the description, then the keys). A slider hands its tooltip on to the
// parts it makes (its text box and buttons) only when it makes them, so call this before its style.
void describe (juce::Component& control, const ControlDescription& description);
} // namespace velmora
