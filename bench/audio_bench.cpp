// The cost of one 1024-frame buffer of the output callback: the hand-over, the gain, the
// interleaved stores and the wrap, as PortAudio's thread pays it for every 171 ms of sound; and the
// same through the resampled feed at a device's own rate.
#include "audio/AudioOutput.h"
#include "audio/ResampledFeed.h"
#include "engine/EngineState.h"
#include "engine/PlaybackHandover.h"
#include "engine/RecordingTap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace velmora;

// A sawtooth-like loop handed over at gain 0.5, two channels; returns the buffer to play into.
static std::vector<float> readyTheCallback()
{
    std::vector<double> loop (loopLength); // publish() copies it

    for (int i = 0; i < loopLength; ++i)
        loop[(size_t) i] = (i % 200) / 100.0 - 1.0;

    playbackHandover.publish (loop.data());
    masterGain.store (0.5f);
    outputParameters.channelCount = outputChannelCount;
    return std::vector<float> ((size_t) framesPerBuffer * outputChannelCount);
}

static void BM_audioCallback (benchmark::State& state)
{
    auto out = readyTheCallback();

    for (auto _ : state)
    {
        audioCallback (nullptr, out.data(), (unsigned long) framesPerBuffer, nullptr, 0, nullptr);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * framesPerBuffer);
}
BENCHMARK (BM_audioCallback);

// The same with a recording running: the callback also copies its buffer and its stamp into the
// recording's rings. The rings is emptied between rounds, outside the timing, as the writer thread would.
static void BM_audioCallbackWhileRecording (benchmark::State& state)
{
    auto out = readyTheCallback();
    std::vector<float> taken (RecordingTap::capacity);
    std::vector<BufferStamp> stamps (RecordingTap::stampCapacity);
    recordingTap.open();

    for (auto _ : state)
    {
        audioCallback (nullptr, out.data(), (unsigned long) framesPerBuffer, nullptr, 0, nullptr);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();

        if (state.iterations() % 32 == 0)
        {
            state.PauseTiming();
            recordingTap.take (taken.data(), taken.size());
            recordingTap.takeStamps (stamps.data(), stamps.size());
            state.ResumeTiming();
        }
    }

    recordingTap.close();

    if (recordingTap.samplesDropped() != 0)
        state.SkipWithError ("the ring overflowed: the drop path was measured");

    state.SetItemsProcessed (state.iterations() * framesPerBuffer);
}
BENCHMARK (BM_audioCallbackWhileRecording);

// The callback at a device's own rate: 1024 device frames resampled from the engine's stream,
// the engine stepped a whole buffer whenever the resampler needs one (every eighth callback or so).
// A 1024-frame buffer lasts 23.2, 21.3 and 10.7 ms at 44.1, 48 and 96 kHz; 1 % of it is the budget.
//
// Counters, from ten seconds of callbacks before the timing: delay_ms, the stream's constant delay
// (the silence before the engine's sound, which is what the resampler adds), and heard_after_ms,
// the longest a buffer the engine made in a callback waits, from that callback's first frame, to
// be heard; it holds the callback's own span (callback_ms) besides the delay.
static void BM_resampledCallback (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    auto out = readyTheCallback();
    ResampledFeed feed;

    if (! feed.prepare (rate, outputChannelCount))
    {
        state.SkipWithError ("libsoxr made no resampler");
        return;
    }

    std::vector<BufferStamp> stamps (RecordingTap::stampCapacity);
    std::vector<float> taken (RecordingTap::capacity);
    recordingTap.open();
    size_t buffersStepped = 0;
    double heardAfter = 0.0;

    for (double start = 0.0; start < 10.0 * rate; start += framesPerBuffer)
    {
        feed.fill (out.data(), (unsigned long) framesPerBuffer);
        const size_t stepped = recordingTap.takeStamps (stamps.data(), stamps.size());
        recordingTap.take (taken.data(), taken.size());

        if (stepped > 0)
        {
            buffersStepped += stepped;
            const double firstFrame = (double) ((buffersStepped - 1) * framesPerBuffer) * rate / sampleRate;
            heardAfter = std::max (heardAfter, (double) feed.delayFrames() + firstFrame - start);
        }
    }

    recordingTap.close();

    for (auto _ : state)
    {
        feed.fill (out.data(), (unsigned long) framesPerBuffer);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    state.counters["delay_ms"] = 1000.0 * (double) feed.delayFrames() / rate;
    state.counters["heard_after_ms"] = 1000.0 * heardAfter / rate;
    state.counters["callback_ms"] = 1000.0 * framesPerBuffer / rate;
    state.SetItemsProcessed (state.iterations() * framesPerBuffer);
}
BENCHMARK (BM_resampledCallback)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
