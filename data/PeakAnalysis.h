#pragma once

namespace velmora
{
// Finds the peaks and troughs of each file's magnitude curve, with a hysteresis of 0.005 of
// the file's largest magnitude, fills peakBins, troughBins and peakWidths row by row and prints
// what it found to standard output. Message thread only.
//
// A row holds at most peakListLength entries: past that the first ones found are kept and the
// rest are dropped, so a full row has no terminating 0. A peak with no trough before it (peak
// 0 of a file with fewer than two troughs) measures its width from bin 0, i.e. it gets binCount.
void analysePeaks();
} // namespace velmora
