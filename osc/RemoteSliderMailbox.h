#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace velmora
{
// Carries values from liblo's thread to one slider on the message thread.
//
// The OSC thread only stores the newest value and, when no delivery is pending, posts one;
// the delivery sets the slider's value there, with the slider's own snapping, clamping and
// asynchronous notification. However fast messages arrive, at most one delivery per slider
// waits in JUCE's queue, so a flood can neither starve the message thread nor grow the queue.
// A burst that arrives before its delivery therefore reaches the slider as its last value.
//
// Mailboxes live for the whole process: a delivery still queued when the panel goes away
// finds a cleared slider pointer and does nothing.
class RemoteSliderMailbox
{
public:
    // Message thread: the slider that deliveries move, or nullptr for none.
    void attach (juce::Slider* slider);

    // OSC thread.
    void post (double value);

    // Deliveries posted so far (for the flood figures); any thread.
    long long deliveriesPosted() const noexcept { return posted.load(); }

    // Deliveries posted but not yet run: 0 or 1 while the mailbox keeps its promise. Any thread.
    long long deliveriesWaiting() const noexcept { return posted.load() - delivered.load(); }

private:
    void deliver();

    juce::Component::SafePointer<juce::Slider> target; // message thread only
    std::atomic<double> latest { 0.0 };
    std::atomic<bool> pending { false };
    std::atomic<long long> posted { 0 };
    std::atomic<long long> delivered { 0 };
};
} // namespace velmora
