// Xlib's declarations, which JUCE keeps out of its header unless asked.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "StrandedXEvents.h"

namespace velmora
{
namespace
{
// A frame's swap takes a few milliseconds with Mesa's software renderer: the first checks come
// soon after. On a loaded machine the renderer can be held up for much longer, so slower checks
// go on for a few seconds more.
constexpr int quickChecks = 8;
constexpr int quickCheckIntervalMs = 50;
constexpr int slowChecks = 6;
constexpr int slowCheckIntervalMs = 500;
} // namespace

StrandedXEvents::StrandedXEvents (juce::Component& componentInWindow) : component (componentInWindow) {}

StrandedXEvents::~StrandedXEvents()
{
    cancelPendingUpdate();
    stopTimer();
}

void StrandedXEvents::handleAsyncUpdate()
{
    checksLeft = quickChecks + slowChecks;
    wakeIfEventsWait();
    startTimer (quickCheckIntervalMs);
}

void StrandedXEvents::timerCallback()
{
    wakeIfEventsWait();
    --checksLeft;

    if (checksLeft <= 0)
        stopTimer();
    else if (checksLeft == slowChecks)
        startTimer (slowCheckIntervalMs);
}

void StrandedXEvents::wakeIfEventsWait()
{
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    auto* x = juce::X11Symbols::getInstance();

    // Looks only at what Xlib holds already: no request goes to the server.
    if (x->xEventsQueued (display, QueuedAlready) == 0)
        return;

    static const Atom wake = x->xInternAtom (display, "VELMORA_WAKE", False);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) peer->getNativeHandle();
    event.xclient.message_type = wake;
    event.xclient.format = 32;
    // With no event mask the event goes to the window's creator: this program.
    x->xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    x->xFlush (display);
}
} // namespace velmora
