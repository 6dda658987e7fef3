#pragma once

#include "score/Moves.h"

#include <cstdint>
#include <functional>
#include <vector>

// What the window plays, computed without a window or a sound device: the moves applied to the
// engine, buffer by buffer, and what the audio callback makes of the loop it plays.
namespace velmora::render
{
// Takes a buffer of samples; false stops the render.
using Buffers = std::function<bool (const float*, size_t)>;

// One loop of what plays now, as the device gets it, from the loop's start. Message thread only.
std::vector<float> playingLoop();

// From the loop's start (or from `position` in it): the given frames of what the window plays after
// the moves that have already been made on the controls, with each of the score's moves (in time
// order) made at its buffer. One channel; the window plays the same on both. `movesMade`, if given,
// is told the first frame of the first buffer and of each buffer before which moves were made,
// once they are made: what plays, and what the view shows, from that frame on.
std::vector<float> renderPlay (session::Controls& controls, const std::vector<score::TimedMove>& moves,
                               int64_t frames, int32_t position = 0,
                               const std::function<void (int64_t)>& movesMade = {});

// The same, each buffer handed to `take` as it is made instead of kept, so that a render of any
// length takes the same memory. False when `take` refused a buffer, which ends the render there.
bool renderPlay (session::Controls& controls, const std::vector<score::TimedMove>& moves, int64_t frames,
                 int32_t position, const std::function<void (int64_t)>& movesMade, const Buffers& take);
} // namespace velmora::render
