// How much faster than real time the command line renders: a 60-second score with a move every
// second, after a load of the example data set (the load itself, some 30 ms, is not timed). "x_realtime" is
// seconds of sound per second of rendering (wall-clock time; a rebuild of the loops shares its transforms
// with the resynthesis helper thread).
#include "BenchSupport.h"
#include "RenderScores.h"
#include "engine/EngineState.h"
#include "output/AudioFileOutput.h"
#include "render/Renderer.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::output;
using namespace velmora::render;

namespace
{
void BM_renderSixtySecondScore (benchmark::State& state)
{
    auto* controls = loadedControls();
    const auto score = scoreOfMoves (state.range (0) != 0);

    if (controls == nullptr)
        return state.SkipWithError ("the example data set could not be read");

    for (auto _ : state)
    {
        auto samples = renderPlay (*controls, score, (int64_t) scoreSeconds * nativeRate);
        benchmark::DoNotOptimize (samples.data());
    }

    state.counters["x_realtime"] =
        benchmark::Counter (scoreSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

// The same render written to a 32-bit float WAV file, and to a FLAC file resampled to 48 kHz.
void BM_renderAndWriteSixtySecondScore (benchmark::State& state)
{
    auto* controls = loadedControls();
    const auto score = scoreOfMoves (false);

    if (controls == nullptr)
        return state.SkipWithError ("the example data set could not be read");

    const juce::TemporaryFile file (".wav");
    const bool resampled = state.range (0) != 0;
    Request request { file.getFile().getFullPathName().toStdString(),
                      resampled ? FileFormat::flac24 : FileFormat::wav32f, resampled ? 48000 : nativeRate };

    for (auto _ : state)
    {
        const auto samples = renderPlay (*controls, score, (int64_t) scoreSeconds * nativeRate);

        if (! writeAudioFile (request, samples).error.empty())
            state.SkipWithError ("the file could not be written");
    }

    state.counters["x_realtime"] =
        benchmark::Counter (scoreSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_renderSixtySecondScore)
    ->ArgName ("rebuilds")
    ->Arg (0)
    ->Arg (1)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_renderAndWriteSixtySecondScore)
    ->ArgName ("resampled")
    ->Arg (0)
    ->Arg (1)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
