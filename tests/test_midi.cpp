// MIDI control input without a device: byte streams of every shape through the parser, and what each
// message then does to the bindings, learned, moved, pressed, saved and read back.
#include "midi/MidiBindings.h"
#include "midi/MidiParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace velmora::midi;

namespace
{
using Bytes = std::vector<uint8_t>;

// Events as short words, so that a table reads like the stream and a failure shows what came.
std::string show (const ControlEvent& event)
{
    // The channel is shown as the event holds it, counted from 0, so status 0xbf reads as "ch15".
    return std::string (event.kind == ControlEvent::Kind::note ? "note" : "cc") + " ch" +
           std::to_string (event.channel) + " " + std::to_string (event.number) + "=" +
           std::to_string (event.value);
}

// The parser belongs to the caller, so a running status or half a message left by one call carries
// into the next. The list returned holds just the events completed by this call's bytes.
std::vector<std::string> parse (MidiParser& parser, const uint8_t* bytes, size_t count)
{
    std::vector<std::string> events;
    parser.feed (bytes, count, [&] (const ControlEvent& event) { events.push_back (show (event)); });
    return events;
}

// Starts from a new parser, so nothing from an earlier stream can complete a message here.
std::vector<std::string> parse (const Bytes& bytes)
{
    MidiParser parser;
    return parse (parser, bytes.data(), bytes.size());
}

Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// A system exclusive with this many data bytes: every data value, over and over.
Bytes longSystemExclusive (size_t length)
{
    // The mask keeps each value below 0x80. A byte with the top bit set would be a status and end
    // the exclusive early.
    Bytes bytes { 0xf0 };
    for (size_t i = 0; i < length; ++i)
        bytes.push_back (static_cast<uint8_t> (i & 0x7f));
    bytes.push_back (0xf7);
    return bytes;
}

// The events are those the whole stream must give, in order. An empty list means the stream must
// give none.
struct StreamCase
{
    const char* name;
    Bytes bytes;
    std::vector<std::string> events;
};

// In the running status row, 0x90 is a note-on for channel 0 and the data bytes after it pair up
// as 60 64, 60 0 and 62 1. The middle pair has velocity 0 and gives nothing, so two events remain.
// In the last row program change takes one data byte, so the 6 after 0xc0 5 is a second program
// change, not the start of something else.
const std::vector<StreamCase> streams = {
    { "plain control change", { 0xb0, 7, 100 }, { "cc ch0 7=100" } },
    { "the last channel and the largest values", { 0xbf, 127, 127 }, { "cc ch15 127=127" } },
    { "note-on", { 0x99, 60, 64 }, { "note ch9 60=64" } },
    { "note-on with velocity 0 is a note-off", { 0x90, 60, 0 }, {} },
    { "notes in running status, one of them off",
      { 0x90, 60, 64, 60, 0, 62, 1 },
      { "note ch0 60=64", "note ch0 62=1" } },
    { "running status across several controller moves",
      { 0xb2, 7, 0, 7, 64, 8, 127 },
      { "cc ch2 7=0", "cc ch2 7=64", "cc ch2 8=127" } },
    { "running status survives real-time bytes between and inside messages",
      { 0xb0, 0xf8, 7, 0xfe, 100, 0xf8, 8, 0xfa, 101, 0xff },
      { "cc ch0 7=100", "cc ch0 8=101" } },
    { "every real-time byte, undefined ones too, inside one message",
      { 0xb0, 7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff, 100 },
      { "cc ch0 7=100" } },
    { "real-time bytes inside a system exclusive",
      { 0xb0, 7, 100, 0xf0, 0x7e, 0xf8, 7, 0xff, 101, 0xf7, 7, 102, 0xb0, 8, 103 },
      { "cc ch0 7=100", "cc ch0 8=103" } },
    { "a system exclusive of thousands of bytes, then a control change",
      Bytes { 0xb0, 7, 100 } + longSystemExclusive (5000) + Bytes { 0xb1, 8, 101 },
      { "cc ch0 7=100", "cc ch1 8=101" } },
    { "a system exclusive ended by a channel status", { 0xf0, 1, 2, 3, 0xb0, 7, 100 }, { "cc ch0 7=100" } },
    { "a system exclusive ended by a system common status",
      { 0xf0, 1, 2, 0xf1, 3, 4, 5, 0xb0, 7, 100 },
      { "cc ch0 7=100" } },
    { "a message cut short by another message", { 0xb0, 7, 0x90, 60, 64 }, { "note ch0 60=64" } },
    { "a message cut short by the same status", { 0xb0, 7, 0xb0, 8, 101 }, { "cc ch0 8=101" } },
    { "data bytes before any status", { 7, 100, 60, 0xb0, 7, 100 }, { "cc ch0 7=100" } },
    { "quarter frame clears running status", { 0xb0, 7, 100, 0xf1, 5, 8, 101 }, { "cc ch0 7=100" } },
    { "song position clears running status", { 0xb0, 7, 100, 0xf2, 5, 6, 8, 101 }, { "cc ch0 7=100" } },
    { "song select clears running status", { 0xb0, 7, 100, 0xf3, 5, 8, 101 }, { "cc ch0 7=100" } },
    { "tune request clears running status", { 0xb0, 7, 100, 0xf6, 8, 101 }, { "cc ch0 7=100" } },
    { "a lone end of exclusive clears running status", { 0xb0, 7, 100, 0xf7, 8, 101 }, { "cc ch0 7=100" } },
    { "undefined 0xf4 clears running status", { 0xb0, 7, 100, 0xf4, 8, 101 }, { "cc ch0 7=100" } },
    { "undefined 0xf5 clears running status",
      { 0xb0, 7, 100, 0xf5, 8, 101, 0xb0, 9, 102 },
      { "cc ch0 7=100", "cc ch0 9=102" } },
    { "a system common message cut short by a channel status",
      { 0xf2, 5, 0xb0, 7, 100 },
      { "cc ch0 7=100" } },
    { "note-off, pressures, program change and pitch bend give nothing",
      { 0x80, 60, 64, 0xa0, 60, 20, 0xc0, 5, 6, 0xd0, 30, 0xe0, 0, 64, 1, 2, 0xb0, 7, 100 },
      { "cc ch0 7=100" } },
};
} // namespace

