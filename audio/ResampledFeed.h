#pragma once

#include "engine/EngineConstants.h"

#include <soxr.h>

#include <cstddef>
#include <cstdint>

// The engine's 5996 Hz stream at a device's own rate, resampled in real time with libsoxr, for a
// device that will not take 5996 Hz. The engine is stepped through playEngineBuffer, a whole
// `framesPerBuffer` buffer at a time and only when the resampler needs its first sample, so the
// buffer grid, the moves and the recording are those of the 5996 Hz path.
namespace velmora
{
// The resampler of the live stream, from sampleRate to `deviceRate`, one channel of 32-bit floats.
// The settings are chosen for latency: see ResampledFeed.cpp. Null when libsoxr refuses, with
// `error` set.
soxr_t createLiveResampler (double deviceRate, soxr_error_t* error);

class ResampledFeed
{
public:
    ResampledFeed() = default;
    ~ResampledFeed();
    ResampledFeed (const ResampledFeed&) = delete;
    ResampledFeed& operator= (const ResampledFeed&) = delete;

    // Message thread, while no stream plays through this feed: makes the resampler for the rate
    // and runs it through a pre-roll of silence, so that its buffers have grown to what playing
    // needs and fill() never allocates. The engine is not touched. False when libsoxr refuses.
    bool prepare (double deviceRate, int channels);

    // Audio thread only, after prepare(): `frames` frames of `channels` interleaved channels, as
    // many as PortAudio asks for, each channel the same. No allocation, lock or wait.
    void fill (float* out, unsigned long frames) noexcept;

    // The stream's constant delay, in device frames: the engine's sound is heard from this frame of
    // the feed on, silence before it. Set by prepare().
    int64_t delayFrames() const noexcept { return delay; }

private:
    // Device frames resampled at a time; fill() takes any count in pieces of this.
    static constexpr size_t pieceFrames = 512;

    soxr_t resampler = nullptr;
    float engineBuffer[framesPerBuffer] = {};
    size_t engineUsed = (size_t) framesPerBuffer; // frames of engineBuffer already handed to the resampler
    float piece[pieceFrames] = {};
    int channelCount = outputChannelCount;
    int64_t delay = 0;

    size_t resampleFromEngine (size_t frames) noexcept;
};
} // namespace velmora
