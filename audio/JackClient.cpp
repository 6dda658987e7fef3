/*
 * Joins a running JACK server as one client and drives it from two sides: ordinary calls that
 * open, start, stop and close, and static callbacks that JACK invokes with the object as their
 * argument. start() goes through join(), then makeOutputs() if the ports are missing, then
 * prepares the feed, and sets `playing` last. The callbacks never tear anything down; they leave
 * flags and counts in atomics, and the shutdown notice is acted on when takeShutdown() next runs,
 * which join() and serverRate() do first. close() returns the object to its unjoined state, so a
 * later join() can begin again.
 */
#include "JackClient.h"

#include "LibraryMessages.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace velmora
{
namespace
{
constexpr const char* clientWanted = "Velmora";
constexpr const char* portNames[2] = { "out_1", "out_2" };

// JackNoStartServer: a server is something the user runs; Velmora only ever joins one.
jack_client_t* openClient (const std::string& server)
{
    quietenSoundLibraries();
    jack_status_t status {};
    return jack_client_open (clientWanted, (jack_options_t) (JackNoStartServer | JackServerName), &status,
                             server.c_str());
}
} // namespace

JackClient jackClient;

JackClient::~JackClient()
{
    close();
}

std::string JackClient::serverName()
{
    // A variable that is set but empty counts as unset, so the name is never empty.
    const char* name = std::getenv ("JACK_DEFAULT_SERVER");
    return name != nullptr && *name != '\0' ? name : "default";
}

bool JackClient::join()
{
    // Closes a client whose server has gone, so that the test below does not take the dead handle
    // for an open one.
    takeShutdown();

    if (client != nullptr)
        return true;

    client = openClient (serverName());

    if (client == nullptr)
        return false;

    // The parser belongs to the process callback, which cannot run before jack_activate, so it is
    // reset here, and the callbacks are registered before activation too.
    midiParser.reset();
    midiIn = jack_port_register (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (client, process, this);
    jack_on_info_shutdown (client, shutdown, this);
    jack_set_xrun_callback (client, xrun, this);

    // close() sets `client` to null, which turns the return value below into false.
    if (jack_activate (client) != 0)
        close();

    return client != nullptr;
}

double JackClient::serverRate()
{
    takeShutdown();

    if (client != nullptr)
        return (double) jack_get_sample_rate (client);

    // This client is never activated and gets no ports; it lives only long enough to be asked.
    jack_client_t* question = openClient (serverName());

    if (question == nullptr)
        return 0.0;

    const auto rate = (double) jack_get_sample_rate (question);
    jack_client_close (question);
    return rate;
}

std::string JackClient::makeOutputs (bool connectToPlayback)
{
    for (int i = 0; i < 2; ++i)
        ports[i] = jack_port_register (client, portNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);

    if (ports[0] == nullptr || ports[1] == nullptr)
    {
        // One of the two may have been registered; this unregisters it, so the next start() tries
        // both afresh.
        removeOutputs();
        return "the JACK server did not take Velmora's ports";
    }

    // Set only once both ports exist, because the callback takes both buffers without a null
    // check.
    outputsReady.store (true);

    if (connectToPlayback)
        connectToSystemPlayback();

    return {};
}

// out_1 to the first playback port and out_2 to the second, or both to the one there is.
void JackClient::connectToSystemPlayback()
{
    const char** playback =
        jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);

    if (playback == nullptr)
        return;

    for (int i = 0; i < 2 && playback[0] != nullptr; ++i)
    {
        // With two or more playback ports, out_1 goes to playback[0] and out_2 to playback[1];
        // with just one, both passes choose playback[0].
        const char* target = i == 1 && playback[1] != nullptr ? playback[1] : playback[0];
        jack_connect (client, jack_port_name (ports[i]), target);
    }

    jack_free (playback);
}

std::string JackClient::start (bool connectToPlayback)
{
    if (! join())
        return "no JACK server \"" + serverName() + "\" answers";

    // `connectToPlayback` counts only when the ports are made: a later Play finds them ready and
    // leaves their connections alone.
    if (! outputsReady.load())
        if (auto why = makeOutputs (connectToPlayback); ! why.empty())
            return why;

    // The callback plays silence and leaves the feed alone until `playing` is set.
    if (! feed.prepare ((double) jack_get_sample_rate (client), 1))
        return "the resampler for JACK's rate could not be made";

    xrunCount.store (0, std::memory_order_relaxed);
    playing.store (true);
    return {};
}

void JackClient::stop()
{
    playing.store (false);

    while (inCallback.load())
        std::this_thread::yield();
}

void JackClient::removeOutputs()
{
    stop();
    // stop() clears only `playing`, so a silent cycle can still begin and use the ports until this
    // flag is clear; hence the second wait.
    outputsReady.store (false);

    // The callback that read them set has finished with them once it is out.
    while (inCallback.load())
        std::this_thread::yield();

    for (auto*& port : ports)
    {
        // With no client there is nothing to unregister: this also runs when no server was ever
        // joined.
        if (port != nullptr && client != nullptr)
            jack_port_unregister (client, port);

        port = nullptr;
    }
}

void JackClient::close()
{
    if (client == nullptr)
        return;

    stop();
    jack_client_close (client);
    client = nullptr;
    midiIn = nullptr;
    ports[0] = ports[1] = nullptr;
    outputsReady.store (false);
    serverGone.store (false);
    goneReason[0] = '\0';
}

std::string JackClient::takeShutdown()
{
    if (client == nullptr || ! serverGone.load (std::memory_order_acquire))
        return {};

    // JACK calls the process callback no more once it has said the client is shut down.
    playing.store (false);
    // Copied before close(), which empties `goneReason`.
    std::string reason = goneReason;
    close();
    return reason.empty() ? "the JACK server stopped" : "the JACK server stopped (" + reason + ")";
}

std::string JackClient::clientName() const
{
    return client != nullptr ? jack_get_client_name (client) : "";
}

std::string JackClient::midiInputName() const
{
    return midiIn != nullptr ? jack_port_name (midiIn) : "";
}

std::vector<std::string> JackClient::midiSources()
{
    std::vector<std::string> sources;

    if (! join())
        return sources;

    const char** outputs = jack_get_ports (client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    const auto own = clientName() + ":";

    // rfind from position 0 tests for a prefix: with the client named "Velmora", "Velmora:x" is
    // left out and "Other:x" is kept.
    for (size_t i = 0; outputs != nullptr && outputs[i] != nullptr; ++i)
        if (std::string (outputs[i]).rfind (own, 0) != 0)
            sources.push_back (outputs[i]);

    jack_free (outputs);
    return sources;
}

bool JackClient::connectMidiSource (const std::string& port)
{
    if (! join() || midiIn == nullptr)
        return false;

    const int result = jack_connect (client, port.c_str(), jack_port_name (midiIn));
    // EEXIST means the two ports are already connected, which is what the caller wanted.
    return result == 0 || result == EEXIST;
}

void JackClient::takeMidi (jack_nframes_t frames) noexcept
{
    if (midiIn == nullptr || midiInbox == nullptr)
        return;

    void* buffer = jack_port_get_buffer (midiIn, frames);
    const auto count = jack_midi_get_event_count (buffer);

    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event;

        if (jack_midi_event_get (&event, buffer, i) == 0)
            midiInbox->putBytes (midiParser, event.buffer, event.size);
    }
}

int JackClient::process (jack_nframes_t frames, void* self)
{
    auto& jack = *static_cast<JackClient*> (self);
    // Runs before `inCallback` is set and whatever `playing` says, so MIDI arrives while the sound
    // is stopped.
    jack.takeMidi (frames);
    jack.inCallback.store (true);

    if (jack.outputsReady.load())
    {
        auto* first = static_cast<float*> (jack_port_get_buffer (jack.ports[0], frames));
        auto* second = static_cast<float*> (jack_port_get_buffer (jack.ports[1], frames));

        if (jack.playing.load())
            jack.feed.fill (first, frames);
        else
            std::fill (first, first + frames, 0.0f);

        // The feed is prepared with one channel, so the second port gets a copy of the first,
        // silence included.
        std::copy (first, first + frames, second);
    }

    jack.inCallback.store (false);
    return 0;
}

void JackClient::shutdown (jack_status_t, const char* reason, void* self)
{
    auto& jack = *static_cast<JackClient*> (self);

    // Copies at most 255 of the 256 bytes; the last one is never written and stays zero, so a
    // longer reason is cut but still terminated.
    if (reason != nullptr)
        std::strncpy (jack.goneReason, reason, sizeof (jack.goneReason) - 1);

    jack.serverGone.store (true, std::memory_order_release);
}

int JackClient::xrun (void* self)
{
    static_cast<JackClient*> (self)->xrunCount.fetch_add (1, std::memory_order_relaxed);
    return 0;
}
} // namespace velmora
