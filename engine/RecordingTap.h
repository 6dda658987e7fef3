#pragma once

#include "SingleProducerRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velmora
{
// What one buffer played from, as the callback saw it: which published loop (PlaybackHandover's
// sequence), at what gain, from which place in the loop. A recording's score is made from these.
struct BufferStamp
{
    uint64_t loopSequence = 0;
    float gain = 0.0f;
    int32_t position = 0;
};

// Hands what the audio callback plays to a recording, without a lock, a wait or an allocation on
// the callback's side: a ring of one channel's samples (both channels play the same), filled by
// the callback and emptied by the recording's writer thread. What does not fit is dropped whole
// and counted, never waited for.
class RecordingTap
{
public:
    static constexpr size_t capacity = 1 << 16;   // samples: eleven seconds of sound
    static constexpr size_t stampCapacity = 1024; // buffers; far more than `capacity` holds

    // Audio callback only: offers one buffer as played, interleaved, with what it played from. A
    // buffer and its stamp go in together or are dropped together.
    void offer (const float* interleaved, unsigned long frames, int channels,
                const BufferStamp& stamp = {}) noexcept;

    // The recording's writer thread only: takes up to `most` samples, oldest first; returns how many.
    size_t take (float* destination, size_t most) noexcept;

    // The recording's writer thread only: takes up to `most` stamps, one a buffer, oldest first.
    size_t takeStamps (BufferStamp* destination, size_t most) noexcept;

    // Message thread. open() starts taking what plays from the next buffer on; close() stops it
    // and returns once no callback is inside offer(), so the ring then holds everything played
    // before it, and nothing later.
    void open() noexcept;
    void close() noexcept;

    // Samples dropped since open() because the ring was full.
    uint64_t samplesDropped() const noexcept { return dropped.load(); }

private:
    // Filled by the callback, emptied by the writer thread (or cleared by open() while closed).
    SingleProducerRing<float, capacity> samples;
    SingleProducerRing<BufferStamp, stampCapacity> stamps;
    std::atomic<uint64_t> dropped { 0 };
    std::atomic<bool> isOpen { false };
    std::atomic<int> offering { 0 }; // callbacks inside offer()
};

// The one tap, which the audio callback offers every buffer to.
extern RecordingTap recordingTap;
} // namespace velmora
