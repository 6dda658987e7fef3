#pragma once

#include "Moves.h"
#include "NativeSound.h"

#include <cstdint>
#include <functional>
#include <vector>

// What the window plays, computed without a window or a sound device.
namespace velmora::render
{
// The longest a render may last: 99 hours, what every format takes at every rate (a FLAC file
// counts its frames in 36 bits, 99.4 hours at 192 kHz).
constexpr double longestRenderSeconds = 99 * 3600.0;

// The first frame of the first output buffer that starts at or after the time: when a move made at
// that time is first heard, as the audio callback takes the loop and the gain once per buffer. A
// time past the longest render counts as the first buffer after it.
int64_t frameOfMove (double seconds);

// From the loop's start (or from `position` in it): the given frames of what the window plays after
// the moves that have already been made on the controls, with each move of the score (in time
// order) made at its buffer. One channel; the window plays the same on both. `movesMade`, if given,
// is told the first frame of the first buffer and of each buffer before which moves were made,
// once they are made: what plays, and what the view shows, from that frame on.
std::vector<float> renderPlay (session::Controls& controls, const std::vector<TimedMove>& score,
                               int64_t frames, int32_t position = 0,
                               const std::function<void (int64_t)>& movesMade = {});

// The same, each buffer handed to `take` as it is made instead of kept, so that a render of any
// length takes the same memory. False when `take` refused a buffer, which ends the render there.
bool renderPlay (session::Controls& controls, const std::vector<TimedMove>& score, int64_t frames,
                 int32_t position, const std::function<void (int64_t)>& movesMade, const Piece& take);
} // namespace velmora::render