TEST (MidiParser, EachStreamGivesItsControlEvents)
{
    for (const auto& c : streams)
        EXPECT_EQ (parse (c.bytes), c.events) << c.name;
}

TEST (MidiParser, AStreamSplitAtAnyByteGivesTheSameEvents)
{
    for (const auto& c : streams)
    {
        SCOPED_TRACE (c.name);
        // The split runs from 0 to the full size inclusive, so a feed of no bytes, before and
        // after the stream, is covered as well.
        for (size_t split = 0; split <= c.bytes.size(); ++split)
        {
            MidiParser parser;
            auto events = parse (parser, c.bytes.data(), split);
            const auto rest = parse (parser, c.bytes.data() + split, c.bytes.size() - split);
            events.insert (events.end(), rest.begin(), rest.end());
            ASSERT_EQ (events, c.events) << "split after byte " << split;
        }

        // Feeding single bytes is the hardest case: whatever a message needs beyond its last byte
        // must come from what the parser kept between calls.
        MidiParser parser;
        std::vector<std::string> events;
        for (const auto byte : c.bytes)
            for (const auto& event : parse (parser, &byte, 1))
                events.push_back (event);
        EXPECT_EQ (events, c.events) << "one byte at a time";
    }
}

TEST (MidiParser, ResetForgetsRunningStatusAndTheMessageInProgress)
{
    MidiParser parser;
    const Bytes moveThenMore { 0xb0, 7, 100 };
    const Bytes runningData { 8, 101 };
    EXPECT_EQ (parse (parser, moveThenMore.data(), moveThenMore.size()),
               std::vector<std::string> { "cc ch0 7=100" });
    // Without the reset the next two bytes would be read under the running status 0xb0 and give
    // "cc ch0 8=101".
    parser.reset();
    EXPECT_TRUE (parse (parser, runningData.data(), runningData.size()).empty());

    const Bytes halfMessage { 0xb0, 7 };
    const Bytes secondHalf { 100 };
    parse (parser, halfMessage.data(), halfMessage.size());
    // Here the status and the first data byte have come. Had either survived the reset, the lone
    // 100 could complete controller 7.
    parser.reset();
    EXPECT_TRUE (parse (parser, secondHalf.data(), secondHalf.size()).empty());
}

