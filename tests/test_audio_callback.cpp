// The stream callback on its own, called the way PortAudio calls it, with a known loop handed
// over through playbackHandover: which samples a buffer plays, the wrap at the loop's end, the
// gain, and what an empty buffer does.
#include "audio/AudioOutput.h"
#include "engine/EngineState.h"
#include "engine/PlaybackHandover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

using namespace velmora;

namespace
{
// Far outside -1 to 1, so a sample the callback left alone cannot pass for a played one.
constexpr float untouched = -1234.5f;

// The callback works on global state. SetUp resets the channel count, the loop and the gain but
// not playPosition, so each test stores its own starting point.
struct AudioCallbackTest : ::testing::Test
{
    void SetUp() override
    {
        outputParameters.channelCount = outputChannelCount;

        // Every sample distinct and none zero, so a sample played from the wrong place shows.
        for (int i = 0; i < loopLength; ++i)
            loop[i] = (i + 1) / (double) (loopLength + 1);

        playbackHandover.publish (loop.data());
        masterGain.store (1.0f);
    }

    // The buffer is always a full one, filled with the marker, whatever number of frames is asked
    // for; a write during a shorter call would therefore show.
    int render (std::vector<float>& out, unsigned long frames)
    {
        out.assign ((size_t) framesPerBuffer * outputChannelCount, untouched);
        return audioCallback (nullptr, out.data(), frames, nullptr, 0, nullptr);
    }

    std::vector<double> loop = std::vector<double> (loopLength);
};

// The loop has 17988 samples and a buffer 1024 frames. From 17000, 988 frames reach the end and 36
// more come from the start, so the position ends at 36.
TEST_F (AudioCallbackTest, BufferAcrossTheLoopEndWrapsToSampleZero)
{
    playPosition.store (17000);
    std::vector<float> out;

    EXPECT_EQ (render (out, framesPerBuffer), paContinue);

    for (int j = 0; j < framesPerBuffer; ++j)
    {
        const int expectedIndex = j < 988 ? 17000 + j : j - 988; // 17000..17987, then 0..35
        const auto expected = (float) (1.0 * loop[expectedIndex]);
        ASSERT_EQ (out[(size_t) j * 2], expected) << "frame " << j;
        ASSERT_EQ (out[(size_t) j * 2 + 1], expected) << "frame " << j;
    }

    EXPECT_EQ (playPosition.load(), 36);
}

TEST_F (AudioCallbackTest, EmptyBufferWritesNothingAndKeepsThePosition)
{
    // A position other than zero, so that a reset would be noticed as well as an advance.
    playPosition.store (1234);
    std::vector<float> out;

    EXPECT_EQ (render (out, 0), paContinue);

    for (auto sample : out)
        ASSERT_EQ (sample, untouched);

    EXPECT_EQ (playPosition.load(), 1234);
}

TEST_F (AudioCallbackTest, GainScalesBothChannelsInDoubleThenRoundsToFloat)
{
    loop[0] = 1.0;
    loop[1] = 0.1;
    loop[2] = -0.7;
    playbackHandover.publish (loop.data());
    masterGain.store (0.5f);
    playPosition.store (0);
    std::vector<float> out;

    render (out, framesPerBuffer);

    EXPECT_EQ (out[0], 0.5f);
    EXPECT_EQ (out[1], 0.5f);

    for (int j = 0; j < framesPerBuffer; ++j)
    {
        // The gain 0.5f widens to double exactly, so the cast to float is the only rounding to
        // match: 0.1 gives the float nearest to 0.05.
        const auto expected = (float) ((double) 0.5f * loop[(size_t) j]);
        ASSERT_EQ (out[(size_t) j * 2], expected) << "frame " << j;
        ASSERT_EQ (out[(size_t) j * 2 + 1], expected) << "frame " << j;
    }

    EXPECT_EQ (playPosition.load(), framesPerBuffer);
}

// The gain is still 1 from SetUp, so any change to a sample comes from the limiting alone. NaN of
// either sign must become positive zero, infinities the nearest limit, and values already in range
// must pass unchanged.
TEST_F (AudioCallbackTest, NothingOutsideMinusOneToOneAndNoNaNEverLeaves)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double sample;
        float expected;
    } cases[] {
        { nan, 0.0f },   { -nan, 0.0f },  { inf, 1.0f },         { -inf, -1.0f },
        { 1.5, 1.0f },   { -3.0, -1.0f }, { 1.0 + 1e-15, 1.0f }, { 1.0, 1.0f },
        { -1.0, -1.0f }, { 0.25, 0.25f }, { -0.0, -0.0f },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
        loop[i] = cases[i].sample;

    playbackHandover.publish (loop.data());
    playPosition.store (0);
    std::vector<float> out;
    render (out, framesPerBuffer);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].sample);
        EXPECT_EQ (out[i * 2], cases[i].expected);
        // Comparing with == takes -0.0 and 0.0 as equal, so the sign is checked on its own.
        EXPECT_EQ (std::signbit (out[i * 2]), std::signbit (cases[i].expected));
        EXPECT_EQ (out[i * 2 + 1], out[i * 2]);
    }
}

// Starts at 17888, so the first buffer already wraps after 100 frames. The 40 buffers make 40960
// frames, which cross the loop's end three times and finish at 4884.
TEST_F (AudioCallbackTest, ConsecutiveBuffersContinueWhereTheLastOneStopped)
{
    playPosition.store (loopLength - 100);
    std::vector<float> out;
    int expectedIndex = loopLength - 100;

    for (int buffer = 0; buffer < 40; ++buffer) // more than two whole loops
    {
        render (out, framesPerBuffer);

        for (int j = 0; j < framesPerBuffer; ++j)
        {
            ASSERT_EQ (out[(size_t) j * 2], (float) loop[(size_t) expectedIndex]) << "buffer " << buffer;
            // Advanced here independently of playPosition, so a sample skipped or repeated between
            // buffers fails the comparison.
            expectedIndex = (expectedIndex + 1) % loopLength;
        }

        ASSERT_EQ (playPosition.load(), expectedIndex);
    }
}

// The second loop is the first one negated. As no sample is zero, each differs from its
// counterpart, and one left over from the old loop would show. The first buffer covers 500 to
// 1523, so the second must open with sample 1524 of the new loop, not with its sample 0.
TEST_F (AudioCallbackTest, ALoopPublishedBetweenBuffersPlaysFromTheNextBufferOnWithoutRewinding)
{
    playPosition.store (500);
    std::vector<float> out;
    render (out, framesPerBuffer);

    std::vector<double> next (loopLength);

    for (int i = 0; i < loopLength; ++i)
        next[(size_t) i] = -loop[(size_t) i];

    playbackHandover.publish (next.data());
    render (out, framesPerBuffer);

    for (int j = 0; j < framesPerBuffer; ++j)
        ASSERT_EQ (out[(size_t) j * 2], (float) next[(size_t) (500 + framesPerBuffer + j)]) << "frame " << j;
}
} // namespace
