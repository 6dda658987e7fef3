/*
 * Keeps the six control values under a slider's rules and turns real changes into calls on the
 * session. A move goes through set(), which snaps and stores it, then notify(), which acts on the
 * engine at once. Between beginMoves() and endMoves(), notify() only sets parameters and notes the
 * rebuilds and blend owed, which endMoves() settles. load() stores its resets through the same
 * set() but delivers their notifications last.
 */
#include "Controls.h"

#include "Session.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace velmora::session
{
double snapToRange (const ControlRange& range, double value)
{
    // Rounds to the nearest step counted from the range's start, then clamps: for the band, 3000
    // becomes 2999 and 0 becomes 40.
    return juce::NormalisableRange<double> (range.start, range.end, range.interval).snapToLegalValue (value);
}

double& ControlValues::operator[] (Control control)
{
    switch (control)
    {
    case Control::master:
        return master;
    case Control::blend:
        return blend;
    case Control::fileNumber:
        return fileNumber;
    case Control::bandLow:
        return bandLow;
    case Control::bandHigh:
        return bandHigh;
    case Control::peakWidth:
        break;
    }

    return peakWidth;
}

double ControlValues::operator[] (Control control) const
{
    return const_cast<ControlValues&> (*this)[control];
}

ControlValues afterLoad (const ControlValues& before)
{
    auto after = before;
    after.master = snapToRange (masterRange, valuesAfterLoad.master);
    // The lower thumb is held against the old upper one, the upper against the new lower one, in
    // the order load() sets them. From 0 and 0 this gives min(40, 0) = 0 and max(2999, 0) = 2999;
    // a load after that gives 40 and 2999.
    after.bandLow = std::min (snapToRange (bandRange, valuesAfterLoad.bandLow), after.bandHigh);
    after.bandHigh = std::max (snapToRange (bandRange, valuesAfterLoad.bandHigh), after.bandLow);
    after.peakWidth = snapToRange (peakWidthRange, valuesAfterLoad.peakWidth);
    after.blend = snapToRange (blendRange, valuesAfterLoad.blend);
    after.fileNumber = snapToRange (fileNumberRange, valuesAfterLoad.fileNumber);
    return after;
}

int Controls::load (const std::string& folderToRead)
{
    folder = folderToRead;

    // Held moves came before the load: their rebuild is made before it reads, and its own blend,
    // not theirs, is heard unless a reset's notification blends again.
    makeHeldRebuilds();
    heldBlend = false;

    const int read = readAndAnalyse (folder);

    // The loader's resets ask for asynchronous notifications; each slider's is delivered once,
    // after the loader returns, in the order they were first asked for.
    std::vector<Control> pending;
    const auto setLater = [&] (Control control, double value)
    {
        // Both thumbs notify as the one band slider.
        const auto slider = control == Control::bandHigh ? Control::bandLow : control;

        // set() stands first so that the value is stored even where its slider is already waiting.
        if (set (control, value, false) &&
            std::find (pending.begin(), pending.end(), slider) == pending.end())
            pending.push_back (slider);
    };

    setLater (Control::master, valuesAfterLoad.master);
    setLater (Control::bandLow, valuesAfterLoad.bandLow);
    setLater (Control::bandHigh, valuesAfterLoad.bandHigh);
    set (Control::peakWidth, valuesAfterLoad.peakWidth, false); // without a notification
    rebuildLoops();
    setLater (Control::blend, valuesAfterLoad.blend);
    setLater (Control::fileNumber, valuesAfterLoad.fileNumber);

    // All values are stored by now, so a band notification blends with the reset file number and
    // blend. From the window's starting values, only master and the band are waiting.
    for (auto control : pending)
        notify (control);

    return read;
}

int Controls::reload()
{
    return folder.empty() ? 0 : load (folder);
}

void Controls::loadBegins()
{
    makeHeldRebuilds();
    heldBlend = false;
    moveSelection (1.0, 0.0);
}

void Controls::place (Control control, double value)
{
    // Taken as it is: a slider's own value, which may lie below the band's range before a load.
    current[control] = value;
}

bool Controls::move (Control control, double value)
{
    // An unchanged value must stop here: a rebuild draws from the random sequence, so a needless
    // one would shift the phases of later rebuilds.
    if (! set (control, value, true))
        return false;

    notify (control);
    return true;
}

bool Controls::set (Control control, double value, bool nudge)
{
    // Indexed by the enum's value, so the entries must keep the order of Control.
    static constexpr ControlRange ranges[] = { masterRange, blendRange, fileNumberRange,
                                               bandRange,   bandRange,  peakWidthRange };
    value = snapToRange (ranges[(int) control], value);
    auto& bandLow = current.bandLow;
    auto& bandHigh = current.bandHigh;

    // A thumb dragged past the other pushes it along; set by code, it stops at the other.
    bool otherChanged = false;

    if (control == Control::bandLow && value > bandHigh)
    {
        // With the band at 100 and 200, a lower thumb set to 300 gives 300 and 300 by hand, but
        // 200 and 200 by code.
        if (nudge)
            otherChanged = std::exchange (bandHigh, value) != value;
        else
            value = bandHigh;
    }
    else if (control == Control::bandHigh && value < bandLow)
    {
        if (nudge)
            otherChanged = std::exchange (bandLow, value) != value;
        else
            value = bandLow;
    }

    return std::exchange (current[control], value) != value || otherChanged;
}

void Controls::beginMoves()
{
    holdingMoves = true;
}

void Controls::endMoves()
{
    holdingMoves = false;
    makeHeldRebuilds();

    // Blended after the rebuild, since it mixes the loops just made, and only once, with the
    // values the last move left.
    if (heldBlend)
        moveSelection (current.fileNumber, current.blend);

    heldBlend = false;
}

void Controls::makeHeldRebuilds()
{
    if (heldRebuilds > 0)
    {
        // Three held rebuilds pass over two and make the third, with the band and peak width the
        // latest moves set.
        passOverRebuilds (heldRebuilds - 1);
        rebuildLoops();
    }

    heldRebuilds = 0;
}

void Controls::notify (Control control)
{
    if (holdingMoves)
    {
        switch (control)
        {
        case Control::master:
            moveMaster (current.master);
            return;
        case Control::bandLow:
        case Control::bandHigh:
            setBand (current.bandLow, current.bandHigh);
            ++heldRebuilds;
            break;
        case Control::peakWidth:
            setPeakWidth (current.peakWidth);
            ++heldRebuilds;
            break;
        case Control::blend:
        case Control::fileNumber:
            break;
        }

        // Master has returned by here, as a gain needs no blend; a band or peak-width move made in
        // full ends in one too.
        heldBlend = true;
        return;
    }

    switch (control)
    {
    case Control::master:
        moveMaster (current.master);
        break;
    case Control::bandLow:
    case Control::bandHigh:
        moveBand (current.bandLow, current.bandHigh, current.fileNumber, current.blend);
        break;
    case Control::peakWidth:
        movePeakWidth (current.peakWidth, current.fileNumber, current.blend);
        break;
    case Control::blend:
    case Control::fileNumber:
        moveSelection (current.fileNumber, current.blend);
        break;
    }
}
} // namespace velmora::session
