#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// Gets X events handled that the OpenGL renderer has read off the X connection.
//
// JUCE handles X events when the connection to the X server has bytes to read. The renderer
// shares that connection, and a frame's swap reads from it: an event that arrives meanwhile (a
// click, a key) lands in Xlib's queue with nothing left on the connection to read, and would
// wait there until the next event arrives. A view that redraws on a clock hides this; one that
// draws only new pictures must not leave input waiting. So after each frame the message thread
// looks into Xlib's queue a few times, and if events wait there, it sends the window a client
// message that means nothing to JUCE: its arrival makes JUCE handle everything queued.
class StrandedXEvents : private juce::AsyncUpdater, private juce::Timer
{
public:
    // The component's window is the one that receives the message. Message thread.
    explicit StrandedXEvents (juce::Component& componentInWindow);
    ~StrandedXEvents() override;

    // The renderer thread, after each frame.
    void frameDrawn() { triggerAsyncUpdate(); }

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void wakeIfEventsWait();

    juce::Component& component;
    int checksLeft = 0; // message thread only
};
} // namespace velmora
