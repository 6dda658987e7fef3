// What one load and one control move cost on the message thread, measured on the example
// data set. BM_transformsOnly is the floor: the 90 inverse transforms alone, one after another.
#include "BenchSupport.h"
#include "data/DataSetFiles.h"
#include "data/PeakAnalysis.h"
#include "engine/EngineState.h"
#include "engine/LoopBlend.h"
#include "engine/Resynthesis.h"
#include "session/Session.h"
#include "tests/ExampleDataSet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace velmora;

namespace
{

// Start-up as the program does it: buffers and plans, a data set, its analysis, one run.
bool engineReady()
{
    static const bool ready = []
    {
        allocateTransforms();

        if (! exampledata::readExampleDataSet (std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt"))
            return false;

        StandardOutputSilenced quiet;
        analysePeaks();
        resynthesise();
        return true;
    }();

    return ready;
}

bool skipUnlessReady (benchmark::State& state)
{
    if (engineReady())
        return false;

    state.SkipWithError ("the example data set could not be read");
    return true;
}

void BM_analysePeaks (benchmark::State& state)
{
    if (skipUnlessReady (state))
        return;

    StandardOutputSilenced quiet;

    for (auto _ : state)
    {
        analysePeaks();
        benchmark::DoNotOptimize (peakBins);
    }
}

void BM_resynthesise (benchmark::State& state)
{
    if (skipUnlessReady (state))
        return;

    for (auto _ : state)
    {
        resynthesise();
        benchmark::DoNotOptimize (loops);
    }
}

void BM_blendLoops (benchmark::State& state)
{
    if (skipUnlessReady (state))
        return;

    int step = 0;

    for (auto _ : state)
    {
        blendLoops (1 + step % configurationCount, 0.125f * (float) (step % 17));
        benchmark::DoNotOptimize (displaySpectrum);
        ++step;
    }
}

// A whole load's own work, as the Load button runs it once a folder is chosen: read the fifteen
// files with their phases, analyse, blend the old loops, resynthesise. (The first load after
// start-up pays one more resynthesis and blend, when the band slider reports its new range.)
void BM_wholeLoad (benchmark::State& state)
{
    if (skipUnlessReady (state))
        return;

    const std::string folder = std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt";
    StandardOutputSilenced quiet;

    for (auto _ : state)
    {
        if (session::readAndAnalyse (folder) != fileCount)
        {
            state.SkipWithError ("the example data set could not be read");
            return;
        }

        session::rebuildLoops();
        benchmark::DoNotOptimize (loops);
    }
}

void BM_transformsOnly (benchmark::State& state)
{
    if (skipUnlessReady (state))
        return;

    // A transform may overwrite its input, so every round starts from the same spectra:
    // the real data set's magnitudes with fixed phases.
    const size_t blockBytes = sizeof (fftw_complex) * binCount;
    std::vector<unsigned char> saved (blockBytes * fileCount * segmentCount);

    for (int f = 0; f < fileCount; ++f)
        for (int s = 0; s < segmentCount; ++s)
        {
            fftw_complex* bins = segmentSpectra[f][s];

            for (int b = 0; b < binCount; ++b)
            {
                const double m = binMagnitude (sourceSpectra[f][b][0], sourceSpectra[f][b][1]);
                bins[b][0] = m * std::cos (0.37 * (b + s));
                bins[b][1] = m * std::sin (0.37 * (b + s));
            }

            std::memcpy (saved.data() + blockBytes * (size_t) (f * segmentCount + s), bins, blockBytes);
        }

    for (auto _ : state)
    {
        state.PauseTiming();

        for (int f = 0; f < fileCount; ++f)
            for (int s = 0; s < segmentCount; ++s)
                std::memcpy (segmentSpectra[f][s],
                             saved.data() + blockBytes * (size_t) (f * segmentCount + s), blockBytes);

        state.ResumeTiming();

        for (int f = 0; f < fileCount; ++f)
            for (int s = 0; s < segmentCount; ++s)
                fftw_execute (segmentPlans[f][s]);

        benchmark::DoNotOptimize (segmentFrames[fileCount - 1][segmentCount - 1][0]);
    }
}
} // namespace

BENCHMARK (BM_analysePeaks)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_resynthesise)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_blendLoops)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_wholeLoad)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_transformsOnly)->Unit (benchmark::kMillisecond);
