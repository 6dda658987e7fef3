#pragma once

// One buffer of the engine's stream at 5996 Hz, as every device hears it: the loop and the gain
// taken once for the whole buffer (a blend or a move of the master slider is heard from the start
// of the next buffer, never from the middle of one), the samples played from playPosition on, the
// position advanced, and the buffer offered with its stamp to a recording.
//
// Audio thread only: the callback at 5996 Hz steps the engine once per callback, the resampled feed
// once per `framesPerBuffer` engine frames it needs. Either way the buffers, and so where moves
// take effect and what a recording and its score hold, fall on the same grid.
namespace velmora
{
// Plays `frames` frames into `out`, the same sample on each of `channels` interleaved channels.
void playEngineBuffer (float* out, unsigned long frames, int channels) noexcept;
} // namespace velmora
