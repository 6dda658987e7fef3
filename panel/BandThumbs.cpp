/*
 * Gives assistive technology a value to read and set for each thumb of a two-value slider. Reads
 * go straight to the slider and writes go through one shared move function, so no copy of the
 * value is held here. Changes come back through the slider's listener call, which the overlay
 * component passes on as an accessibility event.
 */
#include "BandThumbs.h"

namespace velmora
{
namespace
{
class ThumbValue : public juce::AccessibilityValueInterface
{
public:
    ThumbValue (juce::Slider& bandToMove, BandThumbKind thumb) : band (bandToMove), which (thumb) {}

    bool isReadOnly() const override { return false; }

    double getCurrentValue() const override
    {
        return which == BandThumbKind::lower ? band.getMinValue() : band.getMaxValue();
    }

    void setValue (double newValue) override { moveBandThumb (band, which, newValue); }

    juce::String getCurrentValueAsString() const override
    {
        // The fraction is cut off, not rounded: 440.7 reads as "440 Hz". Text set by a user is
        // parsed from its leading number, so the unit may stay in.
        return juce::String ((int) getCurrentValue()) + " Hz";
    }
    void setValueAsString (const juce::String& newValue) override { setValue (newValue.getDoubleValue()); }

    AccessibleValueRange getRange() const override
    {
        return { { band.getMinimum(), band.getMaximum() }, band.getInterval() };
    }

private:
    juce::Slider& band;
    const BandThumbKind which;
};

std::unique_ptr<juce::AccessibilityHandler> thumbHandler (juce::Component& component, juce::Slider& band,
                                                          BandThumbKind which)
{
    return std::make_unique<juce::AccessibilityHandler> (
        component, juce::AccessibilityRole::slider, juce::AccessibilityActions {},
        juce::AccessibilityHandler::Interfaces { std::make_unique<ThumbValue> (band, which) });
}
} // namespace

void moveBandThumb (juce::Slider& band, BandThumbKind which, double value)
{
    // Brackets the change with drag start and end, so listeners that act on drags see a complete
    // gesture.
    juce::Slider::ScopedDragNotification drag (band);
    const auto snapped = band.snapValue (value, juce::Slider::notDragging);

    // The final true lets this thumb push the other when they would cross; without it the value
    // would stop at the other thumb.
    if (which == BandThumbKind::lower)
        band.setMinValue (snapped, juce::sendNotificationAsync, true);
    else
        band.setMaxValue (snapped, juce::sendNotificationAsync, true);
}

std::unique_ptr<juce::AccessibilityHandler> BandSlider::createAccessibilityHandler()
{
    return thumbHandler (*this, *this, BandThumbKind::upper);
}

BandThumb::BandThumb (juce::Slider& bandSlider, BandThumbKind thumb, const ControlDescription& description)
    : band (bandSlider), which (thumb)
{
    describe (*this, description);
    // The panel lays this over the whole slider, so taking clicks would block dragging the real
    // thumbs.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false); // Tab visits the band slider, whose keys move both thumbs
    band.addListener (this);
}

BandThumb::~BandThumb()
{
    // The slider must outlive this component, since it is still used here.
    band.removeListener (this);
}

std::unique_ptr<juce::AccessibilityHandler> BandThumb::createAccessibilityHandler()
{
    return thumbHandler (*this, band, which);
}

void BandThumb::sliderValueChanged (juce::Slider*)
{
    // Either thumb's move arrives here, so both overlays announce a change. There may be no
    // handler, hence the check.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}
} // namespace velmora
