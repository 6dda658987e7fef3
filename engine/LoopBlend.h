#pragma once

#include <cstdint>

namespace velmora
{
// Writes the linear blend of two neighbouring loops of a configuration (1..5) at a position
// (0 min, 1 med, 2 max) into playbackLoop, publishes it to the audio callback, transforms its
// first transformSize samples into displaySpectrum and hands that to spectrumView.
// Out-of-range arguments are clamped (a NaN position counts as 0), so no caller can make it
// read outside the loops. Message thread only.
void blendLoops (int32_t configuration, float position);
} // namespace velmora
