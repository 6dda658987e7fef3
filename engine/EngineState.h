#pragma once

#include "EngineConstants.h"
#include "SpectrumDisplay.h"

#include <atomic>
#include <cstdint>
#include <fftw3.h>

// The process-wide buffers and parameters that the reader, the analysis, the resynthesis,
// the blend, the audio callback and the spectrum view share. Which thread writes and reads
// each of them, and what protects it, is in docs/threads.md: in short, the message thread
// owns them, the resynthesis helper writes segment frames and loops while the message thread
// waits for it, and only the audio callback writes playPosition. The callback reads
// masterGain and the loop published through playbackHandover, never playbackLoop itself.
namespace velmora
{
// Filled by the data-set reader, one spectrum of binCount complex values per file.
extern fftw_complex* sourceSpectra[fileCount];

// Peak analysis results: row f belongs to file f; a row's list ends at its first 0 entry.
extern int32_t peakBins[fileCount][peakListLength];
extern int32_t troughBins[fileCount][peakListLength];
extern int32_t peakWidths[fileCount][peakListLength];

// Resynthesis work buffers and their c2r plans, one per (file, segment).
extern fftw_complex* segmentSpectra[fileCount][segmentCount];
extern double* segmentFrames[fileCount][segmentCount];
extern fftw_plan segmentPlans[fileCount][segmentCount];

extern double loops[fileCount][loopLength];
extern double playbackLoop[loopLength]; // the message thread's copy of what plays
extern double displayFrame[transformSize];
extern double* displaySpectrum; // half-complex output of displayPlan
extern fftw_plan displayPlan;

// Control parameters. The gain crosses to the audio thread, hence atomic.
extern std::atomic<float> masterGain;
extern int32_t bandLow;
extern int32_t bandHigh;
extern double peakWidthFactor;

// Index of the next sample to play; only the audio callback writes it.
extern std::atomic<int32_t> playPosition;

// Where each blend hands displaySpectrum; the panel registers its view here.
extern SpectrumDisplay* spectrumView;

// Makes every transform block and plan. All or nothing: on failure it frees what it made
// and returns false.
bool tryAllocateTransforms();

// Makes every transform block and plan; if memory or the planner fails, it says so on
// standard error and ends the process, since nothing can sound without them.
void allocateTransforms();

// Destroys every plan and frees every block. Safe to call when nothing is allocated.
void releaseTransforms();
} // namespace velmora
