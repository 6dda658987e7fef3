#pragma once

#include "ScoreStart.h"
#include "session/Controls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The score language: control moves as a render takes them, from its command-line options and from
// a score, a plain-text file of timed moves. Each move is one a person could make on the window's
// controls, and acts as that move would (session/Controls.h).
namespace velmora::score
{
// The longest a render may last: 99 hours, what every format takes at every rate (a FLAC file
// counts its frames in 36 bits, 99.4 hours at 192 kHz). No score time may pass it.
constexpr double longestRenderSeconds = 99 * 3600.0;

enum class MoveKind
{
    gain,
    blend,
    fileNumber,
    band, // both thumbs
    bandLow,
    bandHigh,
    peakWidth,
    load,       // the load again, of the render's folder (session::Controls::reload)
    loadBegins, // a load's first blend, heard before its resets (session::Controls::loadBegins)
};

struct Move
{
    MoveKind kind;
    double value;
    double upperValue = 0.0; // the band's upper thumb
};

struct TimedMove
{
    double seconds;
    Move move;
    int line; // in the score, for messages
};

// The names a score uses: gain (or master), blend, file-number, band (two values), band-low,
// band-high, peak-width, load and load-begins (no value). The one table of them is Moves.cpp's.
std::optional<MoveKind> moveKindFromName (const std::string& name);
std::string nameOf (MoveKind kind);

// How many values the move takes: two for the band, none for the loads, else one.
int valueCountOf (MoveKind kind);

// The first frame of the first output buffer that starts at or after the time: when a move made at
// that time is first heard, as the audio callback takes the loop and the gain once per buffer. A
// time past the longest render counts as the first buffer after it.
int64_t frameOfMove (double seconds);

// Whether the value (or the band's two values) may be given for the move: within the control's
// range, and whole for the file number and the band. An empty result means yes; otherwise what is
// wrong, e.g. "must be a whole number from 1 to 5".
std::string checkMove (const Move& move);

// Makes the move on the controls. A band move moves each thumb that changes once: the upper one
// first when the band moves up past it, otherwise the lower one first, so that the band ends at
// the two values given.
void applyMove (session::Controls& controls, const Move& move);

struct Score
{
    std::vector<TimedMove> moves;    // in time order; moves at the same time keep the file's order
    std::optional<ScoreStart> start; // its "start" lines, where it has any
    std::optional<double> end;       // its "<seconds> end" line: the render stops at that buffer
    std::string error;               // "line N: what is wrong", or empty
};

// Reads a score: one move a line, "<seconds> <control> <value> [<upper value>]", fields separated
// by blanks; "#" starts a comment; blank lines are skipped; a UTF-8 byte order mark at the start is
// passed over. A time past the longest render, and a NUL byte anywhere, are errors of their line.
// "<seconds> load", "<seconds> load-begins" and "<seconds> end" take no value; "start ..." lines
// (ScoreStart.h) say where a recording began.
Score parseScore (const std::string& text);
} // namespace velmora::score
