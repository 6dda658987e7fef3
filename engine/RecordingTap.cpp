#include "RecordingTap.h"

#include <algorithm>
#include <thread>

namespace velmora
{
RecordingTap recordingTap;

void RecordingTap::offer (const float* interleaved, unsigned long frames, int channels,
                          const BufferStamp& stamp) noexcept
{
    // Counted in before looking, so that close() can wait for this call to leave.
    offering.fetch_add (1);

    if (isOpen.load())
    {
        if (samples.freeSpace() < frames || stamps.freeSpace() < 1)
        {
            dropped.fetch_add (frames, std::memory_order_relaxed);
        }
        else
        {
            // The stamp first: a writer that sees the samples finds their stamp already there.
            stamps.push (1, [&stamp] (size_t) { return stamp; });
            samples.push (frames, [=] (size_t j) { return interleaved[j * (size_t) channels]; });
        }
    }

    offering.fetch_sub (1);
}

size_t RecordingTap::take (float* destination, size_t most) noexcept
{
    return samples.take (destination, most);
}

size_t RecordingTap::takeStamps (BufferStamp* destination, size_t most) noexcept
{
    return stamps.take (destination, most);
}

void RecordingTap::open() noexcept
{
    // Closed, nobody writes the ring: start empty.
    samples.clear();
    stamps.clear();
    dropped.store (0);
    isOpen.store (true);
}

void RecordingTap::close() noexcept
{
    isOpen.store (false);

    // A callback that saw the tap open may still be copying its buffer; it takes microseconds.
    while (offering.load() != 0)
        std::this_thread::yield();
}
} // namespace velmora
