#include "RemoteSliderMailbox.h"

namespace velmora
{
void RemoteSliderMailbox::attach (juce::Slider* slider)
{
    JUCE_ASSERT_MESSAGE_THREAD
    target = slider;
}

void RemoteSliderMailbox::post (double value)
{
    latest.store (value, std::memory_order_relaxed);

    // exchange's acquire-release orders the store above before the delivery's read.
    if (pending.exchange (true, std::memory_order_acq_rel))
        return;

    ++posted;

    if (! juce::MessageManager::callAsync ([this] { deliver(); }))
    {
        --posted;
        pending.store (false, std::memory_order_release); // no message loop (shutting down)
    }
}

void RemoteSliderMailbox::deliver()
{
    // Counted before the flag clears, so the count of waiting deliveries never exceeds one.
    ++delivered;

    // Clear the flag first: a message arriving from here on posts a fresh delivery. Reading
    // the flag with acquire makes every value stored before it visible below.
    pending.exchange (false, std::memory_order_acq_rel);
    const double value = latest.load (std::memory_order_relaxed);

    if (auto* slider = target.getComponent())
        slider->setValue (value, juce::sendNotificationAsync);
}
} // namespace velmora
