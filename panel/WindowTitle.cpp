/*
 * Keeps four independent texts and builds the window's title from those that are not empty. The
 * show methods store their part and call update(), which rewrites the whole title and announces
 * the text it was given. An empty text removes its part and is not announced.
 */
#include "WindowTitle.h"

namespace velmora
{
WindowTitle::WindowTitle (juce::Component& panelToServe) : panel (panelToServe) {}

void WindowTitle::showActivity (const juce::String& text)
{
    activity = text;
    update (text);
}

void WindowTitle::showProblem (const juce::String& text)
{
    problem = text;
    update (text);
}

void WindowTitle::withdrawProblem (const juce::String& text)
{
    if (problem.isNotEmpty() && problem == text)
        showProblem ({});
}

void WindowTitle::showWaiting (const juce::String& text)
{
    waiting = text;
    update (text);
}

void WindowTitle::showUnderruns (uint64_t count)
{
    const auto text = count == 0   ? juce::String()
                      : count == 1 ? juce::String ("1 underrun")
                                   : juce::String ((juce::uint64) count) + " underruns";

    // PlaybackWatch reports the count several times a second; an unchanged one must not send
    // another title event.
    if (text == underruns)
        return;

    // Not announced: a count that climbs would keep a screen reader talking over the sound.
    underruns = text;
    update ({});
}

juce::String WindowTitle::text() const
{
    juce::String title = "Velmora";

    // The order is fixed, whichever part changed last: an activity "recording to x" and three
    // underruns give "Velmora - recording to x - 3 underruns".
    for (const auto* part : { &activity, &problem, &waiting, &underruns })
        if (part->isNotEmpty())
            title << " - " << *part;

    return title;
}

void WindowTitle::update (const juce::String& news)
{
    // A panel without a parent is its own top-level component, and must not be renamed as if it
    // were the window.
    if (auto* window = panel.getTopLevelComponent(); window != nullptr && window != &panel)
    {
        window->setName (text());
        // What assistive technology reads as the window's name: JUCE fixes it when the window is made.
        window->setTitle (text());

        if (auto* handler = window->getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);
    }

    if (news.isNotEmpty())
        juce::AccessibilityHandler::postAnnouncement (news,
                                                      juce::AccessibilityHandler::AnnouncementPriority::high);
}
} // namespace velmora
