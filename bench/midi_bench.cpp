// What MIDI costs on each side of the inbox: JACK's process thread parsing a message and putting
// it in, and the message thread taking a burst out and asking the bindings what it moves. A fast
// knob turn is hundreds of messages a second, all on one controller; the inbox keeps one of them.
#include "midi/MidiBindings.h"
#include "midi/MidiInbox.h"

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace velmora::midi;

// One controller message parsed and put, as JACK's thread does for each event of midi_in.
static void BM_midiParseAndPut (benchmark::State& state)
{
    MidiInbox inbox;
    MidiParser parser;
    uint8_t message[3] = { 0xb0, 7, 0 };

    for (auto _ : state)
    {
        message[2] = (uint8_t) ((message[2] + 1) & 127);
        inbox.putBytes (parser, message, sizeof message);

        // Taken now and then, as the message thread does, so that the source waits as it would.
        if (message[2] == 0)
            inbox.take ([] (const ControlEvent&) {});
    }

    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_midiParseAndPut);

// A burst of `range(0)` messages on one controller, then the message thread's look: what waits,
// coalesced to one move, through the bindings.
static void BM_midiBurstTaken (benchmark::State& state)
{
    MidiInbox inbox;
    MidiParser parser;
    auto bindings = MidiBindings::load ("master=cc:1:7");
    const auto burst = (int) state.range (0);
    int moves = 0;

    for (auto _ : state)
    {
        state.PauseTiming();

        for (int i = 0; i < burst; ++i)
        {
            const uint8_t message[3] = { 0xb0, 7, (uint8_t) (i & 127) };
            inbox.putBytes (parser, message, sizeof message);
        }

        state.ResumeTiming();
        inbox.take (
            [&] (const ControlEvent& event)
            {
                if (bindings.take (event).kind == Outcome::Kind::position)
                    ++moves;
            });
    }

    benchmark::DoNotOptimize (moves);
    state.counters["moves_per_look"] = (double) moves / (double) state.iterations();
}
BENCHMARK (BM_midiBurstTaken)->Arg (1)->Arg (100)->Arg (1000);
