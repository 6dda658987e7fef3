#pragma once

#include "audio/ResampledFeed.h"
#include "engine/EngineConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// What a device at its own rate should receive, worked out offline: the engine's stream resampled
// in one go by a new resampler of the live stream's settings.
namespace velmora::livetest
{
// An eighth of a 16-bit sample's step: what two runs of the same filter may differ by in float
// arithmetic when its blocks fall at other places in the signal (measured: 2e-6 at most).
constexpr float rounding = 1.0f / (1 << 18);

// The stream at `rate`, after `rate` frames made from a second of silence. A minimum-phase filter
// answers a little before the instant libsoxr aligns its output with, which a new resampler drops
// at the start of a file and a live stream plays; the silence keeps that answer, as the feed's
// own pre-roll does. Samples past full scale are left as the resampler made them.
inline std::vector<float> resampledAfterASecondOfSilence (const std::vector<float>& stream, double rate)
{
    std::vector<float> in ((size_t) sampleRate, 0.0f);
    in.insert (in.end(), stream.begin(), stream.end());

    soxr_error_t error = nullptr;
    soxr_t resampler = createLiveResampler (rate, &error);
    EXPECT_EQ (error, nullptr);
    std::vector<float> out ((size_t) std::ceil ((double) in.size() * rate / sampleRate) + 64);
    size_t used = 0, made = 0, flushed = 0;
    soxr_process (resampler, in.data(), in.size(), &used, out.data(), out.size(), &made);
    soxr_process (resampler, nullptr, 0, nullptr, out.data() + made, out.size() - made, &flushed);
    soxr_delete (resampler);
    EXPECT_EQ (used, in.size());
    out.resize (made + flushed);
    return out;
}

// What the device is sent for a resampled sample: nothing outside -1..1.
inline float asSent (float resampled)
{
    return std::clamp (resampled, -1.0f, 1.0f);
}
} // namespace velmora::livetest
