#include "MidiParser.h"

namespace velmora::midi
{
namespace
{
constexpr uint8_t firstRealTime = 0xf8;
constexpr int noteOn = 0x90;
constexpr int controlChange = 0xb0;
} // namespace

void MidiParser::reset() noexcept
{
    status = 0;
    dataCount = 0;
}

bool MidiParser::take (uint8_t byte, ControlEvent& event) noexcept
{
    // Real-time bytes may come between any two bytes, inside a message or a system exclusive, and
    // leave both as they were.
    if (byte >= firstRealTime)
        return false;

    if (byte & 0x80)
    {
        // A status byte drops whatever message was in progress. Only control changes and note-ons
        // are read; the data bytes of any other message are then data with no status, skipped as
        // such up to the next status byte. So none of their lengths needs counting: a system
        // exclusive (up to 0xf7 or another status) or common message clears running status, and
        // a note-off's, a pressure's, a program change's or a pitch bend's running status brings
        // only more of the same.
        dataCount = 0;
        const int kind = byte & 0xf0;
        status = (kind == controlChange || kind == noteOn) ? byte : 0;
        return false;
    }

    if (status == 0)
        return false;

    data[dataCount++] = byte;
    if (dataCount < 2)
        return false;

    // The status stays for the next message: running status.
    dataCount = 0;
    event.kind = (status & 0xf0) == controlChange ? ControlEvent::Kind::controller : ControlEvent::Kind::note;
    event.channel = status & 0x0f;
    event.number = data[0];
    event.value = data[1];
    // A note-on with velocity 0 is a note-off; a control has no use for one.
    return event.kind == ControlEvent::Kind::controller || event.value > 0;
}
} // namespace velmora::midi
