#include "MidiInbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace velmora::midi
{
MidiInbox::MidiInbox()
{
    // Room for every slot at once, so that a slot that must wait always finds a place.
    order = jack_ringbuffer_create ((slotCount + 1) * sizeof (uint16_t));

    if (order != nullptr)
        jack_ringbuffer_mlock (order);

    wake = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
}

MidiInbox::~MidiInbox()
{
    if (order != nullptr)
        jack_ringbuffer_free (order);

    if (wake >= 0)
        close (wake);
}

size_t MidiInbox::slotOf (const ControlEvent& event) noexcept
{
    const size_t kind = event.kind == ControlEvent::Kind::note ? 1 : 0;
    return (kind * 16 + (size_t) (event.channel & 15)) * 128 + (size_t) (event.number & 127);
}

ControlEvent MidiInbox::eventAt (size_t slot, uint8_t value) noexcept
{
    ControlEvent event;
    event.kind = slot >= slotCount / 2 ? ControlEvent::Kind::note : ControlEvent::Kind::controller;
    event.channel = (int) (slot / 128 % 16);
    event.number = (int) (slot % 128);
    event.value = value;
    return event;
}

void MidiInbox::put (const ControlEvent& event) noexcept
{
    if (order == nullptr)
        return;

    const auto slot = slotOf (event);
    values[slot].store ((uint8_t) (event.value & 127));

    if (waiting[slot].exchange (true))
        return; // queued already: the consumer will read this value

    // The slot first, then the wake: every slot queued is followed by a wake that comes after it,
    // so none waits unseen (a wake may find its slot taken already: the look is then empty).
    const auto index = (uint16_t) slot;
    jack_ringbuffer_write (order, reinterpret_cast<const char*> (&index), sizeof index);

    if (wake >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write (wake, &one, sizeof one);
    }
}

void MidiInbox::clearWake() noexcept
{
    if (wake >= 0)
    {
        uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read (wake, &count, sizeof count);
    }
}
} // namespace velmora::midi
