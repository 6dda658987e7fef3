#pragma once

#include "ResampledFeed.h"
#include "midi/MidiInbox.h"
#include "midi/MidiParser.h"

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Velmora as a client of a JACK server (jackd, or PipeWire's JACK): the client "Velmora" (JACK adds
// a number when another Velmora holds the name). It joins whenever a server runs, with one MIDI
// input, midi_in, whatever device plays the sound. When JACK plays the sound, the first Play adds
// two output ports, out_1 and out_2, both carrying the engine's stream resampled to the server's
// rate (audio/ResampledFeed) in the server's buffer size, connected to the system's playback ports
// when they are made unless that is turned off. They stay until another device is chosen, the
// server goes or Velmora quits: Stop plays silence, so the connections a patchbay made hold across
// Stop and Play.
//
// Threads: everything but the callbacks runs on the message thread. The process callback runs on
// JACK's thread; while playing it is the feed's only user and playPosition's only writer, and it
// parses what reaches midi_in into the MIDI inbox. The server's shutdown and xrun notices come on
// JACK's threads and only set what is read here.
namespace velmora
{
class JackClient
{
public:
    JackClient() = default;
    ~JackClient();
    JackClient (const JackClient&) = delete;
    JackClient& operator= (const JackClient&) = delete;

    // The server every JACK client of this process talks to: JACK_DEFAULT_SERVER, else "default".
    static std::string serverName();

    // Joins the server when one answers and the client is not open (a server that stopped since
    // is noticed first). True when the client is open afterwards.
    bool join();

    // The server's rate when it answers now, else 0. Asked through Velmora's client when it is
    // open, else through a client opened for the question and closed again.
    double serverRate();

    // Plays from the next cycle: joins the server, makes the output ports when they are not there,
    // and prepares the feed from where the engine stands. Empty, or why it does not play.
    std::string start (bool connectToPlayback);

    // Silence from the next cycle; returns once no callback plays any more. The ports stay.
    void stop();

    // Takes the output ports away (their connections go with them); the client stays for MIDI.
    void removeOutputs();

    // Leaves the server: the client and all its ports go.
    void close();

    bool isOpen() const { return client != nullptr; }
    bool isPlaying() const { return playing.load(); }

    // Why the server went away, the first time it is asked after it did (the client is closed
    // then, and nothing plays); else empty.
    std::string takeShutdown();

    // Cycles the server missed since the last start (a late cycle is a gap in every client's sound).
    uint64_t xruns() const { return xrunCount.load (std::memory_order_relaxed); }

    // The client's full name ("Velmora"), while it is open.
    std::string clientName() const;

    // MIDI: where what reaches midi_in goes (set once, before the first join; null drops it), the
    // MIDI outputs of other clients that could be connected to it, and connecting one.
    void sendMidiTo (midi::MidiInbox* inbox) { midiInbox = inbox; }
    std::vector<std::string> midiSources();
    bool connectMidiSource (const std::string& port);
    std::string midiInputName() const;

private:
    static int process (jack_nframes_t frames, void* self);
    static void shutdown (jack_status_t code, const char* reason, void* self);
    static int xrun (void* self);

    std::string makeOutputs (bool connectToPlayback);
    void connectToSystemPlayback();
    void takeMidi (jack_nframes_t frames) noexcept;

    jack_client_t* client = nullptr;
    jack_port_t* midiIn = nullptr;
    midi::MidiParser midiParser; // the process callback's alone
    midi::MidiInbox* midiInbox = nullptr;

    // The output ports: made on the message thread while `outputsReady` is clear, used by the
    // callback only once it has read it set.
    jack_port_t* ports[2] = {};
    std::atomic<bool> outputsReady { false };
    ResampledFeed feed;

    // Dekker's pair, sequentially consistent: stop() clears `playing`, then waits while
    // `inCallback`; the callback sets `inCallback`, then reads `playing`. So after stop() returns,
    // no callback touches the feed or the engine until the next start(). removeOutputs() clears
    // `outputsReady` under the same wait.
    std::atomic<bool> playing { false };
    std::atomic<bool> inCallback { false };

    std::atomic<bool> serverGone { false };
    char goneReason[256] = {}; // written before serverGone is set, read after it is seen
    std::atomic<uint64_t> xrunCount { 0 };
};

// The process's one JACK client: the window's sound and MIDI, and the device list's question.
extern JackClient jackClient;
} // namespace velmora
