#pragma once

#include "EngineConstants.h"

#include <atomic>
#include <cstdint>

namespace velmora
{
// Hands the playing loop from the message thread to the audio callback without a lock.
// A triple buffer: the writer fills a buffer that the reader cannot hold, then swaps it
// into the shared slot; the reader takes the newest complete loop at the top of a buffer
// and keeps it for the whole buffer. Neither side ever waits or allocates.
class PlaybackHandover
{
public:
    // Message thread only.
    void publish (const double* loop) noexcept;

    // Audio thread only. The returned loop stays whole and unchanged until the next call.
    const double* acquireLatest() noexcept;

    // Which publish the loop acquireLatest() last returned came from, counting from 1 (0: none
    // yet). Audio thread only, like acquireLatest(); a recording stamps its buffers with it.
    uint64_t heldSequence() const noexcept { return sequences[reading]; }

    // How many loops have been published. Message thread only.
    uint64_t publishedCount() const noexcept { return published; }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshFlag = 4;

    double buffers[3][loopLength] = {};
    uint64_t sequences[3] = {}; // travel with their buffers, under the same release and acquire
    uint64_t published = 0;     // owned by the message thread
    std::atomic<int> shared { 1 };
    int writing = 0; // owned by the message thread
    int reading = 2; // owned by the audio thread
};

// The one hand-over of the playing loop; blendLoops publishes into it.
extern PlaybackHandover playbackHandover;
} // namespace velmora
