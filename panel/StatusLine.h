#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// The status line: a label whose every new text also reaches assistive technology, as a text
// change of the line and as an announcement, so that a screen reader speaks "loading data
// files..." and "ready, push play ->" wherever the keyboard focus is. JUCE's label tells neither
// when its text changes.
class StatusLine : public juce::Label
{
public:
    using juce::Label::Label;

private:
    void textWasChanged() override;
};
} // namespace velmora
