/*
 * Passes each text change of the label on to assistive technology.
 */
#include "StatusLine.h"

namespace velmora
{
void StatusLine::textWasChanged()
{
    // There may be no handler, as before the label is on a window; the announcement below does not
    // need one.
    if (auto* handler = getAccessibilityHandler())
    {
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::textChanged);
    }

    juce::AccessibilityHandler::postAnnouncement (getText(),
                                                  juce::AccessibilityHandler::AnnouncementPriority::medium);
}
} // namespace velmora
