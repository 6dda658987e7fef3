/*
 * Turns the text of a score into checked, time-ordered moves, and carries out single moves on the
 * controls. Name lookup, range checks and error messages all read one table of move kinds.
 * parseScore takes a move line through parseNumber, moveKindFromName, valueCountOf and checkMove,
 * and the first line that fails ends the parse with an error and no moves. applyMove checks
 * nothing itself, so a move should have passed checkMove before it gets there. frameOfMove decides
 * at which buffer a timed move takes effect.
 */
#include "Moves.h"

#include "Words.h"
#include "engine/EngineConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace velmora::score
{
namespace
{
// Both ends of the range are allowed values; whole asks for a value without a fraction.
struct KindInfo
{
    MoveKind kind;
    const char* name;
    session::ControlRange range;
    bool whole;
};

// Each MoveKind needs a row, since infoOf dereferences what it finds without testing for the end.
// The two loads have an empty range, which is not used because checkMove returns before looking at
// it.
constexpr KindInfo kinds[] = {
    { MoveKind::gain, "gain", session::masterRange, false },
    { MoveKind::blend, "blend", session::blendRange, false },
    { MoveKind::fileNumber, "file-number", session::fileNumberRange, true },
    { MoveKind::band, "band", session::bandRange, true },
    { MoveKind::bandLow, "band-low", session::bandRange, true },
    { MoveKind::bandHigh, "band-high", session::bandRange, true },
    { MoveKind::peakWidth, "peak-width", session::peakWidthRange, false },
    { MoveKind::load, "load", {}, false },
    { MoveKind::loadBegins, "load-begins", {}, false },
};

bool takesNoValue (MoveKind kind)
{
    return kind == MoveKind::load || kind == MoveKind::loadBegins;
}

const KindInfo& infoOf (MoveKind kind)
{
    return *std::find_if (std::begin (kinds), std::end (kinds),
                          [kind] (const auto& k) { return k.kind == kind; });
}

std::string describeRange (const KindInfo& info)
{
    std::ostringstream text;
    text << (info.whole ? "a whole number" : "a number") << " from " << info.range.start << " to "
         << info.range.end;
    return text.str();
}

// A NaN fails the range comparisons, so it fits no control.
bool fits (const KindInfo& info, double value)
{
    return value >= info.range.start && value <= info.range.end &&
           (! info.whole || value == std::floor (value));
}
} // namespace

int64_t frameOfMove (double seconds)
{
    // The allowance keeps a time written as a buffer's start (k * 1024 / 5996, rounded to a
    // decimal) at that buffer.
    const double buffers = std::ceil (seconds * sampleRate / framesPerBuffer - 1e-9);
    // Both bounds are applied while the number is still a double, because casting one too large
    // for int64_t is undefined. At 1024 frames a buffer and a rate of 5996, 1.0 seconds is 5.86
    // buffers, rounded up to 6, which gives frame 6144.
    const double lastBuffer = std::ceil (longestRenderSeconds * sampleRate / framesPerBuffer);
    return (int64_t) std::clamp (buffers, 0.0, lastBuffer) * framesPerBuffer;
}

std::string nameOf (MoveKind kind)
{
    return infoOf (kind).name;
}

int valueCountOf (MoveKind kind)
{
    return takesNoValue (kind) ? 0 : kind == MoveKind::band ? 2 : 1;
}

std::optional<MoveKind> moveKindFromName (const std::string& name)
{
    // An alias for reading only: nameOf gives "gain" for this kind, so that is the name written
    // back.
    if (name == "master")
        return MoveKind::gain;

    for (const auto& k : kinds)
        if (name == k.name)
            return k.kind;

    return std::nullopt;
}

std::string checkMove (const Move& move)
{
    if (takesNoValue (move.kind))
        return {};

    const auto& info = infoOf (move.kind);
    const bool ok = fits (info, move.value) && (move.kind != MoveKind::band || fits (info, move.upperValue));

    if (! ok)
        return "must be " + describeRange (info);

    // Two equal values pass: the thumbs may stand on the same bin.
    if (move.kind == MoveKind::band && move.value > move.upperValue)
        return "the lower value must not be above the upper one";

    return {};
}

void applyMove (session::Controls& controls, const Move& move)
{
    using session::Control;

    switch (move.kind)
    {
    case MoveKind::gain:
        controls.move (Control::master, move.value);
        break;
    case MoveKind::blend:
        controls.move (Control::blend, move.value);
        break;
    case MoveKind::fileNumber:
        controls.move (Control::fileNumber, move.value);
        break;
    case MoveKind::bandLow:
        controls.move (Control::bandLow, move.value);
        break;
    case MoveKind::bandHigh:
        controls.move (Control::bandHigh, move.value);
        break;
    case MoveKind::peakWidth:
        controls.move (Control::peakWidth, move.value);
        break;
    case MoveKind::load:
        controls.reload();
        break;
    case MoveKind::loadBegins:
        controls.loadBegins();
        break;
    case MoveKind::band:
        // Neither step puts the lower thumb above the upper one, given values in order. From
        // 100..200 to 300..400, 300 is above 200, so the upper goes to 400 and then the lower to
        // 300. From 100..200 to 50..80, the lower goes to 50 first and then the upper to 80.
        if (move.value > controls.value (Control::bandHigh))
        {
            controls.move (Control::bandHigh, move.upperValue);
            controls.move (Control::bandLow, move.value);
        }
        else
        {
            controls.move (Control::bandLow, move.value);
            controls.move (Control::bandHigh, move.upperValue);
        }
        break;
    }
}

Score parseScore (const std::string& text)
{
    Score score;
    // These bytes are not blanks, so left in place they would become part of the first word and
    // spoil its match.
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    std::istringstream lines (text.compare (0, byteOrderMark.size(), byteOrderMark) == 0
                                  ? text.substr (byteOrderMark.size())
                                  : text);
    std::string line;
    int number = 0;

    // Drops what was read so far, so that a caller never gets half a score: a failed result holds
    // the error alone.
    const auto fail = [&] (const std::string& what)
    {
        score.moves.clear();
        score.start.reset();
        score.end.reset();
        score.error = "line " + std::to_string (number) + ": " + what;
        return score;
    };

    while (std::getline (lines, line))
    {
        ++number;

        // Tested before the comment is cut off, so a NUL inside a comment fails too.
        if (line.find ('\0') != std::string::npos)
            return fail ("it holds a NUL byte, which no text has");

        if (const auto hash = line.find ('#'); hash != std::string::npos)
            line.erase (hash);

        std::istringstream fields (line);
        std::vector<std::string> words;

        // Splitting on white space also drops the carriage return of a CRLF line ending.
        for (std::string word; fields >> word;)
            words.push_back (word);

        if (words.empty())
            continue;

        if (words[0] == "start")
        {
            // The start lines all fill one ScoreStart, which lets a repeated one be noticed. They
            // may stand anywhere among the moves.
            if (! score.start)
                score.start.emplace();

            if (const auto problem = readStartLine (words, *score.start); ! problem.empty())
                return fail (problem);

            continue;
        }

        if (words.size() >= 2 && words[1] == "end")
        {
            if (words.size() > 2)
                return fail ("end takes no value");

            const auto seconds = parseNumber (words[0]);

            if (! seconds || *seconds < 0.0 || *seconds > longestRenderSeconds)
                return fail ("the end " + quotedWord (words[0]) + " is not a time from 0 to " +
                             std::to_string ((int) longestRenderSeconds) + " seconds");

            if (score.end)
                return fail ("a second end");

            score.end = *seconds;
            continue;
        }

        // Two words are enough only for a load. "5 gain" therefore gets this general message,
        // while "5 load 1" goes on to the value count below and is told that load takes no value.
        if (words.size() < 3 && ! (words.size() == 2 && moveKindFromName (words[1]) &&
                                   takesNoValue (*moveKindFromName (words[1]))))
            return fail ("expected \"<seconds> <control> <value>\"");

        const auto seconds = parseNumber (words[0]);

        if (! seconds || *seconds < 0.0)
            return fail ("the time " + quotedWord (words[0]) + " is not a number of seconds from 0 on");

        if (*seconds > longestRenderSeconds)
            return fail ("the time " + quotedWord (words[0]) + " is past the longest render, " +
                         std::to_string ((int) longestRenderSeconds) + " seconds");

        const auto kind = moveKindFromName (words[1]);

        if (! kind)
            return fail ("unknown control " + quotedWord (words[1]) +
                         " (gain, blend, file-number, band, band-low, band-high, peak-width)");

        const auto valueCount = (size_t) valueCountOf (*kind);

        // The time and the name are the first two words, so "5 band 100" has three words where
        // four are needed.
        if (words.size() != 2 + valueCount)
            return fail (words[1] + (valueCount == 0   ? " takes no value"
                                     : valueCount == 2 ? " takes two values"
                                                       : " takes one value"));

        Move move { *kind, 0.0 };

        // The first value becomes value; the second, which only a band has, becomes upperValue.
        for (size_t v = 0; v < valueCount; ++v)
        {
            const auto value = parseNumber (words[2 + v]);

            if (! value)
                return fail (quotedWord (words[2 + v]) + " is not a number");

            (v == 0 ? move.value : move.upperValue) = *value;
        }

        if (const auto problem = checkMove (move); ! problem.empty())
            return fail (words[1] + " " + problem);

        score.moves.push_back ({ *seconds, move, number });
    }

    // renderPlay goes through the moves once with a single iterator, so an early move behind a
    // late one would be held back until the late one was due. The sort is stable because the order
    // of moves made at one time can change where the controls end.
    std::stable_sort (score.moves.begin(), score.moves.end(),
                      [] (const TimedMove& a, const TimedMove& b) { return a.seconds < b.seconds; });
    return score;
}
} // namespace velmora::score
