#include "Resynthesis.h"

#include "EngineState.h"
#include "HelperThread.h"
#include "RandomPhase.h"

#include <cmath>
#include <complex>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace velmora
{
namespace
{
constexpr int totalSegments = fileCount * segmentCount;

// One filtered magnitude spectrum per file: the six segments differ only in their phases.
double filteredMagnitudes[fileCount][binCount];

struct TriangularWindow
{
    double values[transformSize];

    TriangularWindow()
    {
        // The two halves in exactly these forms, so that w(l) + w(l + hopSize) is 1 everywhere.
        for (int k = 0; k < transformSize; ++k)
            values[k] = k <= hopSize - 1 ? k / (double) hopSize : k / (double) -hopSize + 2;
    }
};

const TriangularWindow window;

bool passesPeakFilter (int file, int bin)
{
    for (int k = 0; k < peakListLength; ++k)
    {
        const int32_t peak = peakBins[file][k];

        if (peak == 0)
            return false;

        if ((double) peakWidths[file][k] * peakWidthFactor * 0.5 > (double) std::abs (bin - peak))
            return true;
    }

    return false;
}

void filterMagnitudes (int file)
{
    for (int b = 0; b < binCount; ++b)
        filteredMagnitudes[file][b] = filteredMagnitude (file, b);
}

// The phases wait in the real parts of the segment's own spectrum block until
// buildSegment turns them into bins; that keeps the draws in order on one thread.
void drawPhases (int file, int segment)
{
    constexpr int doublesPerBin = (int) (sizeof (fftw_complex) / sizeof (double));
    drawRandomPhases (&segmentSpectra[file][segment][0][0], binCount, doublesPerBin);
}

void windowFrame (int file, int segment)
{
    double* frame = segmentFrames[file][segment];

    for (int k = 0; k < transformSize; ++k)
        frame[k] *= window.values[k];
}

void buildSegment (int file, int segment)
{
    const double* magnitudes = filteredMagnitudes[file];
    fftw_complex* bins = segmentSpectra[file][segment];

    for (int b = 0; b < binCount; ++b)
    {
        const double phase = bins[b][0];
        const double m = magnitudes[b];

        if (m == 0.0)
        {
            // The same bits as 0 * cos and 0 * sin, without the sincos: a zero product takes the
            // sign of the factor. Within -pi..pi the cosine is negative exactly beyond the double
            // nearest pi/2 (whose cosine is still positive), the sine exactly below 0.
            bins[b][0] = std::fabs (phase) > M_PI_2 ? -0.0 : 0.0;
            bins[b][1] = phase < 0.0 ? -0.0 : 0.0;
        }
        else
        {
            double sine, cosine;
            sincos (phase, &sine, &cosine);
            bins[b][0] = m * cosine;
            bins[b][1] = m * sine;
        }
    }

    fftw_execute (segmentPlans[file][segment]);
    windowFrame (file, segment);
}

// Infinity when any sample is not a finite number.
double largestMagnitude (const double* samples, int count)
{
    double largest = 0.0;
    bool finite = true;

    for (int i = 0; i < count; ++i)
    {
        const double magnitude = std::fabs (samples[i]);
        largest = magnitude > largest ? magnitude : largest;
        finite = finite & (magnitude <= std::numeric_limits<double>::max());
    }

    return finite ? largest : std::numeric_limits<double>::infinity();
}

// Values near the largest double overflow the transforms. Such a loop is silenced: one infinity
// in the common peak would otherwise silence every other loop, and a NaN would reach the device.
double peakOfLoopOrSilenceIt (int file)
{
    const double peak = largestMagnitude (loops[file], loopLength);

    if (std::isfinite (peak))
        return peak;

    std::fill (std::begin (loops[file]), std::end (loops[file]), 0.0);
    return 0.0;
}

void divideLoopsBy (double peak)
{
    // Everything filtered out: the loops stay silent rather than becoming 0/0.
    if (peak == 0.0)
        return;

    for (auto& loop : loops)
        for (double& sample : loop)
            sample /= peak;
}

// The message thread draws the phases file by file and opens each file's segments to the
// helper as soon as they are drawn; both threads then take segments from one counter. Whoever
// builds the last segment of a file also overlaps that file's frames into its loop.
struct SegmentSchedule
{
    std::atomic<int> next { 0 };
    std::atomic<int> segmentsBuilt[fileCount] = {};
    double loopPeaks[fileCount] = {};
    ProgressGate drawn;

    void reset()
    {
        next.store (0, std::memory_order_relaxed);

        for (auto& built : segmentsBuilt)
            built.store (0, std::memory_order_relaxed);

        drawn.reset();
    }

    void buildSegmentsAsTheyAreDrawn()
    {
        for (;;)
        {
            const int index = next.fetch_add (1, std::memory_order_relaxed);

            if (index >= totalSegments)
                return;

            drawn.waitFor (index + 1);

            const int file = index / segmentCount;
            buildSegment (file, index % segmentCount);

            // acq_rel: the last builder sees the frames the other thread built for this file.
            if (segmentsBuilt[file].fetch_add (1, std::memory_order_acq_rel) + 1 == segmentCount)
            {
                overlapAddFile (file);
                loopPeaks[file] = peakOfLoopOrSilenceIt (file);
            }
        }
    }

    static void helperTask (void* context)
    {
        static_cast<SegmentSchedule*> (context)->buildSegmentsAsTheyAreDrawn();
    }
};

SegmentSchedule schedule;

// Made on the first resynthesis and joined when the program ends.
HelperThread& helper()
{
    static HelperThread thread;
    return thread;
}
} // namespace

double binMagnitude (double re, double im) noexcept
{
    return std::abs (std::complex<double> (re, im));
}

double filteredMagnitude (int file, int bin)
{
    if (bin < bandLow || bin > bandHigh || ! passesPeakFilter (file, bin))
        return 0.0;

    return binMagnitude (sourceSpectra[file][bin][0], sourceSpectra[file][bin][1]);
}

void resynthesise()
{
    HelperThread& segmentHelper = helper();
    schedule.reset();
    segmentHelper.start (&SegmentSchedule::helperTask, &schedule);

    for (int f = 0; f < fileCount; ++f)
    {
        filterMagnitudes (f);

        for (int s = 0; s < segmentCount; ++s)
            drawPhases (f, s);

        schedule.drawn.advanceTo ((f + 1) * segmentCount);
    }

    // Each segment is windowed right after its transform, and each file overlapped as soon as
    // its six frames exist, on whichever thread got there.
    schedule.buildSegmentsAsTheyAreDrawn();
    segmentHelper.waitUntilDone();

    // The loops are overlapped already; the largest of the per-file peaks is the common one.
    divideLoopsBy (largestMagnitude (schedule.loopPeaks, fileCount));
}

double segmentWindow (int sample) noexcept
{
    return window.values[sample];
}

void overlapAddFile (int file)
{
    for (int s = 0; s < segmentCount; ++s)
    {
        const double* rising = segmentFrames[file][s];
        const double* falling = segmentFrames[file][(s + segmentCount - 1) % segmentCount] + hopSize;
        double* out = loops[file] + s * hopSize;

        for (int l = 0; l < hopSize; ++l)
            out[l] = rising[l] + falling[l];
    }
}
} // namespace velmora
