#pragma once

#include <cstdint>
#include <vector>

// The peaks of the data that sounds, for reading the spectrum by ear and by number: the magnitude
// curves of the two files being blended, mixed in the blend's proportion, run through the peak
// analysis's detector (PeakDetector.h), and kept inside the band in force. The picture will not do
// for this: it draws the real parts of a random-phase frame, whose spikes are the phases' noise.
// Message thread only (it reads the engine's spectra).
namespace velmora
{
struct DataPeak
{
    int bin = 0;
    double height = 0.0;  // of the highest peak in the band, which is 1
    int troughBefore = 0; // the detector's troughs on either side, within the band: the peak alone
    int troughAfter = 0;  // sounds with the band closed to them
};

// The peaks of a magnitude curve of binCount values (any scale) whose bins lie in [low, high], in
// rising order. A peak with no trough before it reaches back to the band's start, one with none
// after it to the band's end. A silent curve has none.
std::vector<DataPeak> peaksOfCurve (const double* magnitudes, int low, int high);

// The magnitude curve of what sounds at a configuration (1..5) and blend position (0..2): the two
// blended files' magnitudes mixed in the blend's proportion; binCount values.
std::vector<double> blendedMagnitudes (int32_t configuration, float position);

// The peaks of what sounds at a configuration (1..5) and blend position (0..2) within the band.
std::vector<DataPeak> dataPeaks (int32_t configuration, float position, int low, int high);
} // namespace velmora
