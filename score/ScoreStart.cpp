/*
 * Reads the "start" lines of a score into a ScoreStart, writes one back as such lines, and brings
 * the engine and the controls to the state it describes. parseScore hands readStartLine one split
 * line at a time with the same ScoreStart, whose list of given names catches repeats. startLines
 * writes the names and value order that StartReader expects, so a change to one needs the same
 * change in the other. applyStart then replays the state in a fixed order: read, build, blend,
 * controls, and the random state last.
 */
#include "ScoreStart.h"

#include "Moves.h"
#include "Words.h"
#include "engine/EngineConstants.h"
#include "session/Session.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmora::score
{
namespace
{
using session::Control;

// Both bounds are included and a NaN fails. Passing this with bounds inside int32_t is what makes
// the casts further down exact.
bool isWhole (double value, double lowest, double highest)
{
    return value >= lowest && value <= highest && value == std::floor (value);
}

// Works on a single line and only borrows the words and the start, so both must outlive it. The
// first word is taken to be "start" without a test.
struct StartReader
{
    const std::vector<std::string>& words;
    ScoreStart& start;

    std::string what() const { return "start " + words[1]; }

    // The values after "start <what>", as numbers; empty with `problem` set where they are not.
    std::vector<double> numbers (size_t from, size_t count, std::string& problem) const
    {
        // The indexes are not checked here: read() must have compared the word count first. The
        // loop stops at the first word that is no number, so the message names that one.
        std::vector<double> values;

        for (size_t n = from; n < from + count && problem.empty(); ++n)
        {
            if (const auto value = parseNumber (words[n]))
                values.push_back (*value);
            else
                problem = quotedWord (words[n]) + " is not a number";
        }

        return values;
    }

    std::string read()
    {
        // The lines of the engine's state; a control's line takes its move's name and values.
        static const std::vector<std::pair<std::string, size_t>> stateLines = {
            { "position", 1 }, { "read", 1 }, { "built", 4 }, { "playing", 3 }, { "random", 1 },
        };

        // This has to come first, as what() and the lookups below use words[1].
        if (words.size() < 2)
            return "expected \"start <what> <values>\"";

        const auto stateLine = std::find_if (stateLines.begin(), stateLines.end(),
                                             [this] (const auto& v) { return v.first == words[1]; });
        const auto control = moveKindFromName (words[1]);
        // band-low, band-high and the loads are move names too, but no start lines: the band is
        // given as a pair, and a load is told by "read" and "built".
        const bool isControl = control && (*control == MoveKind::gain || *control == MoveKind::blend ||
                                           *control == MoveKind::fileNumber || *control == MoveKind::band ||
                                           *control == MoveKind::peakWidth);

        if (stateLine == stateLines.end() && ! isControl)
            return "unknown start line " + quotedWord (words[1]) +
                   " (position, gain, blend, file-number, band, peak-width, read, built, playing, random)";

        // Taking the name from nameOf turns "master" into "gain", so that giving both counts as a
        // repeat.
        const auto name = isControl ? nameOf (*control) : words[1];
        const auto valueCount = isControl ? (size_t) valueCountOf (*control) : stateLine->second;

        if (std::find (start.given.begin(), start.given.end(), name) != start.given.end())
            return "\"start " + name + "\" is given twice";

        if (words.size() != 2 + valueCount)
            return what() + (valueCount == 1 ? " takes one value"
                                             : " takes " + std::to_string (valueCount) + " values");

        start.given.push_back (name);
        // Counts the leading values that are numbers. "built" has four values, of which words 2 to
        // 4 are numbers and word 5 is a random state; "read" and "random" have a state alone.
        const size_t numberCount = name == "read" || name == "random" ? 0 : name == "built" ? 3 : valueCount;
        std::string problem;
        const auto values = numbers (2, numberCount, problem);

        if (! problem.empty())
            return what() + ": " + problem;

        if (name == "position")
        {
            // The position is an index into the loop, so loopLength itself is already out of
            // range.
            if (! isWhole (values[0], 0, loopLength - 1))
                return "start position must be a whole number from 0 to " + std::to_string (loopLength - 1);

            start.position = (int32_t) values[0];
            return {};
        }

        if (name == "band")
        {
            // Before the first load both thumbs stand at 0, below the range.
            if (! isWhole (values[0], 0, session::bandRange.end) ||
                ! isWhole (values[1], 0, session::bandRange.end) || values[0] > values[1])
                return "start band takes two whole numbers from 0 to 2999, the lower first";

            start.controls.bandLow = values[0];
            start.controls.bandHigh = values[1];
            return {};
        }

        if (name == "read" || name == "random")
        {
            const auto state = randomStateOf (words[2]);

            if (! state)
                return what() + " takes a random state: 256 hexadecimal digits";

            (name == "read" ? start.read : start.random) = *state;
            return {};
        }

        if (name == "built")
        {
            // Parsed ahead of the range tests so that one condition and one message cover all four
            // values.
            const auto state = randomStateOf (words[5]);

            // The engine's band starts at 40..3000, one above the last bin.
            if (! isWhole (values[0], 0, binCount + 1) || ! isWhole (values[1], 0, binCount + 1) ||
                values[0] > values[1] || ! checkMove ({ MoveKind::peakWidth, values[2] }).empty() || ! state)
                return "start built takes the band (two whole numbers from 0 to 3000, the lower first), the "
                       "peak width and a random state";

            start.built = ScoreStart::Built { (int32_t) values[0], (int32_t) values[1], values[2], *state };
            return {};
        }

        if (name == "playing")
        {
            // Blend and gain share the limits of their moves through checkMove. The file number is
            // only held to its range and may have a fraction here, unlike in "start file-number".
            if (! checkMove ({ MoveKind::blend, values[1] }).empty() ||
                ! checkMove ({ MoveKind::gain, values[2] }).empty() ||
                ! (values[0] >= session::fileNumberRange.start && values[0] <= session::fileNumberRange.end))
                return "start playing takes a file number from 1 to 5, a blend position from 0 to 2 and a "
                       "gain "
                       "from 0 to 1";

            start.playing = ScoreStart::Playing { values[0], values[1], values[2] };
            return {};
        }

        // The state lines and the band have returned by now, so control is set and is one of the
        // four kinds with a single value.
        const auto kind = *control;

        if (const auto wrong = checkMove ({ kind, values[0] }); ! wrong.empty())
            return what() + " " + wrong;

        (kind == MoveKind::gain         ? start.controls.master
         : kind == MoveKind::blend      ? start.controls.blend
         : kind == MoveKind::fileNumber ? start.controls.fileNumber
                                        : start.controls.peakWidth) = values[0];
        return {};
    }
};
} // namespace

std::string readStartLine (const std::vector<std::string>& words, ScoreStart& start)
{
    return StartReader { words, start }.read();
}

std::string hexOf (const RandomState& state)
{
    std::string text;
    // Eight digits and the terminating NUL. The zero padding matters, as randomStateOf cuts the
    // text every eight characters: 10 has to be written as 0000000a.
    char word[9];

    for (const auto w : state.words)
    {
        std::snprintf (word, sizeof word, "%08x", (unsigned) w);
        text += word;
    }

    return text;
}

std::optional<RandomState> randomStateOf (const std::string& hex)
{
    // 32 words of 8 digits make 256. Testing each character keeps out the signs, blanks and "0x"
    // that strtoul would accept, and the cast to unsigned char is needed because isxdigit is
    // undefined for negative values.
    if (hex.size() != 64 * 4 ||
        ! std::all_of (hex.begin(), hex.end(), [] (char c) { return std::isxdigit ((unsigned char) c); }))
        return std::nullopt;

    RandomState state;

    for (size_t w = 0; w < 32; ++w)
        state.words[w] = (uint32_t) std::strtoul (hex.substr (w * 8, 8).c_str(), nullptr, 16);

    // Well-formed digits are not enough: a state that isValid turns down is reported like bad
    // text.
    if (! state.isValid())
        return std::nullopt;

    return state;
}

std::string startLines (const ScoreStart& start)
{
    const auto& c = start.controls;
    std::string text = "start position " + std::to_string (start.position) + "\n";

    // The first element spells out std::pair so that the type of the list can be deduced; the
    // others convert to it.
    for (const auto& [kind, value] : { std::pair { MoveKind::gain, c.master },
                                       { MoveKind::blend, c.blend },
                                       { MoveKind::fileNumber, c.fileNumber },
                                       { MoveKind::peakWidth, c.peakWidth } })
        text += "start " + nameOf (kind) + " " + exactNumber (value) + "\n";

    text += "start band " + exactNumber (c.bandLow) + " " + exactNumber (c.bandHigh) + "\n";

    // A part that is not set gets no line, and applyStart then skips its step when the score is
    // read back.
    if (start.read)
        text += "start read " + hexOf (*start.read) + "\n";

    if (const auto& b = start.built)
        text += "start built " + std::to_string (b->low) + " " + std::to_string (b->high) + " " +
                exactNumber (b->peakWidth) + " " + hexOf (b->random) + "\n";

    if (const auto& p = start.playing)
        text += "start playing " + exactNumber (p->fileNumber) + " " + exactNumber (p->blend) + " " +
                exactNumber ((float) p->gain) + "\n";

    if (start.random)
        text += "start random " + hexOf (*start.random) + "\n";

    return text;
}

// Returns what readAndAnalyse gave, or fileCount when the start has no "read" line. The position
// is not used here and is left to the caller.
int applyStart (session::Controls& controls, const ScoreStart& start, const std::string& folder)
{
    controls.useFolder (folder);
    int read = fileCount;

    if (start.read)
    {
        // The state is restored just before the read, so that anything random in it starts from
        // the state recorded for it.
        restoreRandomState (*start.read);
        read = session::readAndAnalyse (folder);
    }

    if (const auto& b = start.built)
    {
        // Band and peak width must be set before rebuildLoops for the loops to be built with them.
        // The build has its own random state, which replaces whatever the read left behind.
        session::setBand (b->low, b->high);
        session::setPeakWidth (b->peakWidth);
        restoreRandomState (b->random);
        session::rebuildLoops();
    }

    if (const auto& p = start.playing)
    {
        // Comes after the rebuild so that the selection is made on the loops just built.
        session::moveSelection (p->fileNumber, p->blend);
        session::moveMaster (p->gain);
    }

    // The controls have values of their own, which may differ from those the engine built or
    // blended with: a built band may end at 3000, a thumb only at 2999. With both thumbs at 0,
    // placing the upper one first keeps the lower from standing above it.
    for (const auto control : { Control::bandHigh, Control::bandLow, Control::master, Control::blend,
                                Control::fileNumber, Control::peakWidth })
        controls.place (control, start.controls[control]);

    // Has to stay last, since the steps above restore earlier states and would overwrite this one.
    if (start.random)
        restoreRandomState (*start.random);

    return read;
}
} // namespace velmora::score
