#pragma once

#include "render/ScoreStart.h"
#include "engine/RecordingTap.h"
#include "session/Session.h"

#include <string>
#include <vector>

// The score a recording leaves beside its sound: where it began, and every move that reached the
// sound while it ran, each at the first buffer that played it, in the format `velmora render
// --score` reads (render/Moves.h, render/ScoreStart.h). Rendered on the data folder the window
// played, it gives the recording again, sample for sample.
namespace velmora::record
{
// The controls as the window's sliders hold them.
struct SliderValues
{
    double master = 0.0, blend = 0.0, fileNumber = 1.0, bandLow = 0.0, bandHigh = 0.0, peakWidth = 0.01;
};

// Where the engine stands now, with these sliders: the start of a recording that begins now (its
// position comes from its first buffer). Message thread only.
render::ScoreStart startOfRecording (const SliderValues& sliders);

// The score of a recording that began at `start`, took these steps (session/Session.h, in order)
// and played these buffers (one stamp each, in order). A step is placed at the first buffer whose
// loop came from its publish or a later one; one that no buffer played is left out. The gain is
// written where a buffer's gain differs from the one before. A load whose first blend and last
// reset were heard in different buffers is written as "load-begins" at the first and "load" at
// the last.
std::string recordedScore (const render::ScoreStart& start, const std::vector<session::Step>& steps,
                           const std::vector<BufferStamp>& stamps);

// "12.345": a buffer's start in seconds, cut to the millisecond, which the score's rule (a move
// is heard from the first buffer that starts at or after its time) takes back to that buffer.
std::string timeOfBuffer (int64_t buffer);

// Writes the text into a new file of that name, never over a file that exists. Empty when
// written, else why not.
std::string writeNewTextFile (const std::string& path, const std::string& text);
} // namespace velmora::record
