#include "EngineState.h"

#include <cstdio>
#include <cstdlib>

namespace velmora
{
fftw_complex* sourceSpectra[fileCount] = {};

int32_t peakBins[fileCount][peakListLength] = {};
int32_t troughBins[fileCount][peakListLength] = {};
int32_t peakWidths[fileCount][peakListLength] = {};

fftw_complex* segmentSpectra[fileCount][segmentCount] = {};
double* segmentFrames[fileCount][segmentCount] = {};
fftw_plan segmentPlans[fileCount][segmentCount] = {};

double loops[fileCount][loopLength] = {};
double playbackLoop[loopLength] = {};
double displayFrame[transformSize] = {};
double* displaySpectrum = nullptr;
fftw_plan displayPlan = nullptr;

std::atomic<float> masterGain { 0.0f };
int32_t bandLow = 40;
int32_t bandHigh = 3000; // one above the last bin, so the top of the band is open
double peakWidthFactor = 1.0;

std::atomic<int32_t> playPosition { 0 };

SpectrumDisplay* spectrumView = nullptr;

namespace
{
bool allocated = false;

template <typename T>
T* allocateBlock (int count)
{
    return static_cast<T*> (fftw_malloc (sizeof (T) * (size_t) count));
}

void destroyPlan (fftw_plan& plan)
{
    if (plan != nullptr)
        fftw_destroy_plan (plan);

    plan = nullptr;
}

template <typename T>
void freeBlock (T*& block)
{
    if (block != nullptr)
        fftw_free (block);

    block = nullptr;
}
} // namespace

bool tryAllocateTransforms()
{
    if (allocated)
        return true;

    allocated = true; // lets releaseTransforms clean up a partial allocation

    // Every block comes first and the plans after: FFTW's planner aborts the process when its
    // own small allocations fail, whereas a block that cannot be had is reported cleanly. So
    // the memory is claimed while a shortage can still be handled.
    displaySpectrum = allocateBlock<double> (transformSize);
    bool ok = displaySpectrum != nullptr;

    for (int f = 0; f < fileCount && ok; ++f)
    {
        sourceSpectra[f] = allocateBlock<fftw_complex> (binCount);
        ok = sourceSpectra[f] != nullptr;

        if (ok)
            for (int b = 0; b < binCount; ++b)
                sourceSpectra[f][b][0] = sourceSpectra[f][b][1] = 0.0;

        for (int s = 0; s < segmentCount && ok; ++s)
        {
            segmentSpectra[f][s] = allocateBlock<fftw_complex> (binCount);
            segmentFrames[f][s] = allocateBlock<double> (transformSize);
            ok = segmentSpectra[f][s] != nullptr && segmentFrames[f][s] != nullptr;
        }
    }

    // With FFTW_ESTIMATE the planner measures nothing, so it never touches the arrays.
    if (ok)
        displayPlan =
            fftw_plan_r2r_1d (transformSize, displayFrame, displaySpectrum, FFTW_R2HC, FFTW_ESTIMATE);

    ok = ok && displayPlan != nullptr;

    for (int f = 0; f < fileCount && ok; ++f)
        for (int s = 0; s < segmentCount && ok; ++s)
        {
            segmentPlans[f][s] = fftw_plan_dft_c2r_1d (transformSize, segmentSpectra[f][s],
                                                       segmentFrames[f][s], FFTW_ESTIMATE);
            ok = segmentPlans[f][s] != nullptr;
        }

    if (! ok)
        releaseTransforms();

    return ok;
}

void allocateTransforms()
{
    if (! tryAllocateTransforms())
    {
        std::fprintf (stderr, "Velmora: not enough memory for the transform buffers and plans; quitting.\n");
        std::fflush (stderr);
        std::exit (EXIT_FAILURE);
    }
}

void releaseTransforms()
{
    if (! allocated)
        return;

    // A plan is always destroyed before the arrays it works on are freed.
    for (int f = 0; f < fileCount; ++f)
    {
        freeBlock (sourceSpectra[f]);

        for (int s = 0; s < segmentCount; ++s)
        {
            destroyPlan (segmentPlans[f][s]);
            freeBlock (segmentFrames[f][s]);
            freeBlock (segmentSpectra[f][s]);
        }
    }

    destroyPlan (displayPlan);
    freeBlock (displaySpectrum);
    allocated = false;
}

} // namespace velmora
