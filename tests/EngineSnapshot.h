#pragma once

#include "data/DataSetFiles.h"
#include "session/Session.h"
#include "engine/EngineState.h"
#include "engine/PlaybackHandover.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// The engine's state as the panel leaves it, taken whole so that what a load or a control did
// can be compared bit for bit with the engine's own functions run again from the same start.
namespace velmora::eventtest
{
struct Parameters
{
    float gain;
    int32_t low, high;
    double width;
};

inline Parameters currentParameters()
{
    return { masterGain.load(), bandLow, bandHigh, peakWidthFactor };
}

inline void setParameters (const Parameters& p)
{
    masterGain.store (p.gain);
    bandLow = p.low;
    bandHigh = p.high;
    peakWidthFactor = p.width;
}

// Read during static initialisation, before any test has changed them.
inline const Parameters startUpParameters = currentParameters();

// Everything a load or a control may change in the engine, bit for bit.
struct EngineSnapshot
{
    std::vector<double> spectra, loopSamples, playing, display;
    std::vector<int32_t> peakTables;
    Parameters parameters {};

    static EngineSnapshot take()
    {
        EngineSnapshot s;

        for (int f = 0; f < fileCount; ++f)
            s.spectra.insert (s.spectra.end(), &sourceSpectra[f][0][0], &sourceSpectra[f][binCount][0]);

        s.loopSamples.assign (&loops[0][0], &loops[0][0] + fileCount * loopLength);
        s.playing.assign (playbackLoop, playbackLoop + loopLength);
        s.display.assign (displaySpectrum, displaySpectrum + transformSize);
        s.peakTables.assign (&peakBins[0][0], &peakBins[0][0] + fileCount * peakListLength);
        s.peakTables.insert (s.peakTables.end(), &peakWidths[0][0],
                             &peakWidths[0][0] + fileCount * peakListLength);
        s.parameters = currentParameters();
        return s;
    }

    void restoreSpectra() const
    {
        for (int f = 0; f < fileCount; ++f)
            std::memcpy (sourceSpectra[f], spectra.data() + (size_t) f * binCount * 2,
                         sizeof (fftw_complex) * binCount);
    }

    const double* loop (int f) const { return loopSamples.data() + (size_t) f * loopLength; }
};

// Index of the first value whose bits differ, or -1 when all agree.
inline long firstDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return 0;

    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (double)) != 0)
            return (long) i;

    return -1;
}

inline long firstDifference (const double* a, const std::vector<double>& b)
{
    return firstDifference (std::vector<double> (a, a + b.size()), b);
}

inline std::vector<double> latestPublishedLoop()
{
    const double* loop = playbackHandover.acquireLatest(); // no stream runs: this thread may read
    return { loop, loop + loopLength };
}

// The load's engine steps before the controls are reset, as the loader takes them; the analysis
// lines are kept out of the test log.
inline void readAndAnalyseQuietly (const juce::File& folder)
{
    ::testing::internal::CaptureStdout();
    EXPECT_EQ (session::readAndAnalyse (folder.getFullPathName().toStdString()), fileCount);
    ::testing::internal::GetCapturedStdout();
}

// The first number the generator gives after srand (seed); leaves it seeded with seed.
inline int firstDrawAfterSeeding (unsigned seed)
{
    std::srand (seed);
    const int first = std::rand();
    std::srand (seed);
    return first;
}
} // namespace velmora::eventtest
