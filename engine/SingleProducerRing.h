#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velmora
{
// A ring that one thread fills and one other thread empties, without a lock, a wait or an
// allocation on either side. Its two positions only grow; each is moved by one side alone, and
// what one side wrote is seen by the other once the position that follows it is.
template <typename Item, size_t size>
class SingleProducerRing
{
public:
    // The filling side: how many items fit now.
    size_t freeSpace() const noexcept
    {
        return size -
               (size_t) (written.load (std::memory_order_relaxed) - read.load (std::memory_order_acquire));
    }

    // The filling side: puts `count` items, item(0) to item(count - 1), after the last ones and
    // makes them visible together. The caller has made sure they fit.
    template <typename ItemAt>
    void push (size_t count, ItemAt item) noexcept
    {
        const uint64_t w = written.load (std::memory_order_relaxed);

        for (size_t j = 0; j < count; ++j)
            items[(w + j) % size] = item (j);

        written.store (w + count, std::memory_order_release);
    }

    // The emptying side: takes up to `most` items, oldest first; returns how many.
    size_t take (Item* destination, size_t most) noexcept
    {
        const uint64_t r = read.load (std::memory_order_relaxed);
        const auto count = (size_t) std::min<uint64_t> (written.load (std::memory_order_acquire) - r, most);

        for (size_t j = 0; j < count; ++j)
            destination[j] = items[(r + j) % size];

        read.store (r + count, std::memory_order_release);
        return count;
    }

    // While neither side runs: forgets what was not taken.
    void clear() noexcept { read.store (written.load()); }

private:
    Item items[size] = {};
    std::atomic<uint64_t> written { 0 }; // only the filling side moves it
    std::atomic<uint64_t> read { 0 };    // only the emptying side moves it, or clear()
};
} // namespace velmora
