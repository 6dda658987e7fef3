/*
 * Stores each value before triggering its delivery, which sets the slider on the message thread
 * unless it is gone.
 */
#include "RemoteSliderMailbox.h"

namespace velmora
{
void RemoteSliderMailbox::post (double value)
{
    latest.store (value);
    triggerAsyncUpdate();
}

void RemoteSliderMailbox::handleAsyncUpdate()
{
    if (auto* slider = target.getComponent())
        slider->setValue (latest.load(), juce::sendNotificationAsync);
}
} // namespace velmora
