/*
 * Reads a text score into timed control moves and carries out single moves on a session's
 * controls. One table ties each kind to its name, range and need for whole numbers; name lookup
 * and checking both read it. parseScore splits lines into words, builds moves with
 * moveKindFromName and parseNumber, has checkMove judge them and sorts them by time. applyMove
 * does no checking itself, so a move should pass checkMove first.
 */
#include "Moves.h"

#include "Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace velmora::render
{
namespace
{
struct KindInfo
{
    MoveKind kind;
    const char* name;
    session::ControlRange range;
    bool whole;
};

// A new kind needs a row here, because infoOf dereferences its search result without testing for
// the end. The two load kinds leave their range at its default: checkMove returns before it would
// read it.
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

bool fits (const KindInfo& info, double value)
{
    return value >= info.range.start && value <= info.range.end &&
           (! info.whole || value == std::floor (value));
}
} // namespace

std::optional<MoveKind> moveKindFromName (const std::string& name)
{
    // A second name for gain, kept out of the table so that each kind has one row there.
    if (name == "master")
        return MoveKind::gain;

    for (const auto& k : kinds)
        if (name == k.name)
            return k.kind;

    return std::nullopt;
}

std::optional<double> parseNumber (const std::string& text)
{
    // strtod skips leading white space by itself, so it has to be refused before the call.
    if (text.empty() || std::isspace ((unsigned char) text.front()))
        return std::nullopt;

    // Only a value too large for a double is not one; strtod's range error for a value too small
    // comes with the nearest double, which is the number meant.
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);

    // The whole text must be used up, so "3x" fails, as does text with a NUL inside, where strtod
    // stops early. The finite test refuses "inf" and "nan", which strtod accepts, and the infinity
    // it returns for "1e999".
    if (end != text.c_str() + text.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

// Makes a word fit to show in an error message: at most 32 bytes of it, with control bytes and
// byte order marks spelled out and an ellipsis where it was cut. If a two-byte character fills
// bytes 31 and 32, counted from 0, the cut moves back from 32 to 31.
std::string quotedWord (const std::string& word)
{
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    size_t shown = std::min<size_t> (word.size(), 32);

    // Not half a character: back to the start of the one the cut falls in.
    while (shown > 0 && shown < word.size() && ((unsigned char) word[shown] & 0xC0) == 0x80)
        --shown;

    std::string text = "\"";

    for (size_t n = 0; n < shown; ++n)
    {
        // Unsigned, since with a signed char the bytes from 0x80 up would be negative and pass for
        // control bytes below 0x20.
        const auto c = (unsigned char) word[n];

        if (word.compare (n, byteOrderMark.size(), byteOrderMark) == 0)
        {
            text += "\\uFEFF";
            // The loop's own increment steps over the third byte of the mark.
            n += byteOrderMark.size() - 1;
        }
        else if (c < 0x20 || c == 0x7f)
        {
            char escape[8];
            std::snprintf (escape, sizeof escape, "\\x%02X", (unsigned) c);
            text += escape;
        }
        else
        {
            text += (char) c;
        }
    }

    return text + (shown < word.size() ? "...\"" : "\"");
}

// The message leaves out the control's name; parseScore puts it in front, giving "peak-width must
// be a number from ...". A band has both values checked against the range before their order, and
// equal values are allowed.
std::string checkMove (const Move& move)
{
    if (takesNoValue (move.kind))
        return {};

    const auto& info = infoOf (move.kind);
    const bool ok = fits (info, move.value) && (move.kind != MoveKind::band || fits (info, move.upperValue));

    if (! ok)
        return "must be " + describeRange (info);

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
        // The order of the two calls keeps the lower edge from passing the upper one in between.
        // From 2 to 5, a move to 7 to 9 raises the upper edge first, as 7 is above 5. From 7 to 9,
        // a move to 2 to 4 lowers the lower edge first. This relies on checkMove having refused a
        // reversed pair.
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
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    // A byte order mark is dropped only at the very start; left in, it would become part of the
    // first word.
    std::istringstream lines (text.compare (0, byteOrderMark.size(), byteOrderMark) == 0
                                  ? text.substr (byteOrderMark.size())
                                  : text);
    std::string line;
    int number = 0;

    // Drops what was read so far, so a failed score carries an error and no moves, start or end.
    // The line number is captured by reference and names the line being read, counting blank and
    // comment lines too.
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

        // Tested before comments are cut off, so a NUL inside a comment fails as well.
        if (line.find ('\0') != std::string::npos)
            return fail ("it holds a NUL byte, which no text has");

        if (const auto hash = line.find ('#'); hash != std::string::npos)
            line.erase (hash);

        std::istringstream fields (line);
        std::vector<std::string> words;

        for (std::string word; fields >> word;)
            words.push_back (word);

        if (words.empty())
            continue;

        if (words[0] == "start")
        {
            // Made once and then passed on again, so several start lines fill the same object.
            if (! score.start)
                score.start.emplace();

            if (const auto problem = readStartLine (words, *score.start); ! problem.empty())
                return fail (problem);

            continue;
        }

        // Handled before the word count below, which would refuse the two words of "12 end".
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

        // Two words are enough only for a kind without a value: "5 load" passes, while "5 gain"
        // gets the general message about the form. "5 load 1" also passes here and is refused by
        // the exact count further down.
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

        // Time and name come on top of these, so "2 band 3 5" must have exactly four words.
        const size_t valueCount = takesNoValue (*kind) ? 0 : *kind == MoveKind::band ? 2 : 1;

        if (words.size() != 2 + valueCount)
            return fail (words[1] + (valueCount == 0   ? " takes no value"
                                     : valueCount == 2 ? " takes two values"
                                                       : " takes one value"));

        Move move { *kind, 0.0 };

        for (size_t v = 0; v < valueCount; ++v)
        {
            const auto value = parseNumber (words[2 + v]);

            if (! value)
                return fail (quotedWord (words[2 + v]) + " is not a number");

            (v == 0 ? move.value : move.upperValue) = *value;
        }

        if (const auto problem = checkMove (move); ! problem.empty())
            return fail (words[1] + " " + problem);

        // The line number is stored with the move because sorting loses the order of the file.
        score.moves.push_back ({ *seconds, move, number });
    }

    // Lines may stand in any order of time. The sort is stable, so moves at the same second keep
    // their order in the file, which matters when two of them set the same control.
    std::stable_sort (score.moves.begin(), score.moves.end(),
                      [] (const TimedMove& a, const TimedMove& b) { return a.seconds < b.seconds; });
    return score;
}
} // namespace velmora::render
