#pragma once

#include "ResampledFeed.h"

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>

// Velmora as a client of a JACK server (jackd, or PipeWire's JACK): the client "Velmora" (JACK adds
// a number when another Velmora holds the name) with two output ports, out_1 and out_2, both
// carrying the engine's stream resampled to the server's rate (audio/ResampledFeed) in the
// server's buffer size. The client and its ports are made at the first Play and stay until another
// device is chosen, the server goes or Velmora quits: Stop plays silence, so the connections a
// patchbay made hold across Stop and Play. The ports are connected to the system's playback ports
// when they are made, unless that is turned off.
//
// Threads: everything but the callbacks runs on the message thread. The process callback runs on
// JACK's thread; while playing it is the feed's only user and playPosition's only writer. The
// server's shutdown and xrun notices come on JACK's threads and only set what is read here.
namespace velmora
{
class JackOutput
{
public:
    JackOutput() = default;
    ~JackOutput();
    JackOutput (const JackOutput&) = delete;
    JackOutput& operator= (const JackOutput&) = delete;

    // The server every JACK client of this process talks to: JACK_DEFAULT_SERVER, else "default".
    static std::string serverName();

    // The server's rate when it answers now, else 0. Asked through Velmora's client when it is
    // open, else through a client opened for the question and closed again.
    double serverRate();

    // Plays from the next cycle: opens the client when it is not open, and prepares the feed from
    // where the engine stands. Empty, or why it does not play.
    std::string start (bool connectToPlayback);

    // Silence from the next cycle; returns once no callback plays any more. The client stays.
    void stop();

    // Closes the client: its ports and their connections go.
    void close();

    bool isOpen() const { return client != nullptr; }
    bool isPlaying() const { return playing.load(); }

    // Why the server went away, the first time it is asked after it did (the client is closed
    // then, and nothing plays); else empty.
    std::string takeShutdown();

    // Cycles the server missed since the last start (a late cycle is a gap in every client's sound).
    uint64_t xruns() const { return xrunCount.load (std::memory_order_relaxed); }

    // The client's full name and its ports' ("Velmora:out_1"), while it is open.
    std::string clientName() const;

private:
    static int process (jack_nframes_t frames, void* self);
    static void shutdown (jack_status_t code, const char* reason, void* self);
    static int xrun (void* self);

    std::string open (bool connectToPlayback);
    void connectToSystemPlayback();

    jack_client_t* client = nullptr;
    jack_port_t* ports[2] = {};
    ResampledFeed feed;

    // Dekker's pair, sequentially consistent: stop() clears `playing`, then waits while
    // `inCallback`; the callback sets `inCallback`, then reads `playing`. So after stop() returns,
    // no callback touches the feed or the engine until the next start().
    std::atomic<bool> playing { false };
    std::atomic<bool> inCallback { false };

    std::atomic<bool> serverGone { false };
    char goneReason[256] = {}; // written before serverGone is set, read after it is seen
    std::atomic<uint64_t> xrunCount { 0 };
};

// The process's one JACK client: the window's sound, and the device list's question.
extern JackOutput jackOutput;
} // namespace velmora
