// The resampled feed without a device, the way a callback at 44.1, 48 or 96 kHz calls it: what it
// plays is the engine's 5996 Hz stream, made by the same step, resampled offline by a resampler of
// the same settings, after the delay the feed reports; the engine is stepped a whole buffer at a
// time, and the recording gets those buffers and their stamps exactly as at 5996 Hz.
#include "audio/EngineStep.h"
#include "audio/ResampledFeed.h"
#include "LiveResampling.h"
#include "engine/EngineState.h"
#include "engine/PlaybackHandover.h"
#include "engine/RecordingTap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace velmora;

namespace
{
struct FeedCase
{
    double rate;
    unsigned long deviceFrames; // per callback
};

// How far ahead of the device a live stream may take the engine's sound.
constexpr double mostAddedLatency = 0.030;

constexpr int startPosition = loopLength - 3000; // the first buffers cross the loop's end

struct ResampledFeedTest : ::testing::TestWithParam<FeedCase>
{
    void SetUp() override
    {
        // Every frequency the engine can make; resampled, its highest peaks swing past full scale.
        std::mt19937 random (28);
        std::uniform_real_distribution<double> sample (-0.6, 0.6);

        for (auto& s : loop)
            s = sample (random);

        playbackHandover.publish (loop.data());
        masterGain.store (1.0f);
        playPosition.store (startPosition);
    }

    void TearDown() override { recordingTap.close(); }

    // The engine's stream as the 5996 Hz callback makes it, from startPosition on.
    static std::vector<float> engineStream (size_t buffers)
    {
        playPosition.store (startPosition);
        std::vector<float> stream (buffers * framesPerBuffer);

        for (size_t b = 0; b < buffers; ++b)
            playEngineBuffer (stream.data() + b * framesPerBuffer, framesPerBuffer, 1);

        return stream;
    }

    std::vector<double> loop = std::vector<double> (loopLength);
};

TEST_P (ResampledFeedTest, PlaysTheEngineStreamResampledAfterItsDelayOnTheSameBufferGrid)
{
    const auto [rate, deviceFrames] = GetParam();
    ResampledFeed feed;
    ASSERT_TRUE (feed.prepare (rate, outputChannelCount));
    EXPECT_EQ (playPosition.load(), startPosition) << "the pre-roll stepped the engine";

    const int64_t delay = feed.delayFrames();
    EXPECT_GE (delay, 0);
    EXPECT_LE ((double) delay / rate, mostAddedLatency);

    // Three seconds of callbacks, the recording open as it would be during Ctrl+R.
    recordingTap.open();
    const auto callbacks = (size_t) (3.0 * rate / (double) deviceFrames);
    std::vector<float> played (callbacks * deviceFrames * outputChannelCount);
    std::vector<BufferStamp> stamps (RecordingTap::stampCapacity);
    size_t buffersTaken = 0;

    for (size_t k = 0; k < callbacks; ++k)
    {
        const auto start = (int64_t) (k * deviceFrames);
        feed.fill (played.data() + (size_t) start * outputChannelCount, deviceFrames);
        const size_t taken =
            recordingTap.takeStamps (stamps.data() + buffersTaken, stamps.size() - buffersTaken);

        // The newest buffer this callback stepped is heard from delay + its first frame's time on;
        // the engine is never taken further ahead of the callback than that allows.
        if (taken > 0)
        {
            buffersTaken += taken;
            const double heard =
                (double) delay + (double) ((buffersTaken - 1) * framesPerBuffer) * rate / sampleRate;
            EXPECT_LE (heard - (double) start, mostAddedLatency * rate + (double) deviceFrames)
                << "callback " << k;
        }
    }

    ASSERT_GT (buffersTaken, 0u);
    ASSERT_EQ (recordingTap.samplesDropped(), 0u);

    // The recording holds the engine's own buffers, stamped from where each one played.
    std::vector<float> recorded (buffersTaken * framesPerBuffer);
    ASSERT_EQ (recordingTap.take (recorded.data(), recorded.size()), recorded.size());
    recordingTap.close();

    for (size_t b = 0; b < buffersTaken; ++b)
    {
        EXPECT_EQ (stamps[b].position, (startPosition + (int32_t) (b * framesPerBuffer)) % loopLength) << b;
        EXPECT_EQ (stamps[b].gain, 1.0f);
        EXPECT_EQ (stamps[b].loopSequence, playbackHandover.publishedCount());
    }

    const auto stream = engineStream (buffersTaken);
    ASSERT_EQ (recorded, stream);

    // The device's frames: the stream resampled, `delay` frames later, and held within -1..1. The
    // stream is noise, so a delay off by a single frame would miss by far more than rounding.
    const auto reference = livetest::resampledAfterASecondOfSilence (stream, rate);
    const size_t frames = played.size() / outputChannelCount;
    const auto offset = (int64_t) rate - delay; // where the device's first frame is in `reference`
    ASSERT_GE ((int64_t) reference.size(), (int64_t) frames + offset);
    float worst = 0.0f;
    int clipped = 0;

    for (size_t k = 0; k < frames; ++k)
    {
        const float left = played[k * outputChannelCount];
        ASSERT_EQ (played[k * outputChannelCount + 1], left) << "frame " << k;
        const float expected = reference[(size_t) ((int64_t) k + offset)];
        clipped += std::fabs (expected) > 1.0f;
        worst = std::max (worst, std::fabs (left - livetest::asSent (expected)));
    }

    EXPECT_LE (worst, livetest::rounding);
    EXPECT_GT (clipped, 0) << "the limit was not reached, so not tried";
}

// A rate libsoxr refuses leaves the feed unprepared: it plays silence and never steps the engine.
TEST_F (ResampledFeedTest, AFeedThatCouldNotBePreparedPlaysSilence)
{
    for (const double rate : { 0.0, -48000.0 })
    {
        SCOPED_TRACE (rate);
        ResampledFeed feed;
        EXPECT_FALSE (feed.prepare (rate, outputChannelCount));

        std::vector<float> out (framesPerBuffer * outputChannelCount, 0.5f);
        feed.fill (out.data(), framesPerBuffer);
        EXPECT_EQ (out, std::vector<float> (out.size(), 0.0f));
        EXPECT_EQ (playPosition.load(), startPosition);
    }
}

INSTANTIATE_TEST_SUITE_P (DeviceRates, ResampledFeedTest,
                          ::testing::Values (FeedCase { 44100.0, 441 }, FeedCase { 44100.0, 1024 },
                                             FeedCase { 48000.0, 256 }, FeedCase { 48000.0, 1024 },
                                             FeedCase { 96000.0, 1024 }, FeedCase { 96000.0, 4096 }),
                          [] (const auto& info)
                          {
                              return std::to_string ((int) info.param.rate) + "HzIn" +
                                     std::to_string (info.param.deviceFrames) + "FrameCallbacks";
                          });
} // namespace