TEST (MidiParser, RandomBytesGiveOnlyEventsInRangeAndAStatusRecoversTheStream)
{
    const Bytes move { 0xb3, 7, 100 };
    // The generator's sequence is fixed for a given seed, so a failure comes back with the same
    // bytes when the seed shown in the trace is run again.
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE (seed);
        std::mt19937 random (seed);
        Bytes garbage (4000);
        for (auto& byte : garbage)
            byte = static_cast<uint8_t> (random());

        MidiParser parser;
        std::vector<ControlEvent> events;
        size_t at = 0;
        while (at < garbage.size())
        {
            // Pieces are 0 to 8 bytes long, cut to what is left so that the last does not run past
            // the end. An empty piece leaves the position where it was and the loop goes round
            // again.
            const size_t piece = std::min<size_t> (random() % 9, garbage.size() - at);
            parser.feed (garbage.data() + at, piece,
                         [&] (const ControlEvent& event) { events.push_back (event); });
            at += piece;
        }
        // With no events the range checks below would pass without having checked anything.
        ASSERT_FALSE (events.empty()) << "random bytes hold a few whole messages";
        for (const auto& event : events)
        {
            const bool note = event.kind == ControlEvent::Kind::note;
            ASSERT_TRUE (note || event.kind == ControlEvent::Kind::controller);
            ASSERT_GE (event.channel, 0);
            ASSERT_LE (event.channel, 15);
            ASSERT_GE (event.number, 0);
            ASSERT_LE (event.number, 127);
            // A note-on of velocity 0 is a note-off and gives no event, so the least value of a
            // note is 1, while a controller may send 0.
            ASSERT_GE (event.value, note ? 1 : 0);
            ASSERT_LE (event.value, 127);
        }

        std::vector<std::string> shown;
        for (const auto& event : events)
            shown.push_back (show (event));
        // A new parser takes the same bytes in one feed, so where the pieces were cut must not
        // have changed the events.
        EXPECT_EQ (parse (garbage), shown) << "in pieces as in one";

        // Whatever the garbage left in progress, a status byte starts afresh.
        EXPECT_EQ (parse (parser, move.data(), move.size()), std::vector<std::string> { "cc ch3 7=100" });
    }
}

namespace velmora::midi
{
// Sources in failures as people read them.
void PrintTo (const Source& source, std::ostream* out)
{
    *out << MidiBindings::describe (source);
}
} // namespace velmora::midi

