#pragma once

#include "MidiParser.h"

#include <jack/ringbuffer.h>

#include <array>
#include <atomic>
#include <cstdint>

// Controller moves and notes from a thread that must never wait (JACK's process callback) to the
// message thread, coalesced to the latest value of each source (kind, channel, number): however
// many messages arrive, at most one per source waits, so a knob turned fast costs the message
// thread one move per look, and the last value is never lost. The message thread learns that
// something waits from a file descriptor it watches (an eventfd), so nothing polls.
//
// One producer thread (put) and one consumer thread (take); either may be the same thread.
namespace velmora::midi
{
class MidiInbox
{
public:
    MidiInbox();
    ~MidiInbox();
    MidiInbox (const MidiInbox&) = delete;
    MidiInbox& operator= (const MidiInbox&) = delete;

    // Producer: no allocation, lock or wait (one write to the eventfd when a source starts to wait).
    void put (const ControlEvent& event) noexcept;

    // Producer: parses one source's bytes and puts what they hold.
    void putBytes (MidiParser& parser, const uint8_t* bytes, size_t count) noexcept
    {
        parser.feed (bytes, count, [this] (const ControlEvent& event) { put (event); });
    }

    // Consumer: the readable descriptor to watch; -1 when none could be made (then take() still
    // works, but nothing wakes the consumer).
    int wakeDescriptor() const noexcept { return wake; }

    // Consumer: calls `out` for each source that moved, in the order they first moved since the
    // last take, with its latest value.
    template <typename Out>
    void take (Out&& out)
    {
        clearWake();
        uint16_t slot = 0;

        while (jack_ringbuffer_read (order, reinterpret_cast<char*> (&slot), sizeof slot) == sizeof slot)
        {
            // Cleared before the value is read: a newer value is either read now or queued again.
            waiting[slot].store (false);
            out (eventAt (slot, values[slot].load()));
        }
    }

private:
    static constexpr size_t slotCount = 2 * 16 * 128; // controllers and notes, by channel and number

    static size_t slotOf (const ControlEvent& event) noexcept;
    static ControlEvent eventAt (size_t slot, uint8_t value) noexcept;
    void clearWake() noexcept;

    std::array<std::atomic<uint8_t>, slotCount> values {};
    std::array<std::atomic<bool>, slotCount> waiting {};
    jack_ringbuffer_t* order = nullptr; // slots, each at most once (while it waits)
    int wake = -1;
};
} // namespace velmora::midi
