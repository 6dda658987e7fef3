#pragma once

#include <cmath>

namespace velmora
{
// The sample that leaves for the device: the gain times the loop's sample, as a 32-bit float.
// The loops are normalised to -1..1 and the gain is at most 1, so the limit below never changes a
// sample the engine made; it is the last word on what a sound card may be sent, whatever a data
// file held: nothing outside -1..1, and never a NaN.
inline float outputSample (double gain, double loopSample) noexcept
{
    const auto sample = (float) (gain * loopSample);

    if (std::fabs (sample) <= 1.0f)
        return sample;

    return std::isnan (sample) ? 0.0f : std::copysign (1.0f, sample);
}
} // namespace velmora
