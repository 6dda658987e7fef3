#include "EngineStep.h"

#include "engine/EngineState.h"
#include "engine/OutputSample.h"
#include "engine/PlaybackHandover.h"
#include "engine/RecordingTap.h"

namespace velmora
{
void playEngineBuffer (float* out, unsigned long frames, int channels) noexcept
{
    const double* loop = playbackHandover.acquireLatest();
    const double gain = (double) masterGain.load (std::memory_order_relaxed);

    // This thread is the only writer of playPosition, so relaxed order is enough.
    const int32_t from = playPosition.load (std::memory_order_relaxed);
    playPosition.store (playFrames (loop, gain, from, out, frames, channels), std::memory_order_relaxed);

    // A recording, when one runs, gets the buffer exactly as the engine made it, and what it came from.
    recordingTap.offer (out, frames, channels, { playbackHandover.heldSequence(), (float) gain, from });
}
} // namespace velmora
