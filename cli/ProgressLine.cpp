/*
 * Keeps one progress line up to date on a terminal, with the time left worked out from the time
 * already spent. show drops calls that come too early or too close together, so callers can report
 * after each small step; clear does nothing unless a line is showing, so a caller's own clear and
 * the destructor's don't clash.
 */
#include "ProgressLine.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace velmora::cli
{
namespace
{
constexpr auto quietStart = std::chrono::seconds (1);
constexpr auto betweenShowings = std::chrono::milliseconds (250);
} // namespace

ProgressLine::ProgressLine (bool wanted, std::FILE* where)
    : terminal (where), enabled (wanted && isatty (fileno (where)) == 1)
{
}

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::show (double done)
{
    if (! enabled)
        return;

    const auto now = Clock::now();

    if (now - started < quietStart || now - lastShown < betweenShowings)
        return;

    lastShown = now;
    done = std::clamp (done, 0.0, 1.0);
    const double elapsed = std::chrono::duration<double> (now - started).count();
    // The rest is taken to go at the pace so far: 10 s for 0.25 gives 10 * 0.75 / 0.25 = 30 s. At
    // 0 there is no pace.
    const auto left = done > 0.0 ? ", " + timeLeft (elapsed * (1.0 - done) / done) : std::string();

    // Back to the line's start, and the rest of the old line erased.
    std::fprintf (terminal, "\rvelmora render: %d%% done%s\033[K", (int) std::floor (done * 100.0),
                  left.c_str());
    std::fflush (terminal);
    visible = true;
}

void ProgressLine::clear()
{
    if (! visible)
        return;

    std::fputs ("\r\033[K", terminal);
    std::fflush (terminal);
    visible = false;
}

std::string ProgressLine::timeLeft (double seconds)
{
    // Rounded up before the split into units, so 59.2 s reads "1 min 00 s".
    const auto whole = (long long) std::ceil (std::max (seconds, 0.0));
    char text[64];

    if (whole >= 3600)
        std::snprintf (text, sizeof text, "about %lld h %02lld min left", whole / 3600, whole % 3600 / 60);
    else if (whole >= 60)
        std::snprintf (text, sizeof text, "about %lld min %02lld s left", whole / 60, whole % 60);
    else
        std::snprintf (text, sizeof text, "about %lld s left", whole);

    return text;
}
} // namespace velmora::cli