namespace
{
constexpr auto controller = ControlEvent::Kind::controller;
constexpr auto note = ControlEvent::Kind::note;

// Channels here count from 0, as on the wire. The descriptions and the saved text count from 1, so
// channel 0 here is channel 1 there.
ControlEvent cc (int channel, int number, int value)
{
    return { controller, channel, number, value };
}
ControlEvent noteOn (int channel, int number, int velocity)
{
    return { note, channel, number, velocity };
}

// Relies on a default Outcome being one that asks for no action. The steps compare it by the word
// "nothing", which show gives for any kind it does not list.
Outcome nothing()
{
    return {};
}
Outcome learned (Control control)
{
    return { Outcome::Kind::learned, control };
}
Outcome pressed (Control control)
{
    return { Outcome::Kind::press, control };
}
Outcome at (Control control, double position)
{
    return { Outcome::Kind::position, control, position };
}

// What an outcome says but its position, in words.
std::string show (const Outcome& outcome)
{
    // The position is left out of the words because take compares it as a number, where rounding
    // in the last digits may differ.
    switch (outcome.kind)
    {
    case Outcome::Kind::learned:
        return std::string ("learned ") + MidiBindings::nameOf (outcome.control);
    case Outcome::Kind::position:
        return std::string ("moved ") + MidiBindings::nameOf (outcome.control);
    case Outcome::Kind::press:
        return std::string ("pressed ") + MidiBindings::nameOf (outcome.control);
    default:
        return "nothing";
    }
}

// One line of a script: the event that arrives and the outcome it must have, given all the events
// before it.
struct Step
{
    ControlEvent event;
    Outcome outcome;
};

// Each event in turn, and what it must do.
void take (MidiBindings& bindings, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i)
    {
        // The bindings keep state from step to step, such as the last value of a controller, so
        // the order of the steps is part of each test.
        const auto outcome = bindings.take (steps[i].event);
        EXPECT_EQ (show (outcome), show (steps[i].outcome)) << "step " << i << ", " << show (steps[i].event);
        // The position is compared just where one is expected, as the other kinds of outcome carry
        // none that matters.
        if (steps[i].outcome.kind == Outcome::Kind::position)
        {
            EXPECT_DOUBLE_EQ (outcome.position, steps[i].outcome.position) << "step " << i;
        }
    }
}

// Each lesson asks for a control and then sends the event that it is to be bound to. The lessons
// run in order, so a later one can take a source from an earlier one. The value sent counts too: a
// controller taught at 64 is taken to stand at 64, and a button taught at 127 is taken to be held
// down.
MidiBindings learnedFrom (const std::vector<std::pair<Control, ControlEvent>>& lessons)
{
    MidiBindings bindings;
    for (const auto& [control, event] : lessons)
    {
        bindings.learn (control);
        EXPECT_EQ (show (bindings.take (event)), show (learned (control))) << show (event);
    }
    return bindings;
}

// The largest value of two 7-bit halves, 127 * 128 + 127, which a slider read at 14 bits divides
// by to reach 1.0.
constexpr double fine = 16383.0;
} // namespace

TEST (MidiBindings, ALearnedControllerMovesItsSliderAndNothingElseDoes)
{
    MidiBindings bindings;
    // With nothing bound and nothing waiting to be learned, an event has no effect.
    EXPECT_EQ (show (bindings.take (cc (0, 7, 100))), "nothing");
    bindings.learn (Control::master);
    EXPECT_EQ (bindings.learning(), Control::master);
    // The event that teaches a binding does not also move the slider: its value of 100 gives
    // "learned" and no position. It ends the learning too, so the next event is an ordinary move.
    take (bindings, { { cc (0, 7, 100), learned (Control::master) } });
    EXPECT_EQ (bindings.learning(), std::nullopt);
    EXPECT_EQ (bindings.bindingOf (Control::master), (Source { controller, 0, 7 }));

    // Seven bits are divided by 127, so 64 gives about 0.504 and both ends are reached exactly.
    // The last three steps each differ from the binding in one thing, the channel, the number or
    // the kind, and any one of them is enough to miss.
    take (bindings, { { cc (0, 7, 127), at (Control::master, 1.0) },
                      { cc (0, 7, 0), at (Control::master, 0.0) },
                      { cc (0, 7, 64), at (Control::master, 64 / 127.0) },
                      { cc (1, 7, 64), nothing() },
                      { cc (0, 8, 64), nothing() },
                      { noteOn (0, 7, 64), nothing() } });
}

