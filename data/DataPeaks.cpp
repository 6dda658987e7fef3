/*
 * Finds the peaks of a magnitude curve within a range of bins, each with the troughs around it.
 * dataPeaks mixes two source spectra into one curve and hands it to peaksOfCurve. Detection runs
 * over the whole curve and the range is applied afterwards, so it cannot change which bins count
 * as peaks.
 */
#include "DataPeaks.h"

#include "PeakDetector.h"
#include "engine/EngineState.h"
#include "engine/LoopBlend.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
std::vector<DataPeak> peaksOfCurve (const double* magnitudes, int low, int high)
{
    low = std::clamp (low, 0, binCount - 1);
    // A high below low is raised to it: 50 and 20 leave the single bin 50.
    high = std::clamp (high, low, binCount - 1);
    const double largest = *std::max_element (magnitudes, magnitudes + binCount);

    // An all-zero curve ends here, before the division by its largest value.
    if (! (largest > 0.0))
        return {};

    std::vector<double> normalised (magnitudes, magnitudes + binCount);

    for (auto& m : normalised)
        m /= largest;

    std::vector<int> peaks, troughs;
    detectPeaks (
        normalised.data(), [&peaks] (int bin) { peaks.push_back (bin); },
        [&troughs] (int bin) { troughs.push_back (bin); });

    // The detector alternates: trough p follows peak p.
    std::vector<DataPeak> found;
    double highest = 0.0;

    for (size_t p = 0; p < peaks.size(); ++p)
    {
        // Skipped rather than erased, so that p still matches the troughs' indexes.
        if (peaks[p] < low || peaks[p] > high)
            continue;

        DataPeak peak;
        peak.bin = peaks[p];
        peak.height = normalised[(size_t) peaks[p]];
        peak.troughBefore = p > 0 ? std::max (troughs[p - 1], low) : low;
        peak.troughAfter = p < troughs.size() ? std::min (troughs[p], high) : high;
        highest = std::max (highest, peak.height);
        found.push_back (peak);
    }

    // Heights become relative to the highest peak kept: 0.2 and 0.4 become 0.5 and 1.
    for (auto& peak : found)
        peak.height /= highest;

    return found;
}

std::vector<double> blendedMagnitudes (int32_t configuration, float position)
{
    const auto files = blendedFiles (configuration, position);
    std::vector<double> mixed (binCount);

    for (int i = 0; i < binCount; ++i)
    {
        // As the analysis computes a magnitude, so that a blend that sits on one file finds its peaks.
        const auto magnitude = [i] (int file)
        {
            const double re = sourceSpectra[file][i][0];
            const double im = sourceSpectra[file][i][1];
            return std::sqrt (re * re + im * im);
        };
        // Phases are left out, so the files cannot cancel: 2 and 4 at fraction 0.25 give 2.5.
        mixed[(size_t) i] =
            magnitude (files.lower) * (1.0 - files.fraction) + magnitude (files.upper) * files.fraction;
    }

    return mixed;
}

std::vector<DataPeak> dataPeaks (int32_t configuration, float position, int low, int high)
{
    return peaksOfCurve (blendedMagnitudes (configuration, position).data(), low, high);
}
} // namespace velmora
