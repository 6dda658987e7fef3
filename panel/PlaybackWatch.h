#pragma once

#include "WindowTitle.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace velmora
{
// Looks at the sound a few times a second while it plays (audio/AudioOutput.h's checkPlayback):
// the underruns since Play go into the title, and a sound that stopped by itself (its device
// gone, its JACK server stopped) is told through `stoppedByItself`. It runs only while something
// plays, so a still window costs nothing. Message thread only.
class PlaybackWatch : private juce::Timer
{
public:
    PlaybackWatch (WindowTitle& title, std::function<void()> stoppedByItself);
    ~PlaybackWatch() override;

    // After anything that may start or stop the sound: watches while it plays.
    void follow();

private:
    WindowTitle& title;
    std::function<void()> stoppedByItself;

    void timerCallback() override;
};
} // namespace velmora
