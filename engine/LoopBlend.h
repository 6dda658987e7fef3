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

// The two files blendLoops blends at a configuration and position, clamped as it clamps them, and
// the share of the upper one: the lower file's loop times (1 - fraction) plus the upper's times
// fraction. At a mark both are the same file.
struct BlendedFiles
{
    int lower = 0;
    int upper = 0;
    double fraction = 0.0;
};
BlendedFiles blendedFiles (int32_t configuration, float position);
} // namespace velmora
