// How long reading the example data takes: one file, and the whole fifteen-file set.
#include "data/DataFileReader.h"
#include "data/DataSetFiles.h"
#include "engine/EngineConstants.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace velmora;

namespace
{
const std::string exampleFolder = std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt";

void BM_readSpectrumFile (benchmark::State& state)
{
    auto spectrum = std::make_unique<fftw_complex[]> (binCount);
    // No separator is added here, so any slash between the folder and the file's name has to come
    // from the suffix.
    const std::string path = exampleFolder + dataFileSuffixes[0];

    for (auto _ : state)
    {
        // The spectrum is filled through a pointer, so the clobber makes the compiler count those
        // writes as seen and keep them.
        benchmark::DoNotOptimize (readSpectrumFile (path, spectrum.get()));
        benchmark::ClobberMemory();
    }
}

void BM_readDataSet (benchmark::State& state)
{
    auto storage = std::make_unique<fftw_complex[]> (binCount * fileCount);
    fftw_complex* spectra[fileCount];
    ReadResult results[fileCount];

    // Each file gets its own stretch of the one block: file 2 starts 2 * binCount bins in, and
    // none overlap.
    for (int i = 0; i < fileCount; ++i)
        spectra[i] = storage.get() + i * binCount;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (readDataSet (exampleFolder, spectra, results));
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (BM_readSpectrumFile)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_readDataSet)->Unit (benchmark::kMicrosecond);
