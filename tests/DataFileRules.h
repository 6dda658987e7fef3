#pragma once

#include "data/DataFileReader.h"
#include "engine/EngineConstants.h"
#include "engine/RandomPhase.h"

#include <fftw3.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The reading rules of a data file, written out as a small model of their own for the reader's
// tests and its fuzz target: its own decoding and its own line and field cutting, with JUCE's
// String::getIntValue and getDoubleValue for the numbers of the fields it cut. Independent of the
// reader's single walk through the text.
namespace velmora::datarules
{
// A character that is neither digit, sign, point, letter of nan or inf, space nor separator: what
// every non-ASCII character is to the fields and to the number functions.
inline constexpr char otherCharacter = '#';

// The characters of the text: a UTF-16 byte order mark (either order) makes the rest UTF-16 code
// units, a UTF-8 one is skipped, the first NUL ends the text.
inline std::string charactersOf (const uint8_t* data, size_t size)
{
    std::string text;
    auto add = [&text] (unsigned c) { text += c < 0x80 ? (char) c : otherCharacter; };

    if (size >= 2 && ((data[0] == 0xfe && data[1] == 0xff) || (data[0] == 0xff && data[1] == 0xfe)))
    {
        const bool bigEndian = data[0] == 0xfe;

        for (size_t i = 2; i + 1 < size; i += 2)
        {
            const unsigned unit = bigEndian ? (data[i] << 8u | data[i + 1]) : (data[i + 1] << 8u | data[i]);

            if (unit == 0)
                break;

            add (unit);
        }

        return text;
    }

    const size_t start = size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf ? 3 : 0;

    for (size_t i = start; i < size && data[i] != 0; ++i)
        add (data[i]);

    return text;
}

struct Line
{
    int index;
    double value;
};

// The lines taken: each runs to its LF (text after the last LF is one more line), at most
// binCount of them; fields are runs of anything but space, tab and LF, and only two are read.
inline std::vector<Line> linesOf (const std::string& text)
{
    std::vector<Line> lines;
    size_t at = 0;

    while (at < text.size() && (int) lines.size() < binCount)
    {
        const size_t lf = text.find ('\n', at);
        const std::string line = text.substr (at, lf == std::string::npos ? std::string::npos : lf - at);
        at = lf == std::string::npos ? text.size() : lf + 1;

        std::string fields[2];
        size_t f = 0, p = 0;

        while (f < 2)
        {
            p = line.find_first_not_of (" \t", p);

            if (p == std::string::npos)
                break;

            const size_t end = std::min (line.find_first_of (" \t", p), line.size());
            fields[f++] = line.substr (p, end - p);
            p = end;
        }

        lines.push_back ({ juce::String (fields[0].c_str()).getIntValue(),
                           juce::String (fields[1].c_str()).getDoubleValue() });
    }

    return lines;
}

inline LineTally storeReference (const std::vector<Line>& lines, fftw_complex* bins)
{
    LineTally tally;

    for (const auto& line : lines)
    {
        const double phase = randomPhase();
        ++tally.linesTaken;

        if (line.index < 0 || line.index >= binCount)
            continue;

        if (! std::isfinite (line.value))
        {
            if (tally.nonFiniteValues++ == 0)
                tally.firstNonFiniteLine = tally.linesTaken;

            continue;
        }

        bins[line.index][0] = line.value * std::cos (phase);
        bins[line.index][1] = line.value * std::sin (phase);
        ++tally.binsStored;
    }

    return tally;
}

// The whole model: what a file of these bytes stores, from the generator as it stands.
inline LineTally readByTheRules (const std::string& bytes, fftw_complex* bins)
{
    return storeReference (
        linesOf (charactersOf (reinterpret_cast<const uint8_t*> (bytes.data()), bytes.size())), bins);
}
} // namespace velmora::datarules
