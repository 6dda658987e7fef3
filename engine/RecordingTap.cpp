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
        const uint64_t w = written.load (std::memory_order_relaxed);
        const uint64_t s = stampsWritten.load (std::memory_order_relaxed);

        if (w + frames - read.load (std::memory_order_acquire) > capacity ||
            s + 1 - stampsRead.load (std::memory_order_acquire) > stampCapacity)
        {
            dropped.fetch_add (frames, std::memory_order_relaxed);
        }
        else
        {
            for (unsigned long j = 0; j < frames; ++j)
                ring[(w + j) % capacity] = interleaved[j * (unsigned long) channels];

            stamps[s % stampCapacity] = stamp;
            // The stamp first: a writer that sees the samples finds their stamp already there.
            stampsWritten.store (s + 1, std::memory_order_release);
            written.store (w + frames, std::memory_order_release);
        }
    }

    offering.fetch_sub (1);
}

size_t RecordingTap::take (float* destination, size_t most) noexcept
{
    const uint64_t r = read.load (std::memory_order_relaxed);
    const auto count = (size_t) std::min<uint64_t> (written.load (std::memory_order_acquire) - r, most);

    for (size_t j = 0; j < count; ++j)
        destination[j] = ring[(r + j) % capacity];

    read.store (r + count, std::memory_order_release);
    return count;
}

size_t RecordingTap::takeStamps (BufferStamp* destination, size_t most) noexcept
{
    const uint64_t r = stampsRead.load (std::memory_order_relaxed);
    const auto count = (size_t) std::min<uint64_t> (stampsWritten.load (std::memory_order_acquire) - r, most);

    for (size_t j = 0; j < count; ++j)
        destination[j] = stamps[(r + j) % stampCapacity];

    stampsRead.store (r + count, std::memory_order_release);
    return count;
}

void RecordingTap::open() noexcept
{
    // Closed, nobody writes the ring: start empty.
    read.store (written.load());
    stampsRead.store (stampsWritten.load());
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
