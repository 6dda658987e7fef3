#pragma once

#include "engine/RandomPhase.h"

#include <cstdint>
#include <functional>
#include <string>

// What a data-set load and each control move do to the engine, said once. The panel's handlers and
// its loader, the replay of a session and the tests all call these, so the sound of "load, then
// these moves" has one definition. Which of them runs, and when, is the controls' business: a
// JUCE slider snaps and clamps its value and notifies only when it changes, and the panel keeps
// that where JUCE provides it.
//
// No GUI code. Message thread only (or whichever one thread drives the engine).
namespace velmora::session
{
// The load's engine steps before the controls are reset: the fifteen files of the folder are read
// into the source spectra (what could not be read, or held values that are not numbers, is told
// on standard error), their peaks are analysed (the analysis lines go to standard output), and
// configuration 1 at position 0 is blended from the loops as they stand, which are still those of
// the previous data set. Returns how many of the fifteen files were read. Where `problems` is
// given, it is set to a one-line summary of the files that gave nothing, or emptied; where
// `outcome` is, to how many files gave spectra and which did not, in words for a screen reader.
int readAndAnalyse (const std::string& folder, std::string* problems = nullptr,
                    std::string* outcome = nullptr);

// The load's engine step after the band and peak-width controls are reset: every loop is rebuilt
// from the new data (resynthesise), and where the random sequence stood before it is kept for a
// recording's score (soundOrigin).
void rebuildLoops();

// Whether the folder holds any of the fifteen data files: a folder with none is a mistake to name
// in one line rather than fifteen.
bool holdsAnyDataFile (const std::string& folder);

// The engine made ready as the window makes it when it starts: every transform allocated (or the
// process ends, saying why, as nothing can sound without them), then the random sequence started
// afresh, seeded with 1 (the documented equivalent of never seeding: libraries started before
// may have drawn from it). The transforms are released when it goes. One at a time.
class EngineInUse
{
public:
    EngineInUse();
    ~EngineInUse();
    EngineInUse (const EngineInUse&) = delete;
    EngineInUse& operator= (const EngineInUse&) = delete;
};

// The master control: the gain of what plays, and nothing else.
void moveMaster (double value);

// The band control's two values: every loop is rebuilt for the band, then the selection is
// blended again. The values are the slider's (held within 40..2999, or 0 before a thumb is first
// set) and are taken as whole bins.
void moveBand (double low, double high, double fileNumber, double blendPosition);

// The peak-width control: every loop is rebuilt with the new factor, then the selection is
// blended again.
void movePeakWidth (double factor, double fileNumber, double blendPosition);

// The file-number or the blend control: the selection as both controls stand is blended.
void moveSelection (double fileNumber, double blendPosition);

// The three steps of a band or peak-width move taken apart, for moves made together where only
// what the last of them leaves is heard (a render's moves before one buffer): the parameter is
// set at once; of several rebuilds only the last is made, the others are passed over; then the
// selection is blended once. Passing over a rebuild draws exactly the random numbers it would
// have drawn, so every rebuild after it gets the same phases as if it had been made.
void setBand (double low, double high);
void setPeakWidth (double factor);
void passOverRebuilds (int count);

// What the sound that plays now was made from, as far as a render needs it to make the same sound
// from the same data folder: where the random sequence stood as the data was last read and as the
// loops were last built, with what band and peak width, and which selection was blended last.
struct SoundOrigin
{
    bool read = false;
    RandomState beforeRead;
    bool built = false;
    RandomState beforeBuild;
    int32_t builtBandLow = 0, builtBandHigh = 0;
    double builtPeakWidth = 1.0;
    bool blended = false;
    double blendedFileNumber = 1.0, blendedPosition = 0.0;
};

const SoundOrigin& soundOrigin();

// One of the calls above that changes the loop that plays, as a recording keeps it: a data set
// read (readAndAnalyse), a band, peak-width or selection move with its values, and how many loops had
// been published to the audio callback once it was done (PlaybackHandover::publishedCount).
struct Step
{
    enum Kind
    {
        read,
        band,
        peakWidth,
        selection
    } kind;
    double first = 0.0, second = 0.0; // low and high, the factor, or file number and blend position
    uint64_t published = 0;
};

// Told of every step as it is taken; empty (the default) for none.
void listenToSteps (std::function<void (const Step&)> listener);
} // namespace velmora::session
