#pragma once

#include "ControlDescriptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
enum class BandThumbKind
{
    lower,
    upper
};

// Moves one thumb of the band exactly as a drag of that thumb does: snapped, pushing the other
// thumb along, one notification.
void moveBandThumb (juce::Slider& band, BandThumbKind thumb, double value);

// The band slider. For assistive technology it offers the upper thumb's value, the one its keys
// move without Shift (JUCE's two-value slider would offer the top of its range instead).
class BandSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

// Each of the band's thumbs as a control of its own for assistive technology: an invisible,
// click-through component over the band slider, with a value that reads one thumb and moves it
// exactly as a drag of that thumb does (snapped, pushing the other thumb along, one notification).
class BandThumb : public juce::Component, private juce::Slider::Listener
{
public:
    BandThumb (juce::Slider& bandSlider, BandThumbKind thumb, const ControlDescription& description);
    ~BandThumb() override;

private:
    juce::Slider& band;
    const BandThumbKind which;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void sliderValueChanged (juce::Slider*) override;
};
} // namespace velmora
