/*
 * Computes the samples the window would play, one buffer at a time, from the playback loop and the
 * master gain. One renderPlay walks the time-ordered moves and the buffers side by side: due moves
 * go to the controls first, then movesMade is told, then playFrames fills the buffer and take
 * receives it. The other gathers those buffers into one vector.
 */
#include "Renderer.h"

#include "engine/EngineState.h"
#include "engine/OutputSample.h"

#include <algorithm>
#include <cmath>

namespace velmora::render
{
std::vector<float> playingLoop()
{
    std::vector<float> loop (loopLength);
    playFrames (playbackLoop, (double) masterGain.load(), 0, loop.data(), loopLength, 1);
    return loop;
}

std::vector<float> renderPlay (session::Controls& controls, const std::vector<score::TimedMove>& moves,
                               int64_t frames, int32_t position,
                               const std::function<void (int64_t)>& movesMade)
{
    std::vector<float> out;
    // A negative count has to become 0 here, or the cast to size_t would make it huge and reserve
    // would throw.
    out.reserve ((size_t) std::max<int64_t> (frames, 0));
    renderPlay (controls, moves, frames, position, movesMade,
                [&out] (const float* buffer, size_t count)
                {
                    out.insert (out.end(), buffer, buffer + count);
                    return true;
                });
    return out;
}

bool renderPlay (session::Controls& controls, const std::vector<score::TimedMove>& moves, int64_t frames,
                 int32_t position, const std::function<void (int64_t)>& movesMade, const Buffers& take)
{
    float buffer[framesPerBuffer];
    auto next = moves.begin();

    for (int64_t start = 0; start < frames; start += framesPerBuffer)
    {
        // Several moves before one buffer are heard only as the last of them leaves things.
        if (next != moves.end() && score::frameOfMove (next->seconds) <= start)
        {
            controls.beginMoves();

            for (; next != moves.end() && score::frameOfMove (next->seconds) <= start; ++next)
                score::applyMove (controls, next->move);

            controls.endMoves();

            // The first buffer is left to the call below, which comes with or without moves, so
            // that it is told just once.
            if (movesMade && start > 0)
                movesMade (start);
        }

        if (movesMade && start == 0)
            movesMade (0);

        // The window's callback plays the loop its last blend published, which is playbackLoop.
        const auto count = (unsigned long) std::min<int64_t> (framesPerBuffer, frames - start);
        // The returned position carries on into the next buffer. 2500 frames at 1024 a buffer give
        // counts of 1024, 1024 and 452.
        position = playFrames (playbackLoop, (double) masterGain.load(), position, buffer, count, 1);

        if (! take (buffer, count))
            return false;
    }

    return true;
}

} // namespace velmora::render
