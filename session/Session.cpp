#include "Session.h"

#include "data/DataSetFiles.h"
#include "data/PeakAnalysis.h"
#include "engine/EngineState.h"
#include "engine/LoopBlend.h"
#include "engine/PlaybackHandover.h"
#include "engine/RandomPhase.h"
#include "engine/Resynthesis.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace velmora::session
{
namespace
{
SoundOrigin origin;
std::function<void (const Step&)> stepListener;

void tell (Step::Kind kind, double first = 0.0, double second = 0.0)
{
    if (stepListener)
        stepListener ({ kind, first, second, playbackHandover.publishedCount() });
}

void build()
{
    origin.built = true;
    origin.beforeBuild = currentRandomState();
    origin.builtBandLow = bandLow;
    origin.builtBandHigh = bandHigh;
    origin.builtPeakWidth = peakWidthFactor;
    resynthesise();
}

void blend (double fileNumber, double blendPosition)
{
    origin.blended = true;
    origin.blendedFileNumber = fileNumber;
    origin.blendedPosition = blendPosition;
    blendLoops ((int32_t) fileNumber, (float) blendPosition);
}
} // namespace

const SoundOrigin& soundOrigin()
{
    return origin;
}

void listenToSteps (std::function<void (const Step&)> listener)
{
    stepListener = std::move (listener);
}

int readAndAnalyse (const std::string& folder, std::string* problems, std::string* outcome)
{
    origin.read = true;
    origin.beforeRead = currentRandomState();
    ReadResult results[fileCount];
    LineTally tallies[fileCount];
    const int read = velmora::readDataSet (folder, sourceSpectra, results, tallies);

    // A file that gave nothing keeps its old spectrum and the load goes on, but a user who picked
    // the wrong folder deserves to learn why nothing changed.
    reportDataSetProblems (folder, results, tallies);

    if (problems != nullptr)
        *problems = summariseDataSetProblems (results, tallies);

    if (outcome != nullptr)
        *outcome = describeDataSetLoad (results, tallies);

    analysePeaks();
    blend (1.0, 0.0); // still the previous loops: the controls' resets bring in the new ones
    tell (Step::read);
    return read;
}

void rebuildLoops()
{
    build();
}

bool holdsAnyDataFile (const std::string& folder)
{
    return std::any_of (std::begin (dataFileSuffixes), std::end (dataFileSuffixes),
                        [&] (const char* suffix)
                        {
                            struct stat file;
                            return stat ((folder + suffix).c_str(), &file) == 0 && S_ISREG (file.st_mode);
                        });
}

EngineInUse::EngineInUse()
{
    allocateTransforms();
    std::srand (1);
}

EngineInUse::~EngineInUse()
{
    releaseTransforms();
}

void moveMaster (double value)
{
    masterGain.store ((float) value);
}

void moveBand (double low, double high, double fileNumber, double blendPosition)
{
    setBand (low, high);
    build();
    blend (fileNumber, blendPosition);
    tell (Step::band, low, high);
}

void movePeakWidth (double factor, double fileNumber, double blendPosition)
{
    setPeakWidth (factor);
    build();
    blend (fileNumber, blendPosition);
    tell (Step::peakWidth, factor);
}

void setBand (double low, double high)
{
    bandLow = (int32_t) low;
    bandHigh = (int32_t) high;
}

void setPeakWidth (double factor)
{
    peakWidthFactor = factor;
}

void passOverRebuilds (int count)
{
    // A rebuild draws one phase for every bin of every segment of every file, whatever the
    // filters keep (engine/Resynthesis.h); what it builds from them is all overwritten by the
    // next rebuild.
    std::vector<double> discarded (binCount);

    for (int n = 0; n < count * fileCount * segmentCount; ++n)
        drawRandomPhases (discarded.data(), binCount, 1);
}

void moveSelection (double fileNumber, double blendPosition)
{
    blend (fileNumber, blendPosition);
    tell (Step::selection, fileNumber, blendPosition);
}
} // namespace velmora::session
