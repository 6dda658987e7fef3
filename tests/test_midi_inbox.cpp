// The MIDI inbox between JACK's process thread and the message thread: a producer thread puts
// values on a few sources while the consumer takes whenever the eventfd says so, as the message
// thread does, sleeping in poll(). Over many runs of 0 to 127 on each source, the values of a
// source come out rising, some skipped (coalesced) but none going back, and the last one always
// comes out: a lost wake shows as a source that never reaches its end.
#include "midi/MidiInbox.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <thread>

using namespace velmora::midi;

namespace
{
ControlEvent event (ControlEvent::Kind kind, int channel, int number, int value)
{
    ControlEvent made;
    made.kind = kind;
    made.channel = channel;
    made.number = number;
    made.value = value;
    return made;
}

TEST (MidiInbox, EachSourceRisesToItsLastValueAcrossThreads)
{
    using Kind = ControlEvent::Kind;
    MidiInbox inbox;
    ASSERT_GE (inbox.wakeDescriptor(), 0);

    // Sources at the corners of the inbox's table, and a note beside a controller of the same number.
    const std::array<ControlEvent, 5> sources {
        event (Kind::controller, 0, 7, 0), event (Kind::note, 0, 7, 0), event (Kind::controller, 15, 127, 0),
        event (Kind::controller, 3, 0, 0), event (Kind::note, 9, 60, 0)
    };

    for (int run = 0; run < 300; ++run)
    {
        std::thread producer (
            [&]
            {
                for (int value = 0; value < 128; ++value)
                    for (auto source : sources)
                        inbox.put ((source.value = value, source));
            });

        std::array<int, sources.size()> last;
        last.fill (-1);

        while (std::any_of (last.begin(), last.end(), [] (int v) { return v < 127; }))
        {
            pollfd wake { inbox.wakeDescriptor(), POLLIN, 0 };
            ASSERT_GT (poll (&wake, 1, 10000), 0)
                << "run " << run << ": no wake, though a source has not ended";

            inbox.take (
                [&] (const ControlEvent& taken)
                {
                    const auto found = std::find_if (sources.begin(), sources.end(),
                                                     [&] (const ControlEvent& s) {
                                                         return s.kind == taken.kind &&
                                                                s.channel == taken.channel &&
                                                                s.number == taken.number;
                                                     });
                    ASSERT_NE (found, sources.end()) << "an event from no source";
                    auto& seen = last[(size_t) (found - sources.begin())];
                    EXPECT_GE (taken.value, seen) << "run " << run << ": a source went back";
                    seen = taken.value;
                });
        }

        producer.join();

        // Nothing is left over for the next run.
        int leftOver = 0;
        inbox.take ([&] (const ControlEvent& taken) { leftOver += taken.value == 127 ? 0 : 1; });
        ASSERT_EQ (leftOver, 0);
    }
}
} // namespace