TEST (MidiBindings, LearningReplacesTheControlsBindingAndTakesTheSourceFromAnother)
{
    // A control has one source and a source has one control. The second lesson moves master from
    // controller 7 to 8, and the fourth takes note 60 from blend, which is left with none.
    auto bindings = learnedFrom ({ { Control::master, cc (0, 7, 1) },
                                   { Control::master, cc (0, 8, 1) },
                                   { Control::blend, noteOn (9, 60, 1) },
                                   { Control::bandLow, noteOn (9, 60, 1) } });
    EXPECT_EQ (bindings.bindingOf (Control::master), (Source { controller, 0, 8 }));
    EXPECT_EQ (bindings.bindingOf (Control::blend), std::nullopt);
    take (bindings, { { cc (0, 7, 127), nothing() },
                      { cc (0, 8, 127), at (Control::master, 1.0) },
                      { noteOn (9, 60, 127), at (Control::bandLow, 1.0) } });
}

TEST (MidiBindings, CancelledLearningBindsNothingAndTheLastControlAskedWaits)
{
    MidiBindings bindings;
    bindings.learn (Control::master);
    bindings.cancelLearning();
    EXPECT_EQ (bindings.learning(), std::nullopt);
    take (bindings, { { cc (0, 7, 100), nothing() } });
    EXPECT_EQ (bindings.bindingOf (Control::master), std::nullopt);

    bindings.learn (Control::master);
    // One control waits at a time: asking for stop takes the place of master, which stays unbound
    // when the event comes.
    bindings.learn (Control::stop);
    take (bindings, { { cc (0, 7, 100), learned (Control::stop) } });
    EXPECT_EQ (bindings.bindingOf (Control::master), std::nullopt);
}

TEST (MidiBindings, ForgottenBindingsMoveNothing)
{
    auto bindings = learnedFrom ({ { Control::peakWidth, cc (0, 1, 0) },
                                   { Control::fileNumber, cc (0, 2, 0) },
                                   { Control::play, noteOn (0, 60, 1) } });
    // Forgetting one control leaves the others, so controller 2 still moves fileNumber.
    bindings.forget (Control::peakWidth);
    take (bindings, { { cc (0, 1, 5), nothing() }, { cc (0, 2, 127), at (Control::fileNumber, 1.0) } });

    bindings.learn (Control::bandHigh);
    bindings.forgetAll();
    // The cast relies on the controls being numbered from 0 to controlCount - 1 without gaps.
    for (int i = 0; i < controlCount; ++i)
        EXPECT_EQ (bindings.bindingOf (static_cast<Control> (i)), std::nullopt);
    // Forgetting bindings is not cancelling what waits to be learned.
    EXPECT_EQ (bindings.learning(), Control::bandHigh);
    take (bindings, { { noteOn (0, 60, 100), learned (Control::bandHigh) },
                      { cc (0, 1, 5), nothing() },
                      { cc (0, 2, 127), nothing() } });
}

// Controller n from 0 to 31 has its least significant half at n + 32, here 1 and 33, and the two
// read as high * 128 + low. Until a half has been heard the value is taken as 7 bits over 127;
// after that it is over 16383. With 64 and 127 that is 8319 / 16383, about 0.508. A new high half
// sets the low one to 0, so 127 alone then gives 16256 / 16383, just short of 1.0 until the 127 on
// 33 follows.
TEST (MidiBindings, AFourteenBitControllerIsReadWithItsLeastSignificantHalf)
{
    auto bindings = learnedFrom ({ { Control::blend, cc (2, 1, 0) } });
    take (bindings, {
                        { cc (2, 1, 64), at (Control::blend, 64 / 127.0) }, // no half seen yet: 7 bits
                        { cc (2, 33, 0), at (Control::blend, 64 * 128 / fine) },
                        { cc (2, 33, 127), at (Control::blend, (64 * 128 + 127) / fine) },
                        { cc (2, 1, 127), at (Control::blend, 127 * 128 / fine) }, // the half cleared
                        { cc (2, 33, 127), at (Control::blend, 1.0) },
                        { cc (2, 1, 0), at (Control::blend, 0.0) },
                        { cc (3, 33, 5), nothing() }, // another channel's
                        { cc (2, 65, 5), nothing() }, // 33 + 32 is no half
                    });

    // Before the most significant half, the least moves nothing, and is used once it comes.
    auto loaded = MidiBindings::load (bindings.save());
    // The early 10 is not added in: the high half 3 clears it and the position is 384 / 16383.
    // What the 10 does change is the scale, which would otherwise be 3 / 127.
    take (loaded, { { cc (2, 33, 10), nothing() }, { cc (2, 1, 3), at (Control::blend, 3 * 128 / fine) } });

    // The last pairable controller, and the first that is not.
    auto edges = learnedFrom ({ { Control::master, cc (0, 31, 0) }, { Control::bandLow, cc (0, 32, 0) } });
    // Controller 31 pairs with 63, and its high half is the 0 it was taught with, so 127 on 63
    // gives 127 / 16383. Controller 32 has no partner at 64 and is read as 7 bits, so its 127 is
    // already 1.0.
    take (edges, { { cc (0, 63, 127), at (Control::master, 127 / fine) },
                   { cc (0, 64, 127), nothing() },
                   { cc (0, 32, 127), at (Control::bandLow, 1.0) } });
}

