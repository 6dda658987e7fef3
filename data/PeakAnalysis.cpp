#include "PeakAnalysis.h"

#include "PeakDetector.h"

#include "engine/EngineState.h"

#include <cmath>
#include <cstdio>

namespace velmora
{
namespace
{
// Appends to a peak or trough row; entries past the row's end are counted as found by the
// detector but never stored.
struct BinList
{
    int32_t* row;
    int stored = 0;

    void append (int bin)
    {
        if (stored < peakListLength)
            row[stored++] = bin;
    }
};

void clearRows (int file)
{
    for (int k = 0; k < peakListLength; ++k)
        peakBins[file][k] = troughBins[file][k] = peakWidths[file][k] = 0;
}

// Magnitudes divided by the file's largest one. Returns false for an all-zero spectrum, which
// has nothing to normalise (and must not become 0/0).
bool normalisedMagnitudes (int file, double* magnitudes)
{
    double largest = 0.0;

    for (int i = 0; i < binCount; ++i)
    {
        const double re = sourceSpectra[file][i][0];
        const double im = sourceSpectra[file][i][1];
        magnitudes[i] = std::sqrt (re * re + im * im);

        if (magnitudes[i] > largest)
            largest = magnitudes[i];
    }

    if (largest == 0.0)
        return false;

    for (int i = 0; i < binCount; ++i)
        magnitudes[i] /= largest;

    return true;
}

// Peak p spans from the trough after it to the next one; the last peaks, which have no next
// trough, reach from the trough before them to the end of the spectrum. Peak 0 has no trough
// before it, so there the spectrum's start (bin 0) stands in.
void storeWidths (int file, int peakCount, int troughCount)
{
    for (int p = 0; p < peakCount; ++p)
    {
        if (p + 1 < troughCount)
            peakWidths[file][p] = troughBins[file][p + 1] - troughBins[file][p];
        else
            peakWidths[file][p] = binCount - (p > 0 ? troughBins[file][p - 1] : 0);
    }
}

void print (int file, int peakCount, int troughCount)
{
    for (int p = 0; p < peakCount; ++p)
        std::printf ("file %d peak number %d is %d, bw = %d\n", file, p, peakBins[file][p],
                     peakWidths[file][p]);

    for (int q = 0; q < troughCount; ++q)
        std::printf ("file %d min number %d is %d\n", file, q, troughBins[file][q]);

    std::printf ("\n");
    std::fflush (stdout);
    std::printf ("\n");
    std::fflush (stdout);
}
} // namespace

void analysePeaks()
{
    static double magnitudes[binCount]; // static: no allocation after start-up

    for (int f = 0; f < fileCount; ++f)
    {
        clearRows (f);

        BinList peaks { peakBins[f] };
        BinList troughs { troughBins[f] };

        if (normalisedMagnitudes (f, magnitudes))
            detectPeaks (
                magnitudes, [&peaks] (int bin) { peaks.append (bin); },
                [&troughs] (int bin) { troughs.append (bin); });

        storeWidths (f, peaks.stored, troughs.stored);
        print (f, peaks.stored, troughs.stored);
    }
}
} // namespace velmora
