#pragma once

#include "engine/EngineConstants.h"

namespace velmora
{
// The peak analysis's detector, for a magnitude curve of binCount values normalised to its largest
// (1): it walks the curve once and reports peaks and troughs alternately, as it finds them. A peak
// is the highest bin since the last trough, taken once the curve has fallen 0.005 below it (never
// before bin 21); a trough is the lowest bin since the last peak, taken once the curve has risen
// 0.005 above it. No allocation.
//
// Single precision on purpose: the margin and the comparisons are float, which decides borderline
// cases such as a fall of exactly 0.005.
template <typename OnPeak, typename OnTrough>
void detectPeaks (const double* magnitudes, OnPeak&& onPeak, OnTrough&& onTrough)
{
    constexpr float margin = 0.005f;
    constexpr int firstBinForPeaks = 21; // a peak is never taken before this bin

    bool seekingPeak = true;
    float runningMax = 0.0f;
    float runningMin = 999999.0f;
    int maxBin = 0;
    int minBin = 0;

    for (int i = 0; i < binCount; ++i)
    {
        const float m = (float) magnitudes[i];

        if (m > runningMax)
        {
            runningMax = m;
            maxBin = i;
        }

        if (m < runningMin)
        {
            runningMin = m;
            minBin = i;
        }

        if (seekingPeak)
        {
            if (m < runningMax - margin && i >= firstBinForPeaks)
            {
                onPeak (maxBin);
                runningMin = m;
                minBin = i;
                seekingPeak = false;
            }
        }
        else if (m > runningMin + margin)
        {
            onTrough (minBin);
            runningMax = m;
            maxBin = i;
            seekingPeak = true;
        }
    }
}
} // namespace velmora
