#pragma once

#include "engine/EngineState.h"

#include <algorithm>

namespace velmora::enginetest
{
// Clears what analysis and resynthesis derive from the spectra (every loop, the playing loop and
// the peak tables), so that the next test finds them as a freshly started process does.
inline void clearDerivedState()
{
    std::fill (&loops[0][0], &loops[0][0] + fileCount * loopLength, 0.0);
    std::fill (playbackLoop, playbackLoop + loopLength, 0.0);
    std::fill (&peakBins[0][0], &peakBins[0][0] + fileCount * peakListLength, 0);
    std::fill (&troughBins[0][0], &troughBins[0][0] + fileCount * peakListLength, 0);
    std::fill (&peakWidths[0][0], &peakWidths[0][0] + fileCount * peakListLength, 0);
}
} // namespace velmora::enginetest
