#include "SpectrumTextParser.h"

#include "engine/EngineConstants.h"
#include "engine/RandomPhase.h"

#include <cmath>
#include <cstring>
#include <string>

namespace velmora
{
namespace
{
bool isSeparator (char c) noexcept
{
    return c == ' ' || c == '\t';
}

bool hasUtf16ByteOrderMark (const unsigned char* b, std::size_t length) noexcept
{
    return length >= 2 && ((b[0] == 0xfe && b[1] == 0xff) || (b[0] == 0xff && b[1] == 0xfe));
}

bool hasUtf8ByteOrderMark (const unsigned char* b, std::size_t length) noexcept
{
    return length >= 3 && b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf;
}

// A UTF-16 code unit as the line reader sees it: ASCII stays, anything else becomes a byte that is
// neither digit, sign nor separator, and 0 ends the text.
char characterOfUnit (unsigned unit) noexcept
{
    return unit < 0x80 ? (char)unit : (char)0x80;
}

enum class Stored
{
    yes,
    indexOutOfRange,
    notFinite
};

// One NaN or infinity in a bin would make its file's whole loop NaN or silent, so such a value
// is refused like a bin that does not exist.
Stored store (fftw_complex* spectrum, int index, double phase, double value) noexcept
{
    if (index < 0 || index >= binCount)
        return Stored::indexOutOfRange;

    if (! std::isfinite (value))
        return Stored::notFinite;

    spectrum[index][0] = value * std::cos (phase);
    spectrum[index][1] = value * std::sin (phase);
    return Stored::yes;
}

void parseLines (const char* text, std::size_t length, fftw_complex* spectrum)
{
    std::size_t position = 0;

    for (int line = 0; line < binCount && position < length; ++line)
    {
        const double phase = randomPhase();

        const auto* lf = static_cast<const char*> (std::memchr (text + position, '\n', length - position));
        const std::size_t end = lf != nullptr ? (std::size_t) (lf - text) : length;

        std::size_t p = position;
        while (p < end && isSeparator (text[p]))
            ++p;

        const std::size_t indexStart = p;
        while (p < end && ! isSeparator (text[p]))
            ++p;

        const std::size_t indexEnd = p;
        while (p < end && isSeparator (text[p]))
            ++p;

        const std::size_t valueStart = p;
        while (p < end && ! isSeparator (text[p]))
            ++p;

        store (spectrum, parseIntField (text + indexStart, indexEnd - indexStart), phase,
               parseDoubleField (text + valueStart, p - valueStart));

        position = lf != nullptr ? end + 1 : length;
    }
}
} // namespace

void parseSpectrumText (const char* text, std::size_t length, fftw_complex* spectrum)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    if (hasUtf16ByteOrderMark (bytes, length))
    {
        const bool bigEndian = bytes[0] == 0xfe;
        std::string units;

        for (std::size_t i = 2; i + 1 < length; i += 2)
        {
            const unsigned unit =
                bigEndian ? (bytes[i] << 8u | bytes[i + 1]) : (bytes[i + 1] << 8u | bytes[i]);

            if (unit == 0)
                break;

            units.push_back (characterOfUnit (unit));
        }

        parseLines (units.data(), units.size(), spectrum);
        return;
    }

    if (hasUtf8ByteOrderMark (bytes, length))
    {
        text += 3;
        length -= 3;
    }

    if (const auto* nul = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (std::size_t) (nul - text);

    parseLines (text, length, spectrum);
}

bool SpectrumStreamParser::feed (const char* bytes, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count && ! ended; ++i)
    {
        const auto byte = (unsigned char)bytes[i];

        if (encoding != Encoding::undecided)
        {
            takeByte (byte);
            continue;
        }

        // The byte order mark needs the first three bytes before anything can be read.
        prefix[prefixLength++] = byte;

        if (prefixLength == 3)
            decideEncoding();
    }

    return ! ended;
}

void SpectrumStreamParser::finish() noexcept
{
    if (encoding == Encoding::undecided)
        decideEncoding();

    // A NUL ends the text too, so the line that it cut short is taken like a last line without LF.
    if (lineOpen && counts.linesTaken < binCount)
        endLine();

    ended = true;
}

void SpectrumStreamParser::decideEncoding() noexcept
{
    int start = 0;

    if (hasUtf16ByteOrderMark (prefix, (std::size_t)prefixLength))
    {
        encoding = prefix[0] == 0xfe ? Encoding::utf16BigEndian : Encoding::utf16LittleEndian;
        start = 2;
    }
    else
    {
        encoding = Encoding::utf8;
        start = hasUtf8ByteOrderMark (prefix, (std::size_t)prefixLength) ? 3 : 0;
    }

    for (int i = start; i < prefixLength && ! ended; ++i)
        takeByte (prefix[i]);
}

void SpectrumStreamParser::takeByte (unsigned char byte) noexcept
{
    if (encoding == Encoding::utf8)
    {
        if (byte == 0)
            ended = true;
        else
            takeCharacter ((char)byte);

        return;
    }

    if (! hasPendingUnitByte)
    {
        pendingUnitByte = byte;
        hasPendingUnitByte = true;
        return;
    }

    hasPendingUnitByte = false;
    const unsigned unit = encoding == Encoding::utf16BigEndian ? (pendingUnitByte << 8u | byte)
                                                               : (byte << 8u | pendingUnitByte);
    if (unit == 0)
        ended = true;
    else
        takeCharacter (characterOfUnit (unit));
}

void SpectrumStreamParser::takeCharacter (char c) noexcept
{
    lineOpen = true;

    if (c == '\n')
    {
        endLine();
        return;
    }

    const bool separator = isSeparator (c);

    switch (stage)
    {
    case FieldStage::beforeIndex:
        if (separator)
            return;

        stage = FieldStage::inIndex;
        [[fallthrough]];

    case FieldStage::inIndex:
        if (separator)
            stage = FieldStage::beforeValue;
        else
            index.add (c);
        return;

    case FieldStage::beforeValue:
        if (separator)
            return;

        stage = FieldStage::inValue;
        [[fallthrough]];

    case FieldStage::inValue:
        if (separator)
            stage = FieldStage::ignoringRest;
        else
            value.add (c);
        return;

    case FieldStage::ignoringRest:
        return;
    }
}

void SpectrumStreamParser::endLine() noexcept
{
    // The phase belongs to the line whatever it holds, so it is drawn even when nothing is stored.
    // Nothing else draws while a file is read, so drawing at the line's end gives the same phase
    // as drawing at its start.
    const double phase = randomPhase();
    const Stored stored = store (spectrum, index.result(), phase, value.result());

    index.reset();
    value.reset();
    stage = FieldStage::beforeIndex;
    lineOpen = false;
    ++counts.linesTaken;

    if (stored == Stored::yes)
        ++counts.binsStored;
    else if (stored == Stored::notFinite && counts.nonFiniteValues++ == 0)
        counts.firstNonFiniteLine = counts.linesTaken;

    if (counts.linesTaken == binCount)
        ended = true;
}
} // namespace velmora