TEST (MidiBindings, ALeastSignificantHalfNeverBindsBesideItsController)
{
    auto bindings = learnedFrom ({ { Control::master, cc (0, 7, 64) } });
    bindings.learn (Control::blend);
    // Controller 39 is 7 + 32 on the same channel, so it still moves master while blend waits, and
    // blend goes on waiting. Were it learned instead, one fader sending both halves would drive
    // two controls. The 64 is the value master was taught with.
    take (bindings, { { cc (0, 39, 5), at (Control::master, (64 * 128 + 5) / fine) } });
    EXPECT_EQ (bindings.learning(), Control::blend);
    take (bindings, { { noteOn (0, 39, 5), learned (Control::blend) } }); // a note of that number is free
    bindings.learn (Control::bandLow);
    take (bindings, { { cc (1, 39, 5), learned (Control::bandLow) } }); // and so is another channel's

    // Learning a controller takes its half from whatever had it.
    bindings.learn (Control::bandHigh);
    // Binding controller 7 on channel 1 makes controller 39 there its low half, so bandLow, which
    // had been given 39, loses it.
    take (bindings, { { cc (1, 7, 0), learned (Control::bandHigh) } });
    EXPECT_EQ (bindings.bindingOf (Control::bandLow), std::nullopt);
    take (bindings, { { cc (1, 39, 127), at (Control::bandHigh, 127 / fine) } });
}

// A controller presses its button when it goes from below 64 to 64 or above. Staying up, as from
// 64 to 127, is no second press; it must first drop to 63 or less. A note presses each time it
// arrives, whatever its velocity.
TEST (MidiBindings, ButtonsArePressedByNotesAndByAControllerRisingThroughTheMiddle)
{
    auto bindings =
        learnedFrom ({ { Control::play, noteOn (9, 36, 100) }, { Control::stop, cc (0, 20, 127) } });
    take (bindings, {
                        { noteOn (9, 36, 1), pressed (Control::play) },
                        { noteOn (9, 36, 127), pressed (Control::play) },
                        { cc (0, 20, 127), nothing() }, // still held down from learning
                        { cc (0, 20, 0), nothing() },
                        { cc (0, 20, 63), nothing() },
                        { cc (0, 20, 64), pressed (Control::stop) },
                        { cc (0, 20, 127), nothing() },
                        { cc (0, 20, 63), nothing() },
                        { cc (0, 20, 100), pressed (Control::stop) },
                        { cc (0, 52, 0), nothing() }, // a button has no least significant half
                        { cc (0, 52, 127), nothing() },
                    });

    // A binding read from the settings has heard nothing: its first press is a press.
    auto loaded = MidiBindings::load (bindings.save());
    // The same 127 that did nothing after learning is a press here, because the saved text holds
    // the source and not its last value.
    take (loaded, { { cc (0, 20, 127), pressed (Control::stop) } });
}

