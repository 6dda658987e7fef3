#pragma once

#include <cstddef>
#include <cstdint>

// MIDI control input, as plain C++: no JUCE, no I/O and no threads of its own, so that JACK's
// process thread and the ALSA sequencer's reader can both run it, and the tests can feed it
// every byte there is.
namespace velmora::midi
{
// What a controller or keyboard asks for: a control change, or a key pressed.
struct ControlEvent
{
    enum class Kind
    {
        controller,
        note
    };
    Kind kind = Kind::controller;
    int channel = 0; // 0..15
    int number = 0;  // controller number or note number, 0..127
    int value = 0;   // controller value 0..127, or a note-on's velocity 1..127
};

// One source's byte stream (a JACK MIDI port's events one after another, or the ALSA sequencer's
// bytes), in pieces of any size, including pieces that split a message. Only control changes and
// note-ons are read, in running status too; the rest (other channel messages, real-time bytes
// anywhere, system exclusive of any length, system common messages) is stepped over without
// disturbing them.
class MidiParser
{
public:
    // Calls out (ControlEvent) for every complete control change and every note-on whose
    // velocity is above 0. Real-time safe: no allocation, lock or wait; bounded work per byte.
    // out must not throw either.
    template <typename Out>
    void feed (const uint8_t* bytes, size_t count, Out&& out) noexcept
    {
        for (size_t i = 0; i < count; ++i)
        {
            ControlEvent event;
            if (take (bytes[i], event))
                out (static_cast<const ControlEvent&> (event));
        }
    }

    void reset() noexcept; // forget running status and any message in progress

private:
    // One byte more; true when it completes an event, which is then written to event.
    bool take (uint8_t byte, ControlEvent& event) noexcept;

    // The control change's or note-on's status whose data bytes come next, kept after the message
    // as running status; 0 while data bytes are skipped.
    uint8_t status = 0;
    int dataCount = 0;
    uint8_t data[2] {};
};
} // namespace velmora::midi
