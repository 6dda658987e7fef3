#pragma once

#include "EngineConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// What plays from a loop: `frames` frames of the output sample from `position` on, the same sample
// on each of `channels` interleaved channels, wrapping at the loop's end. Returns the position
// after the last frame. The audio callback plays through this, and so does every render.
inline int32_t playFrames (const double* loop, double gain, int32_t position, float* out,
                           unsigned long frames, int channels) noexcept
{
    for (unsigned long j = 0; j < frames; ++j)
    {
        const float sample = outputSample (gain, loop[position]);

        for (int c = 0; c < channels; ++c)
            *out++ = sample;

        if (++position >= loopLength)
            position = 0;
    }

    return position;
}

// An integer format's sample for an output sample, as a file or a video's sound keeps it: rounded
// to the nearest step of 2^-(bits-1) and held within the format's range (1.0 becomes the largest
// value). No dither, so the same sound always gives the same file.
inline int32_t quantise (float sample, int bits) noexcept
{
    const double scale = (double) (1 << (bits - 1));
    const double q = std::nearbyint ((double) sample * scale);
    return (int32_t) std::clamp (q, -scale, scale - 1.0);
}
} // namespace velmora
