#pragma once

// The fixed sizes of Velmora's sound engine. Everything else is derived from these;
// no other file spells out 2999 or 17988.
namespace velmora
{
constexpr int fileCount = 15;                      // data files, spectra, peak-table rows and loops
constexpr int segmentCount = 6;                    // overlapped inverse transforms per loop
constexpr int transformSize = 5996;                // samples in a segment frame and in the display transform
constexpr int binCount = transformSize / 2 + 1;    // 2999 bins; at sampleRate bin b is b Hz
constexpr int hopSize = transformSize / 2;         // 2998 samples between segment starts
constexpr int loopLength = segmentCount * hopSize; // 17988 samples: three seconds
constexpr int peakListLength = 100;                // entries per file in each peak table
constexpr double sampleRate = 5996.0;
constexpr int framesPerBuffer = 1024; // frames in every buffer of the output stream
constexpr int outputChannelCount = 2; // both channels carry the same signal

constexpr int configurationCount = fileCount / 3; // "omega vacuum" file numbers 1..5
constexpr int settingsPerConfiguration = 3;       // "omega baryon" min, med, max

static_assert (binCount == 2999 && hopSize == 2998 && loopLength == 17988);
static_assert (configurationCount * settingsPerConfiguration == fileCount);
} // namespace velmora
