#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace velmora
{
// Carries values from the OSC server's thread to one slider on the message thread.
//
// The OSC thread stores the newest value and triggers JUCE's AsyncUpdater, which keeps at most
// one delivery in the message queue however often it is triggered; the delivery sets the slider's
// value there, with the slider's own snapping, clamping and asynchronous notification. So a flood
// can neither starve the message thread nor grow the queue, and a burst that arrives before its
// delivery reaches the slider as its last value.
//
// Made and destroyed on the message thread, while no OSC thread can post: destroying it cancels
// a delivery still waiting.
class RemoteSliderMailbox : private juce::AsyncUpdater
{
public:
    explicit RemoteSliderMailbox (juce::Slider& slider) : target (&slider) {}
    ~RemoteSliderMailbox() override { cancelPendingUpdate(); }

    // OSC thread.
    void post (double value);

private:
    void handleAsyncUpdate() override;

    juce::Component::SafePointer<juce::Slider> target; // message thread only
    // Sequentially consistent with the updater's own flag: a value stored before a trigger that
    // found a delivery already waiting is the one that delivery reads.
    std::atomic<double> latest { 0.0 };
};
} // namespace velmora