// A note that arrives has a velocity of at least 1, so a slider bound to one goes no lower than 1
// / 127.
TEST (MidiBindings, ASliderBoundToANoteMovesToItsVelocity)
{
    auto bindings = learnedFrom ({ { Control::fileNumber, noteOn (0, 60, 100) } });
    take (bindings, { { noteOn (0, 60, 127), at (Control::fileNumber, 1.0) },
                      { noteOn (0, 60, 1), at (Control::fileNumber, 1 / 127.0) },
                      { cc (0, 60, 100), nothing() } });
}

TEST (MidiBindings, EventsOutOfRangeNeitherMoveNorLearn)
{
    // Each event breaks one limit: velocity 0 for a note, a channel outside 0 to 15, a number or
    // value outside 0 to 127, or a kind that is neither of the two. Several name a source that is
    // bound below, so a missing check would show as a move or a press.
    const ControlEvent outOfRange[] = {
        noteOn (0, 60, 0), cc (-1, 7, 1),       cc (16, 7, 1),
        cc (0, -1, 1),     cc (0, 128, 1),      cc (0, 7, -1),
        cc (0, 7, 128),    noteOn (0, 60, 128), { static_cast<ControlEvent::Kind> (7), 0, 7, 1 },
    };
    auto bindings = learnedFrom ({ { Control::master, cc (0, 7, 1) }, { Control::play, noteOn (0, 60, 1) } });
    // A control is left waiting so that an event wrongly let through would be learned, even where
    // its source has no binding.
    bindings.learn (Control::blend);
    for (const auto& event : outOfRange)
        EXPECT_EQ (show (bindings.take (event)), "nothing") << show (event);
    EXPECT_EQ (bindings.learning(), Control::blend);
}

TEST (MidiBindings, DescriptionsAndNamesAreThoseOfMusiciansAndTheSettingsFile)
{
    // The channel is shown one higher than it is held, while controller and note numbers stay as
    // they are, from 0.
    EXPECT_EQ (MidiBindings::describe ({ controller, 0, 7 }), "controller 7, channel 1");
    EXPECT_EQ (MidiBindings::describe ({ note, 9, 60 }), "note 60, channel 10");
    EXPECT_EQ (MidiBindings::describe ({ controller, 15, 127 }), "controller 127, channel 16");
    EXPECT_EQ (MidiBindings::describe ({ note, 0, 0 }), "note 0, channel 1");

    // The order must follow that of the Control values, since each name is looked up by its index.
    // The saved settings use these spellings, and load matches them exactly, so a renamed control
    // would lose its saved binding.
    const char* names[controlCount] = { "master",  "peakWidth", "blend", "fileNumber",
                                        "bandLow", "bandHigh",  "play",  "stop" };
    for (int i = 0; i < controlCount; ++i)
        EXPECT_STREQ (MidiBindings::nameOf (static_cast<Control> (i)), names[i]);
}

TEST (MidiBindings, SavedBindingsLoadAsTheyWere)
{
    // Controls without a binding are left out, so with none bound the text is empty.
    EXPECT_EQ (MidiBindings().save(), "");
    // Taught out of order on purpose: save writes the controls in the order of their values, so
    // master comes first and stop last. The sources lie at the edges of the ranges, such as
    // channel 15 with note 127, saved as 16:127, and channel 0 with note 0, saved as 1:0.
    auto bindings = learnedFrom ({ { Control::stop, noteOn (15, 127, 1) },
                                   { Control::master, cc (0, 0, 1) },
                                   { Control::bandHigh, cc (4, 119, 1) },
                                   { Control::play, noteOn (0, 0, 1) } });
    const auto text = bindings.save();
    EXPECT_EQ (text, "master=cc:1:0 bandHigh=cc:5:119 play=note:1:0 stop=note:16:127");

    const auto loaded = MidiBindings::load (text);
    for (int i = 0; i < controlCount; ++i)
        EXPECT_EQ (loaded.bindingOf (static_cast<Control> (i)), bindings.bindingOf (static_cast<Control> (i)))
            << MidiBindings::nameOf (static_cast<Control> (i));
    EXPECT_EQ (loaded.save(), text);
    // A control waiting to be learned is not part of the saved text.
    EXPECT_EQ (loaded.learning(), std::nullopt);
}

