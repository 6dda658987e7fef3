// MIDI control input without a device: byte streams of every shape through the parser.
#include "midi/MidiParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace velmora::midi;

namespace
{
using Bytes = std::vector<uint8_t>;

// Events as short words, so that a table reads like the stream and a failure shows what came.
std::string show (const ControlEvent& event)
{
    return std::string (event.kind == ControlEvent::Kind::note ? "note" : "cc") + " ch" +
           std::to_string (event.channel) + " " + std::to_string (event.number) + "=" +
           std::to_string (event.value);
}

std::vector<std::string> parse (MidiParser& parser, const uint8_t* bytes, size_t count)
{
    std::vector<std::string> events;
    parser.feed (bytes, count, [&] (const ControlEvent& event) { events.push_back (show (event)); });
    return events;
}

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
    Bytes bytes { 0xf0 };
    for (size_t i = 0; i < length; ++i)
        bytes.push_back (static_cast<uint8_t> (i & 0x7f));
    bytes.push_back (0xf7);
    return bytes;
}

struct StreamCase
{
    const char* name;
    Bytes bytes;
    std::vector<std::string> events;
};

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
        for (size_t split = 0; split <= c.bytes.size(); ++split)
        {
            MidiParser parser;
            auto events = parse (parser, c.bytes.data(), split);
            const auto rest = parse (parser, c.bytes.data() + split, c.bytes.size() - split);
            events.insert (events.end(), rest.begin(), rest.end());
            ASSERT_EQ (events, c.events) << "split after byte " << split;
        }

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
    parser.reset();
    EXPECT_TRUE (parse (parser, runningData.data(), runningData.size()).empty());

    const Bytes halfMessage { 0xb0, 7 };
    const Bytes secondHalf { 100 };
    parse (parser, halfMessage.data(), halfMessage.size());
    parser.reset();
    EXPECT_TRUE (parse (parser, secondHalf.data(), secondHalf.size()).empty());
}

TEST (MidiParser, RandomBytesGiveOnlyEventsInRangeAndAStatusRecoversTheStream)
{
    const Bytes move { 0xb3, 7, 100 };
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
            const size_t piece = std::min<size_t> (random() % 9, garbage.size() - at);
            parser.feed (garbage.data() + at, piece,
                         [&] (const ControlEvent& event) { events.push_back (event); });
            at += piece;
        }
        ASSERT_FALSE (events.empty()) << "random bytes hold a few whole messages";
        for (const auto& event : events)
        {
            const bool note = event.kind == ControlEvent::Kind::note;
            ASSERT_TRUE (note || event.kind == ControlEvent::Kind::controller);
            ASSERT_GE (event.channel, 0);
            ASSERT_LE (event.channel, 15);
            ASSERT_GE (event.number, 0);
            ASSERT_LE (event.number, 127);
            ASSERT_GE (event.value, note ? 1 : 0);
            ASSERT_LE (event.value, 127);
        }

        std::vector<std::string> shown;
        for (const auto& event : events)
            shown.push_back (show (event));
        EXPECT_EQ (parse (garbage), shown) << "in pieces as in one";

        // Whatever the garbage left in progress, a status byte starts afresh.
        EXPECT_EQ (parse (parser, move.data(), move.size()), std::vector<std::string> { "cc ch3 7=100" });
    }
}
