/*
 * Polls the playback while follow() keeps its timer going, and hands each underrun count to the
 * title.
 */
#include "PlaybackWatch.h"

#include "audio/AudioOutput.h"

namespace velmora
{
namespace
{
constexpr int looksPerSecond = 4;
}

PlaybackWatch::PlaybackWatch (WindowTitle& titleToUse, std::function<void()> onStop)
    : title (titleToUse), stoppedByItself (std::move (onStop))
{
}

PlaybackWatch::~PlaybackWatch()
{
    stopTimer();
}

void PlaybackWatch::follow()
{
    if (isPlaying())
    {
        if (! isTimerRunning())
            startTimerHz (looksPerSecond);

        return;
    }

    stopTimer();
    title.showUnderruns (0);
}

void PlaybackWatch::timerCallback()
{
    const auto check = checkPlayback();

    if (check.stoppedByItself)
    {
        // The timer and the count are cleared before the callback, so a callback that starts the
        // sound and calls follow() is not undone afterwards.
        stopTimer();
        title.showUnderruns (0);
        stoppedByItself();
        return;
    }

    title.showUnderruns (check.underruns);
}
} // namespace velmora
