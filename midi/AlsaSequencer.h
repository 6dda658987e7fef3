#pragma once

#include "MidiParser.h"

#include <alsa/asoundlib.h>

#include <string>
#include <vector>

// Velmora on ALSA's sequencer: the client "Velmora" with one port, "Velmora", that takes MIDI from
// any source connected to it (a USB controller, a virtual keyboard, a patchbay's connection) and
// from the sources chosen in the audio settings. It is read on the message thread: the event loop
// watches pollDescriptors(), and take() reads what waits without ever blocking.
//
// Where the sequencer cannot be opened (no /dev/snd/seq, as in containers), it stays closed and
// says nothing: MIDI then comes through JACK alone. Message thread only.
namespace velmora::midi
{
class AlsaSequencer
{
public:
    AlsaSequencer();
    ~AlsaSequencer();
    AlsaSequencer (const AlsaSequencer&) = delete;
    AlsaSequencer& operator= (const AlsaSequencer&) = delete;

    bool isOpen() const { return sequencer != nullptr; }
    std::vector<int> pollDescriptors() const;

    // Every controller move and note-on waiting, in order; anything else is passed over, and a
    // value out of MIDI's range (a sequencer client may send one) is dropped.
    template <typename Out>
    void take (Out&& out)
    {
        snd_seq_event_t* event = nullptr;

        while (sequencer != nullptr && snd_seq_event_input (sequencer, &event) >= 0 && event != nullptr)
            for (const auto& control : controlEventsOf (*event))
                out (control);
    }

    // The sources that could be connected ("ALSA: <client>: <port>"), and connecting one.
    std::vector<std::string> sources() const;
    bool connect (const std::string& source);

private:
    // At most two events from one: a 14-bit controller gives its two halves.
    struct Converted
    {
        ControlEvent events[2];
        int count = 0;
        const ControlEvent* begin() const { return events; }
        const ControlEvent* end() const { return events + count; }
    };
    static Converted controlEventsOf (const snd_seq_event_t& event);

    snd_seq_t* sequencer = nullptr;
    int port = -1;
};
} // namespace velmora::midi
