// Xlib's declarations, which JUCE keeps out of its header unless asked.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "StrandedXEvents.h"

namespace velmora
{
namespace
{
// A frame's swap takes a few milliseconds with Mesa's software renderer; the checks go on well
// past that on a loaded machine.
constexpr int checkIntervalMs = 50;
constexpr int checksAfterAFrame = 8;
} // namespace

StrandedXEvents::StrandedXEvents (juce::Component& componentInWindow) : component (componentInWindow) {}

StrandedXEvents::~StrandedXEvents()
{
    cancelPendingUpdate();
    stopTimer();
}

void StrandedXEvents::handleAsyncUpdate()
{
    checksLeft = checksAfterAFrame;
    wakeIfEventsWait();
    startTimer (checkIntervalMs);
}

void StrandedXEvents::timerCallback()
{
    wakeIfEventsWait();

    if (--checksLeft <= 0)
        stopTimer();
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
