/*
 * Keeps a cursor on one magnitude curve and turns its place into words. A read takes the curve,
 * clamps the band, finds the peaks in it and then settles where the cursor belongs. The moves and
 * the spoken text work only from what the last read stored, so a read has to come first whenever
 * the sound changes. The free functions at the end word a height and the whole window state
 * without touching a cursor.
 */
#include "DataCursor.h"

#include "engine/EngineConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmora::explore
{
namespace
{
std::string fixed (double value, int decimals)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    return text;
}

// A number with at most `decimals` places, without trailing zeros: 1.5, 2, 0.25.
std::string trimmed (double value, int decimals)
{
    // With three places, 1.5 goes from "1.500" to "1.5", and 2 from "2.000" through "2." to "2".
    auto s = fixed (value, decimals);

    // Without a point the zeros are part of the number: 10 at no decimals must not become 1.
    if (s.find ('.') != std::string::npos)
    {
        s.erase (s.find_last_not_of ('0') + 1);

        if (s.back() == '.')
            s.pop_back();
    }

    // A tiny negative value such as -0.0001 rounds to "-0.000" and is stripped to "-0"; the sign
    // would be spoken.
    return s == "-0" ? "0" : s;
}
} // namespace

const DataPeak* highestOf (const std::vector<DataPeak>& peaks)
{
    const auto highest =
        std::max_element (peaks.begin(), peaks.end(),
                          [] (const DataPeak& a, const DataPeak& b) { return a.height < b.height; });
    // Points into the caller's vector, so it holds only as long as that vector is left unchanged.
    return highest != peaks.end() ? &*highest : nullptr;
}

void DataCursor::read (const DataInForce& data)
{
    read (blendedMagnitudes (data.configuration, data.position), data.low, data.high);
}

void DataCursor::read (std::vector<double> curve, int low, int high)
{
    // Both are taken before `found` is replaced: peakHere() compares the cursor with the old
    // peaks, and afterwards that answer is lost.
    const auto previous = peakHere();
    const int was = cursor;

    magnitudes = std::move (curve);
    bandLow = std::clamp (low, 0, binCount - 1);
    // The lower end is settled first and bounds the upper one, so the band is never inverted: 50
    // to 10 becomes 50 to 50. The later clamps of the cursor need that order.
    bandHigh = std::clamp (high, bandLow, binCount - 1);
    found = peaksOfCurve (magnitudes.data(), bandLow, bandHigh);

    if (! everRead)
    {
        cursor = found.empty() ? bandLow : found.front().bin;
        everRead = true;
    }
    else if (previous.has_value() && ! found.empty())
    {
        // The peak the cursor was on may have moved: the nearest one now is taken to be it.
        cursor = std::min_element (found.begin(), found.end(),
                                   [was] (const DataPeak& a, const DataPeak& b)
                                   { return std::abs (a.bin - was) < std::abs (b.bin - was); })
                     ->bin;
    }
    else
    {
        // Also reached when the cursor was on a peak but none are left; it then stays by its bin,
        // and a later read no longer follows that peak.
        cursor = std::clamp (was, bandLow, bandHigh);
    }
}

std::optional<size_t> DataCursor::peakHere() const
{
    for (size_t p = 0; p < found.size(); ++p)
        if (found[p].bin == cursor)
            return p;

    return std::nullopt;
}

std::optional<DataPeak> DataCursor::peakAround() const
{
    if (found.empty())
        return std::nullopt;

    // Both troughs count as inside, so on a bin that two peaks share the earlier in the list wins.
    for (const auto& peak : found)
        if (cursor >= peak.troughBefore && cursor <= peak.troughAfter)
            return peak;

    return *std::min_element (found.begin(), found.end(),
                              [this] (const DataPeak& a, const DataPeak& b)
                              { return std::abs (a.bin - cursor) < std::abs (b.bin - cursor); });
}

void DataCursor::step (int bins)
{
    cursor = std::clamp (cursor + bins, bandLow, bandHigh);
}

void DataCursor::toLow()
{
    cursor = bandLow;
}

void DataCursor::toHigh()
{
    cursor = bandHigh;
}

bool DataCursor::toNextPeak()
{
    // The first match is the nearest only because the peaks are listed by rising bin;
    // toPreviousPeak() walks the same list backwards.
    for (const auto& peak : found)
        if (peak.bin > cursor)
        {
            cursor = peak.bin;
            return true;
        }

    return false;
}

bool DataCursor::toPreviousPeak()
{
    for (auto peak = found.rbegin(); peak != found.rend(); ++peak)
        if (peak->bin < cursor)
        {
            cursor = peak->bin;
            return true;
        }

    return false;
}

std::string sayHeight (double height)
{
    // Only a full 1 gets these words; 0.996 is still spoken as "1.00 of the highest".
    if (height >= 1.0)
        return "the highest";

    return fixed (height, 2) + " of the highest";
}

std::string DataCursor::sayHere() const
{
    const auto hertz = std::to_string (cursor) + " Hz";

    if (found.empty())
        return hertz + ", no peaks between " + std::to_string (bandLow) + " and " +
               std::to_string (bandHigh) + " Hz";

    if (const auto p = peakHere())
        return "peak " + std::to_string (*p + 1) + " of " + std::to_string (found.size()) + ", " + hertz +
               ", " + sayHeight (found[*p].height);

    // Heights between the peaks are told against the same highest peak.
    const double top = magnitudes[(size_t) highestOf (found)->bin];
    // A curve that is zero at its highest peak gives 0 here instead of a division by zero.
    const double height = top > 0.0 ? magnitudes[(size_t) cursor] / top : 0.0;
    return hertz + ", " + fixed (height, 2) + " of the highest peak";
}

std::string describeState (const WindowState& state)
{
    std::string said = state.folder.empty() ? std::string ("No data set loaded") : state.folder;
    // The blend counts from 0 but is spoken from 1, so a slider at 0.5 is read out as 1.5.
    said += ": omega vacuum file number " + std::to_string (state.configuration) + ", omega baryon config " +
            trimmed (state.blend + 1.0, 3) + ". ";

    if (state.peaks == 0)
        said += "No peaks sound. ";
    else
        said += std::to_string (state.peaks) + (state.peaks == 1 ? " peak sounds" : " peaks sound") +
                (state.highestPeak ? ", the highest at " + std::to_string (*state.highestPeak) + " Hz" : "") +
                ". ";

    said += "bpf " + std::to_string (state.low) + " to " + std::to_string (state.high) + " Hz, peak bw " +
            fixed (state.peakWidth, 2) + ", master " + fixed (state.master, 2) + ". ";
    said += state.playing ? "Playing." : "Stopped.";
    return said;
}
} // namespace velmora::explore
