// The hand-over of the playing loop, driven by two real threads: a writer that publishes
// loop after loop and a reader that keeps taking the newest one. A loop that the reader holds
// must be one whole loop (never parts of two) and never older than one it held before.
#include "engine/PlaybackHandover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace velmora;

namespace
{
#ifdef VELMORA_HANDOVER_ROUNDS
constexpr int publishCount = VELMORA_HANDOVER_ROUNDS;
#else
constexpr int publishCount = 100000;
#endif

// Loop n holds n in every sample; returns -1 if the samples disagree (a torn loop).
double wholeLoopNumber (const double* loop)
{
    for (int i = 1; i < loopLength; ++i)
        if (loop[i] != loop[0])
            return -1.0;

    return loop[0];
}

TEST (PlaybackHandoverTest, ReaderOnlyEverHoldsWholeLoopsInPublishingOrder)
{
    auto handover = std::make_unique<PlaybackHandover>();
    std::atomic<bool> writerDone { false };

    std::thread writer (
        [&]
        {
            std::vector<double> loop (loopLength);

            for (int n = 1; n <= publishCount; ++n)
            {
                std::fill (loop.begin(), loop.end(), (double) n);
                handover->publish (loop.data());
            }

            writerDone.store (true);
        });

    double last = 0.0;
    int torn = 0, backwards = 0, acquisitions = 0, distinct = 0;

    auto take = [&]
    {
        const double n = wholeLoopNumber (handover->acquireLatest());
        ++acquisitions;

        if (n < 0.0)
            ++torn;
        else if (n < last)
            ++backwards;
        else if (n > last)
            ++distinct;

        last = std::max (last, n);
    };

    while (! writerDone.load())
        take();

    writer.join();
    take(); // with the writer finished, the newest loop must be the last one published

    EXPECT_EQ (torn, 0);
    EXPECT_EQ (backwards, 0);
    EXPECT_EQ (last, (double) publishCount);
    EXPECT_GT (distinct, 1) << "the reader never saw the writer at work (" << acquisitions
                            << " acquisitions)";
}

TEST (PlaybackHandoverTest, ReaderKeepsItsLoopUntilItAsksAgain)
{
    auto handover = std::make_unique<PlaybackHandover>();
    std::vector<double> first (loopLength, 1.0), second (loopLength, 2.0), third (loopLength, 3.0);

    handover->publish (first.data());
    const double* held = handover->acquireLatest();

    // Two publications while the reader holds loop 1: the writer must not touch that buffer.
    handover->publish (second.data());
    handover->publish (third.data());
    EXPECT_EQ (wholeLoopNumber (held), 1.0);

    EXPECT_EQ (wholeLoopNumber (handover->acquireLatest()), 3.0);
    EXPECT_EQ (wholeLoopNumber (handover->acquireLatest()), 3.0) << "no news keeps the current loop";
}
} // namespace
