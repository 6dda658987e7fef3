/*
 * Opens one input port on ALSA's sequencer, lists the ports of other clients that offer MIDI,
 * subscribes to a chosen one, and turns sequencer events into control events. The constructor
 * leaves either an open sequencer with a valid port or a null handle, and the methods that use the
 * handle test it first. Listing and connecting walk the same ports and build the same text for
 * each, so a line from sources() can be given back to connect(). The event conversion needs no
 * open sequencer, as it works on the event alone.
 */
#include "AlsaSequencer.h"

#include <poll.h>

namespace velmora::midi
{
namespace
{
// Part of the text connect() compares, so a line kept with another prefix would match no port.
constexpr const char* sourcePrefix = "ALSA: ";

bool inMidiRange (int value)
{
    return value >= 0 && value <= 127;
}

std::string lineOf (snd_seq_client_info_t* client, snd_seq_port_info_t* port)
{
    return std::string (sourcePrefix) + snd_seq_client_info_get_name (client) + ": " +
           snd_seq_port_info_get_name (port);
}

// Calls `each` for every port of another client that gives MIDI to whoever subscribes.
template <typename Each>
void forEachSource (snd_seq_t* sequencer, Each&& each)
{
    // Both records are stack memory of this call and are overwritten as the search goes on, so
    // `each` must copy what it wants to keep.
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca (&client);
    snd_seq_port_info_alloca (&port);
    // The query looks for the next id above the one set here, so -1 lets it begin at client 0.
    snd_seq_client_info_set_client (client, -1);
    const int own = snd_seq_client_id (sequencer);
    constexpr unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

    while (snd_seq_query_next_client (sequencer, client) >= 0)
    {
        const int id = snd_seq_client_info_get_client (client);

        if (id == own || id == SND_SEQ_CLIENT_SYSTEM)
            continue;

        snd_seq_port_info_set_client (port, id);
        // Set back for each client; otherwise the search would go on from the previous client's
        // last port number.
        snd_seq_port_info_set_port (port, -1);

        while (snd_seq_query_next_port (sequencer, port) >= 0)
            if ((snd_seq_port_info_get_capability (port) & readable) == readable &&
                (snd_seq_port_info_get_type (port) & SND_SEQ_PORT_TYPE_MIDI_GENERIC) != 0)
                each (client, port);
    }
}
} // namespace

AlsaSequencer::AlsaSequencer()
{
    // Non-blocking mode makes an empty queue return an error instead of waiting, which is what
    // ends the loop in take().
    if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
    {
        sequencer = nullptr;
        return;
    }

    snd_seq_set_client_name (sequencer, "Velmora");
    port = snd_seq_create_simple_port (sequencer, "Velmora",
                                       SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);

    // Without a port nothing can be received, so the whole client is closed; the null handle also
    // keeps the destructor from closing it twice.
    if (port < 0)
    {
        snd_seq_close (sequencer);
        sequencer = nullptr;
    }
}

AlsaSequencer::~AlsaSequencer()
{
    if (sequencer != nullptr)
        snd_seq_close (sequencer);
}

std::vector<int> AlsaSequencer::pollDescriptors() const
{
    std::vector<int> descriptors;

    if (sequencer == nullptr)
        return descriptors;

    std::vector<pollfd> polls ((size_t) snd_seq_poll_descriptors_count (sequencer, POLLIN));
    const int count = snd_seq_poll_descriptors (sequencer, polls.data(), (unsigned) polls.size(), POLLIN);

    for (int i = 0; i < count; ++i)
        descriptors.push_back (polls[(size_t) i].fd);

    return descriptors;
}

AlsaSequencer::Converted AlsaSequencer::controlEventsOf (const snd_seq_event_t& event)
{
    Converted converted;
    auto add = [&converted] (ControlEvent::Kind kind, int channel, int number, int value)
    {
        // Values are checked before they are narrowed to MIDI's ranges anywhere else, and the
        // count keeps the writes inside the two-element array.
        if (converted.count < 2 && channel >= 0 && channel < 16 && inMidiRange (number) &&
            inMidiRange (value))
            converted.events[converted.count++] = { kind, channel, number, value };
    };
    const auto& control = event.data.control;
    const auto& note = event.data.note;

    switch (event.type)
    {
    case SND_SEQ_EVENT_CONTROLLER:
        add (ControlEvent::Kind::controller, control.channel, (int) control.param, control.value);
        break;
    case SND_SEQ_EVENT_CONTROL14:
        // Its two halves, most significant first, as a controller that sends pairs sends them.
        if (control.param < 32 && control.value >= 0 && control.value < 16384)
        {
            // For example, controller 7 with value 1000 gives controller 7 at 7 and controller 39
            // at 104, since 7 * 128 + 104 = 1000.
            add (ControlEvent::Kind::controller, control.channel, (int) control.param, control.value >> 7);
            add (ControlEvent::Kind::controller, control.channel, (int) control.param + 32,
                 control.value & 127);
        }
        break;
    case SND_SEQ_EVENT_NOTEON:
        // In MIDI a note-on with velocity 0 means the note's release, so it must not count as a
        // press.
        if (note.velocity > 0)
            add (ControlEvent::Kind::note, note.channel, note.note, note.velocity);
        break;
    default:
        break;
    }

    return converted;
}

std::vector<std::string> AlsaSequencer::sources() const
{
    std::vector<std::string> lines;

    if (sequencer != nullptr)
        forEachSource (sequencer,
                       [&] (auto* client, auto* port) { lines.push_back (lineOf (client, port)); });

    return lines;
}

bool AlsaSequencer::connect (const std::string& source)
{
    bool connected = false;

    if (sequencer != nullptr)
        forEachSource (
            sequencer,
            [&] (auto* client, auto* sourcePort)
            {
                // Two ports can share one line, so a match that fails lets a later one be tried,
                // and the first success ends the attempts. -EBUSY means the subscription already
                // exists, which counts as connected.
                if (! connected && lineOf (client, sourcePort) == source)
                    connected =
                        snd_seq_connect_from (sequencer, port, snd_seq_port_info_get_client (sourcePort),
                                              snd_seq_port_info_get_port (sourcePort)) >= 0 ||
                        snd_seq_connect_from (sequencer, port, snd_seq_port_info_get_client (sourcePort),
                                              snd_seq_port_info_get_port (sourcePort)) == -EBUSY;
            });

    return connected;
}
} // namespace velmora::midi
