/*
 * Plays the engine's stream as a client of a JACK server that is already running. start() opens
 * the client when there is none, prepares the feed at the server's rate and then sets `playing`;
 * from there process() pulls one channel from the feed and copies it to both ports. stop() only
 * turns that into silence, while close() also gives up the client. The shutdown notice merely
 * leaves a flag and a reason, which takeShutdown() acts on later, outside JACK's callback.
 */
#include "JackOutput.h"

#include "LibraryMessages.h"

#include <algorithm>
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
    // JackServerName makes the library read the server's name from the extra argument after the
    // status.
    return jack_client_open (clientWanted, (jack_options_t) (JackNoStartServer | JackServerName), &status,
                             server.c_str());
}
} // namespace

JackOutput jackOutput;

JackOutput::~JackOutput()
{
    close();
}

std::string JackOutput::serverName()
{
    // A variable that is set but empty counts as unset.
    const char* name = std::getenv ("JACK_DEFAULT_SERVER");
    return name != nullptr && *name != '\0' ? name : "default";
}

double JackOutput::serverRate()
{
    takeShutdown();

    if (client != nullptr)
        return (double) jack_get_sample_rate (client);

    jack_client_t* question = openClient (serverName());

    if (question == nullptr)
        return 0.0;

    const auto rate = (double) jack_get_sample_rate (question);
    jack_client_close (question);
    return rate;
}

std::string JackOutput::open (bool connectToPlayback)
{
    client = openClient (serverName());

    if (client == nullptr)
        return "no JACK server \"" + serverName() + "\" answers";

    for (int i = 0; i < 2; ++i)
        ports[i] = jack_port_register (client, portNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);

    // The callbacks go in before jack_activate(), since cycles can start as soon as it is called.
    // The ports must exist by then too: process() asks for both buffers without checking them.
    jack_set_process_callback (client, process, this);
    jack_on_info_shutdown (client, shutdown, this);
    jack_set_xrun_callback (client, xrun, this);

    if (ports[0] == nullptr || ports[1] == nullptr || jack_activate (client) != 0)
    {
        close();
        return "the JACK server did not take Velmora's ports";
    }

    // JACK connects only the ports of active clients, so this has to follow jack_activate().
    if (connectToPlayback)
        connectToSystemPlayback();

    return {};
}

// out_1 to the first playback port and out_2 to the second, or both to the one there is.
void JackOutput::connectToSystemPlayback()
{
    const char** playback =
        jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);

    if (playback == nullptr)
        return;

    for (int i = 0; i < 2 && playback[0] != nullptr; ++i)
    {
        // The list ends with a null, so playback[1] may be read once playback[0] is known to be
        // there.
        const char* target = i == 1 && playback[1] != nullptr ? playback[1] : playback[0];
        jack_connect (client, jack_port_name (ports[i]), target);
    }

    jack_free (playback);
}

std::string JackOutput::start (bool connectToPlayback)
{
    // A client whose server has gone is closed first, so that open() below makes a new one.
    takeShutdown();

    if (client == nullptr)
        if (auto why = open (connectToPlayback); ! why.empty())
            return why;

    // The callback plays silence and leaves the feed alone until `playing` is set.
    if (! feed.prepare ((double) jack_get_sample_rate (client), 1))
        return "the resampler for JACK's rate could not be made";

    xrunCount.store (0, std::memory_order_relaxed);
    // Set last, so that a callback that reads true also sees the feed fully prepared.
    playing.store (true);
    return {};
}

void JackOutput::stop()
{
    playing.store (false);

    while (inCallback.load())
        std::this_thread::yield();
}

void JackOutput::close()
{
    if (client == nullptr)
        return;

    stop();
    jack_client_close (client);
    client = nullptr;
    ports[0] = ports[1] = nullptr;
    goneReason[0] = '\0';
    serverGone.store (false);
}

std::string JackOutput::takeShutdown()
{
    if (client == nullptr || ! serverGone.load (std::memory_order_acquire))
        return {};

    // JACK calls the process callback no more once it has said the client is shut down.
    playing.store (false);
    // Copied out before close(), which empties goneReason.
    std::string reason = goneReason;
    close();
    return reason.empty() ? "the JACK server stopped" : "the JACK server stopped (" + reason + ")";
}

std::string JackOutput::clientName() const
{
    return client != nullptr ? jack_get_client_name (client) : "";
}

int JackOutput::process (jack_nframes_t frames, void* self)
{
    auto& output = *static_cast<JackOutput*> (self);
    auto* first = static_cast<float*> (jack_port_get_buffer (output.ports[0], frames));
    auto* second = static_cast<float*> (jack_port_get_buffer (output.ports[1], frames));

    output.inCallback.store (true);

    if (output.playing.load())
        output.feed.fill (first, frames);
    else
        std::fill (first, first + frames, 0.0f);

    // The feed is done with here; the copy to the second port touches only JACK's buffers, so
    // stop() need not wait for it.
    output.inCallback.store (false);
    std::copy (first, first + frames, second);
    return 0;
}

void JackOutput::shutdown (jack_status_t, const char* reason, void* self)
{
    auto& output = *static_cast<JackOutput*> (self);

    // At most 255 characters are copied; the array's last byte keeps its initial zero and ends a
    // longer reason.
    if (reason != nullptr)
        std::strncpy (output.goneReason, reason, sizeof (output.goneReason) - 1);

    output.serverGone.store (true, std::memory_order_release);
}

int JackOutput::xrun (void* self)
{
    static_cast<JackOutput*> (self)->xrunCount.fetch_add (1, std::memory_order_relaxed);
    return 0;
}
} // namespace velmora
