#pragma once

#include "ScoreStart.h"
#include "engine/RecordingTap.h"
#include "session/Session.h"

#include <string>
#include <vector>

// The score a recording leaves beside its sound: where it began, and every move that reached the
// sound while it ran, each at the first buffer that played it, in the format `velmora render
// --score` reads (Moves.h, ScoreStart.h). Rendered on the data folder the window played, it gives
// the recording again, sample for sample.
namespace velmora::score
{
// Where the engine stands now, with the controls at these values: the start of a recording that
// begins now (its position comes from its first buffer). Message thread only.
ScoreStart startOfRecording (const session::ControlValues& controls);

// The score of a recording that began at `start`, took these steps (session/Session.h, in order)
// and played these buffers (one stamp each, in order). A step is placed at the first buffer whose
// loop came from its publish or a later one; one that no buffer played is left out. The gain is
// written where a buffer's gain differs from the one before. A load whose first blend and last
// reset were heard in different buffers is written as "load-begins" at the first and "load" at
// the last.
std::string recordedScore (const ScoreStart& start, const std::vector<session::Step>& steps,
                           const std::vector<BufferStamp>& stamps);

// "12.345": a buffer's start in seconds, cut to the millisecond, which the score's rule (a move
// is heard from the first buffer that starts at or after its time) takes back to that buffer.
std::string timeOfBuffer (int64_t buffer);
} // namespace velmora::score
