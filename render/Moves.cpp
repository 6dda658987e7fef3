#include "Moves.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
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

constexpr KindInfo kinds[] = {
    { MoveKind::gain, "gain", session::masterRange, false },
    { MoveKind::blend, "blend", session::blendRange, false },
    { MoveKind::fileNumber, "file-number", session::fileNumberRange, true },
    { MoveKind::band, "band", session::bandRange, true },
    { MoveKind::bandLow, "band-low", session::bandRange, true },
    { MoveKind::bandHigh, "band-high", session::bandRange, true },
    { MoveKind::peakWidth, "peak-width", session::peakWidthRange, false },
};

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
    if (name == "master")
        return MoveKind::gain;

    for (const auto& k : kinds)
        if (name == k.name)
            return k.kind;

    return std::nullopt;
}

std::optional<double> parseNumber (const std::string& text)
{
    if (text.empty() || std::isspace ((unsigned char) text.front()))
        return std::nullopt;

    char* end = nullptr;
    errno = 0;
    const double value = std::strtod (text.c_str(), &end);

    if (end != text.c_str() + text.size() || errno == ERANGE || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::string checkMove (const Move& move)
{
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
    case MoveKind::band:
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
    std::istringstream lines (text);
    std::string line;
    int number = 0;

    const auto fail = [&] (const std::string& what)
    {
        score.moves.clear();
        score.error = "line " + std::to_string (number) + ": " + what;
        return score;
    };

    while (std::getline (lines, line))
    {
        ++number;

        if (const auto hash = line.find ('#'); hash != std::string::npos)
            line.erase (hash);

        std::istringstream fields (line);
        std::vector<std::string> words;

        for (std::string word; fields >> word;)
            words.push_back (word);

        if (words.empty())
            continue;

        if (words.size() < 3)
            return fail ("expected \"<seconds> <control> <value>\"");

        const auto seconds = parseNumber (words[0]);

        if (! seconds || *seconds < 0.0)
            return fail ("the time \"" + words[0] + "\" is not a number of seconds from 0 on");

        const auto kind = moveKindFromName (words[1]);

        if (! kind)
            return fail ("unknown control \"" + words[1] +
                         "\" (gain, blend, file-number, band, band-low, band-high, peak-width)");

        const size_t valueCount = *kind == MoveKind::band ? 2 : 1;

        if (words.size() != 2 + valueCount)
            return fail (words[1] + (valueCount == 2 ? " takes two values" : " takes one value"));

        Move move { *kind, 0.0 };

        for (size_t v = 0; v < valueCount; ++v)
        {
            const auto value = parseNumber (words[2 + v]);

            if (! value)
                return fail ("\"" + words[2 + v] + "\" is not a number");

            (v == 0 ? move.value : move.upperValue) = *value;
        }

        if (const auto problem = checkMove (move); ! problem.empty())
            return fail (words[1] + " " + problem);

        score.moves.push_back ({ *seconds, move, number });
    }

    std::stable_sort (score.moves.begin(), score.moves.end(),
                      [] (const TimedMove& a, const TimedMove& b) { return a.seconds < b.seconds; });
    return score;
}
} // namespace velmora::render
