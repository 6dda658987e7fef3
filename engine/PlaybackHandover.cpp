#include "PlaybackHandover.h"

#include <cstring>

namespace velmora
{
PlaybackHandover playbackHandover;

void PlaybackHandover::publish (const double* loop) noexcept
{
    std::memcpy (buffers[writing], loop, sizeof (buffers[writing]));
    sequences[writing] = ++published;
    // Release: the copy above is visible to whoever acquires this slot.
    writing = shared.exchange (writing | freshFlag, std::memory_order_acq_rel) & indexMask;
}

const double* PlaybackHandover::acquireLatest() noexcept
{
    if ((shared.load (std::memory_order_relaxed) & freshFlag) != 0)
        reading = shared.exchange (reading, std::memory_order_acq_rel) & indexMask;

    return buffers[reading];
}
} // namespace velmora
