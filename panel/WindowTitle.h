#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// The window's title, "Velmora", and after it what a user of the window must learn of what they
// asked for: a running recording ("recording to ..."), and what became of the last request that
// failed (a recording that could not start or stopped by itself, a load that read nothing, a drop
// that loads nothing), what it waits for from the user, and last, while the sound plays, how many underruns
// it had ("3 underruns"). Standard error says the same, but a desktop user does not see it. Every new text
// but the underruns' is announced to screen readers, and the title's change told to them. Message thread
// only.
class WindowTitle
{
public:
    // The title shown is that of the panel's top-level window.
    explicit WindowTitle (juce::Component& panel);

    // What runs now ("recording to ..."), or empty.
    void showActivity (const juce::String& text);

    // What failed, until the next request; a request that succeeds clears it with an empty text.
    void showProblem (const juce::String& text);
    // Clears the problem shown if it is still this one (a later one stays).
    void withdrawProblem (const juce::String& text);

    // What the window waits for from the user ("move a MIDI control for master"), or empty.
    void showWaiting (const juce::String& text);

    // The underruns since Play; 0 leaves them out.
    void showUnderruns (uint64_t count);

    juce::String text() const;

private:
    juce::Component& panel;
    juce::String activity;
    juce::String problem;
    juce::String waiting;
    juce::String underruns;

    void update (const juce::String& news);
};
} // namespace velmora