TEST (MidiBindings, DamagedTextBindsOnlyWhatCanBeRead)
{
    // Each pair is a text to load and what saving it again must give. Entries are judged one by
    // one, so junk between two good ones costs neither of them. Numbers are digits alone: a sign,
    // a space or a trailing letter refuses the entry, while leading zeros are accepted and
    // dropped. Of two entries for one control or one source the later wins. A controller that is
    // the low half of another bound one on its channel is dropped in either order, so 33 goes when
    // 1 is bound on channel 1 but stays on channel 2. The length 14 keeps the NUL in the string.
    const std::pair<std::string, std::string> texts[] = {
        { "", "" },
        { " \t\n ", "" },
        { "garbage", "" },
        { "master", "" },
        { "master=", "" },
        { "master=cc:1", "" },
        { "master=cc:1:7:9", "" },
        { "master=cc:0:7", "" },
        { "master=cc:17:7", "" },
        { "master=cc:1:128", "" },
        { "master=cc:1:-1", "" },
        { "master=cc:1:+7", "" },
        { "master=cc:1:-0", "" },
        { "master=cc:1: 7", "" },
        { "master=cc:1:7x", "" },
        { "master=cc:1:99999999999999999999", "" },
        { "master=pc:1:7", "" },
        { "master=CC:1:7", "" },
        { "Master=cc:1:7", "" },
        { "volume=cc:1:7", "" },
        { "=cc:1:7", "" },
        { std::string ("master=cc:1:7\0", 14), "" },
        { "master=cc:1:7\xff", "" },
        { "master=cc:01:007", "master=cc:1:7" },
        { "  master=cc:1:7\tjunk blend=note:10:60 \r\n", "master=cc:1:7 blend=note:10:60" },
        { "stop=note:16:0 play=note:1:127", "play=note:1:127 stop=note:16:0" },
        { "master=cc:1:7 master=cc:1:8", "master=cc:1:8" },
        { "master=cc:1:7 blend=cc:1:7", "blend=cc:1:7" },
        { "master=cc:1:1 blend=cc:1:33", "master=cc:1:1" },
        { "blend=cc:1:33 master=cc:1:1", "master=cc:1:1" },
        { "blend=cc:2:33 master=cc:1:1", "master=cc:1:1 blend=cc:2:33" },
    };
    for (const auto& [text, saved] : texts)
    {
        const auto once = MidiBindings::load (text).save();
        EXPECT_EQ (once, saved) << "from \"" << text << "\"";
        // Saved text must load and save unchanged, or the settings would shift a little with each
        // run of the program.
        EXPECT_EQ (MidiBindings::load (once).save(), once);
    }
}

TEST (MidiBindings, TextOfRandomPiecesLoadsStably)
{
    // The separators appear more than once to make them likelier picks, so that some of the texts
    // hold whole entries and not just noise.
    const char* pieces[] = { "master", "play", "bandLow", "=",  "=",   ":",   ":", "cc", "note", "0",
                             "1",      "16",   "17",      "33", "127", "128", " ", " ",  "\t",   "x" };
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random (7);
    for (int round = 0; round < 2000; ++round)
    {
        std::string text;
        // From 0 to 39 pieces, so the empty text can come up too.
        const auto length = random() % 40;
        for (unsigned i = 0; i < length; ++i)
            text += pieces[random() % std::size (pieces)];
        // What the damaged text means is not checked here, just that one load and save settles it:
        // a second pass must change nothing, even where entries compete for a control, a source or
        // a low half.
        const auto once = MidiBindings::load (text).save();
        ASSERT_EQ (MidiBindings::load (once).save(), once) << "from \"" << text << "\"";
    }
}
