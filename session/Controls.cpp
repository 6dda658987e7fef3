#include "Controls.h"

#include "Session.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace velmora::session
{
double snapToRange (const ControlRange& range, double value)
{
    const auto [start, end, interval] = range;

    if (interval > 0.0)
        value = start + interval * std::floor ((value - start) / interval + 0.5);

    return (value <= start || end <= start) ? start : (value >= end ? end : value);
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

        if (set (control, value, false) &&
            std::find (pending.begin(), pending.end(), slider) == pending.end())
            pending.push_back (slider);
    };

    setLater (Control::master, 0.5);
    setLater (Control::bandLow, 40.0);
    setLater (Control::bandHigh, 3000.0);
    set (Control::peakWidth, 1.0, false); // without a notification
    rebuildLoops();
    setLater (Control::blend, 0.0);
    setLater (Control::fileNumber, 1.0);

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
    switch (control)
    {
    case Control::master:
        master = value;
        break;
    case Control::blend:
        blend = value;
        break;
    case Control::fileNumber:
        fileNumber = value;
        break;
    case Control::bandLow:
        bandLow = value;
        break;
    case Control::bandHigh:
        bandHigh = value;
        break;
    case Control::peakWidth:
        peakWidth = value;
        break;
    }
}

bool Controls::move (Control control, double value)
{
    if (! set (control, value, true))
        return false;

    notify (control);
    return true;
}

double Controls::value (Control control) const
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
        return peakWidth;
    }

    return 0.0;
}

bool Controls::set (Control control, double value, bool nudge)
{
    double* slot = nullptr;

    switch (control)
    {
    case Control::master:
        value = snapToRange (masterRange, value);
        slot = &master;
        break;
    case Control::blend:
        value = snapToRange (blendRange, value);
        slot = &blend;
        break;
    case Control::fileNumber:
        value = snapToRange (fileNumberRange, value);
        slot = &fileNumber;
        break;
    case Control::peakWidth:
        value = snapToRange (peakWidthRange, value);
        slot = &peakWidth;
        break;
    case Control::bandLow:
        value = snapToRange (bandRange, value);
        slot = &bandLow;
        break;
    case Control::bandHigh:
        value = snapToRange (bandRange, value);
        slot = &bandHigh;
        break;
    }

    // A thumb dragged past the other pushes it along; set by code, it stops at the other.
    bool otherChanged = false;

    if (control == Control::bandLow && value > bandHigh)
    {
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

    return std::exchange (*slot, value) != value || otherChanged;
}

void Controls::beginMoves()
{
    holdingMoves = true;
}

void Controls::endMoves()
{
    holdingMoves = false;
    makeHeldRebuilds();

    if (heldBlend)
        moveSelection (fileNumber, blend);

    heldBlend = false;
}

void Controls::makeHeldRebuilds()
{
    if (heldRebuilds > 0)
    {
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
            moveMaster (master);
            return;
        case Control::bandLow:
        case Control::bandHigh:
            setBand (bandLow, bandHigh);
            ++heldRebuilds;
            break;
        case Control::peakWidth:
            setPeakWidth (peakWidth);
            ++heldRebuilds;
            break;
        case Control::blend:
        case Control::fileNumber:
            break;
        }

        heldBlend = true;
        return;
    }

    switch (control)
    {
    case Control::master:
        moveMaster (master);
        break;
    case Control::bandLow:
    case Control::bandHigh:
        moveBand (bandLow, bandHigh, fileNumber, blend);
        break;
    case Control::peakWidth:
        movePeakWidth (peakWidth, fileNumber, blend);
        break;
    case Control::blend:
    case Control::fileNumber:
        moveSelection (fileNumber, blend);
        break;
    }
}
} // namespace velmora::session
