// The cost of one 1024-frame buffer of the output callback: the hand-over, the gain, the
// interleaved stores and the wrap, as PortAudio's thread pays it for every 171 ms of sound.
#include "audio/AudioOutput.h"
#include "engine/EngineState.h"
#include "engine/PlaybackHandover.h"
#include "engine/RecordingTap.h"

#include <benchmark/benchmark.h>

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
