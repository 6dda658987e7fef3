// How much faster than real time the command line renders: a 60-second score with a move every
// second, after a load of the example data set (the load itself, some 30 ms, is not timed). "x_realtime" is
// seconds of sound per second of rendering (wall-clock time; a rebuild of the loops shares its transforms
// with the resynthesis helper thread).
#include "BenchSupport.h"
#include "engine/EngineState.h"
#include "render/AudioFileOutput.h"
#include "render/Renderer.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::render;

namespace
{
constexpr int scoreSeconds = 60;

// The controls after a load of the example data set, or nothing if it could not be read.
session::Controls* loadedControls()
{
    static session::Controls controls;
    static const bool loaded = []
    {
        allocateTransforms();
        std::srand (1);
        StandardOutputSilenced quiet;
        return controls.load (std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt") == fileCount;
    }();

    return loaded ? &controls : nullptr;
}

// A move every second, each changing its control: blend, file number and gain by turns; with
// rebuilds, every tenth move is a peak width instead, which rebuilds every loop.
std::vector<TimedMove> scoreOfMoves (bool withRebuilds)
{
    std::vector<TimedMove> score;

    for (int s = 0; s < scoreSeconds; ++s)
    {
        Move move { MoveKind::blend, 0.1 * (s % 20) };

        if (withRebuilds && s % 10 == 5)
            move = { MoveKind::peakWidth, 0.3 + 0.01 * s };
        else if (s % 3 == 1)
            move = { MoveKind::fileNumber, (double) (1 + s % 5) };
        else if (s % 3 == 2)
            move = { MoveKind::gain, 0.2 + 0.01 * s };

        score.push_back ({ (double) s, move, s + 1 });
    }

    return score;
}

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
    AudioFileRequest request { file.getFile().getFullPathName().toStdString(),
                               resampled ? FileFormat::flac24 : FileFormat::wav32f,
                               resampled ? 48000 : nativeRate };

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
