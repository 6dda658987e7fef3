#include "JuceNumberParsing.h"

#include <climits>
#include <limits>
#include <locale.h>
#include <stdlib.h>

namespace velmora
{
namespace
{
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// isspace in the C locale, which the program never leaves; bytes of non-ASCII characters are not
// space there, and JUCE's iswspace test agrees for every non-ASCII code point in that locale.
bool isCSpace (char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

locale_t cLocale() noexcept
{
    static const locale_t locale = newlocale (LC_ALL_MASK, "C", nullptr);
    return locale;
}

// JUCE writes three exponent characters; for an exponent above 999 the first one is no digit (or,
// after char wrap-around, a wrong one) and strtod stops there. Kept, since that is what JUCE reads.
int writeExponentCharacters (int exponent, char* destination) noexcept
{
    const int hundreds = exponent / 100;
    destination[0] = (char)('0' + (char)hundreds);
    exponent -= hundreds * 100;
    destination[1] = (char)('0' + (char)(exponent / 10));
    destination[2] = (char)('0' + (char)(exponent % 10));
    return 3;
}
} // namespace

void IntFieldScanner::add (char c) noexcept
{
    if (stage == Stage::stopped)
        return;

    if (stage == Stage::leadingSpace)
    {
        if (isCSpace (c))
            return;

        stage = Stage::digits;

        if (c == '-' || c == '+')
        {
            negative = c == '-';
            return;
        }
    }

    if (! isDigit (c))
    {
        stage = Stage::stopped;
        return;
    }

    // strtol clamps at LONG_MAX, or at -LONG_MIN for a negative number.
    const unsigned long limit = (unsigned long)LONG_MAX + (negative ? 1ul : 0ul);
    const auto digit = (unsigned long)(c - '0');

    if (magnitude > (limit - digit) / 10)
        magnitude = limit;
    else
        magnitude = magnitude * 10 + digit;
}

int IntFieldScanner::result() const noexcept
{
    const long value = negative ? (long)(0ul - magnitude) : (long)magnitude;
    return (int)value; // atoi keeps the low 32 bits of strtol's long
}

void DoubleFieldScanner::settle (double v) noexcept
{
    fixedValue = v;
    stage = Stage::settled;
}

void DoubleFieldScanner::add (char c) noexcept
{
    switch (stage)
    {
    case Stage::leadingSpace:
        if (isCSpace (c))
            return;

        if (c == '-')
        {
            negative = true;
            buffer[written++] = '-';
            stage = Stage::afterSign;
            return;
        }

        if (c == '+')
        {
            stage = Stage::afterSign;
            return;
        }

        [[fallthrough]];

    case Stage::afterSign:
        if (c == 'n' || c == 'N')
            stage = Stage::nan1;
        else if (c == 'i' || c == 'I')
            stage = Stage::inf1;
        else
        {
            stage = Stage::mantissa;
            addToMantissa (c);
        }
        return;

    // Only three letters are looked at, so "Infinity" and "nano" read as infinity and NaN.
    // NaN never takes the sign.
    case Stage::nan1:
        if (c == 'a' || c == 'A')
            stage = Stage::nan2;
        else
            settle (0.0);
        return;

    case Stage::nan2:
        settle ((c == 'n' || c == 'N') ? std::numeric_limits<double>::quiet_NaN() : 0.0);
        return;

    case Stage::inf1:
        if (c == 'n' || c == 'N')
            stage = Stage::inf2;
        else
            settle (0.0);
        return;

    case Stage::inf2:
        if (c == 'f' || c == 'F')
            settle (negative ? -std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::infinity());
        else
            settle (0.0);
        return;

    case Stage::mantissa:
        addToMantissa (c);
        return;

    case Stage::exponentSign:
        stage = Stage::exponentDigits;

        if (c == '-' || c == '+')
        {
            exponentNegative = c == '-';
            return;
        }

        [[fallthrough]];

    case Stage::exponentDigits:
        if (isDigit (c))
            exponentDigits = exponentDigits * 10u + (unsigned)(c - '0');
        else
            stage = Stage::complete;
        return;

    case Stage::complete:
    case Stage::settled:
        return;
    }
}

void DoubleFieldScanner::addToMantissa (char c) noexcept
{
    if (isDigit (c))
    {
        if (numSigFigs >= maxSignificantDigits)
        {
            // Digits past the 18th are dropped, not rounded; before the point they scale instead.
            if (! decimalPointFound)
                ++extraExponent;

            return;
        }

        // Only zeros before the point are skipped as leading; after it they count as significant.
        if (! decimalPointFound && numSigFigs == 0 && c == '0')
        {
            leadingZeros = true;
            return;
        }

        buffer[written++] = c;
        ++numSigFigs;
        return;
    }

    if (c == '.' && ! decimalPointFound)
    {
        buffer[written++] = '.';
        decimalPointFound = true;
        return;
    }

    if (! leadingZeros && numSigFigs == 0)
    {
        settle (0.0);
        return;
    }

    if (c == 'e' || c == 'E')
    {
        sawExponent = true;
        stage = Stage::exponentSign;
        return;
    }

    stage = Stage::complete;
}

double DoubleFieldScanner::result() const noexcept
{
    switch (stage)
    {
    case Stage::leadingSpace:
    case Stage::afterSign:
    case Stage::nan1:
    case Stage::nan2:
    case Stage::inf1:
    case Stage::inf2:
        return 0.0;

    case Stage::settled:
        return fixedValue;

    case Stage::mantissa:
        if (! leadingZeros && numSigFigs == 0)
            return 0.0;
        break;

    case Stage::exponentSign:
    case Stage::exponentDigits:
    case Stage::complete:
        break;
    }

    return convert();
}

double DoubleFieldScanner::convert() const noexcept
{
    char text[bufferSize] = {};
    int length = written;

    for (int i = 0; i < written; ++i)
        text[i] = buffer[i];

    if (sawExponent)
    {
        text[length++] = 'e';

        // JUCE sums these in int; the unsigned sum wraps the same way without undefined behaviour.
        const unsigned parsed = exponentNegative ? 0u - exponentDigits : exponentDigits;
        int exponent = (int)((unsigned)extraExponent + parsed);

        if (exponent < std::numeric_limits<double>::min_exponent10 - 1)
            return negative ? -0.0 : 0.0;

        if (exponent < 0)
        {
            text[length++] = '-';
            exponent = -exponent;
        }
        else if (exponent > std::numeric_limits<double>::max_exponent10 + 1)
        {
            return negative ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
        }

        length += writeExponentCharacters (exponent, text + length);
    }
    else if (extraExponent > 0)
    {
        text[length++] = 'e';
        length += writeExponentCharacters (extraExponent, text + length);
    }

    return strtod_l (text, nullptr, cLocale());
}

int parseIntField (const char* field, std::size_t length) noexcept
{
    IntFieldScanner scanner;

    for (std::size_t i = 0; i < length && field[i] != 0; ++i)
        scanner.add (field[i]);

    return scanner.result();
}

double parseDoubleField (const char* field, std::size_t length) noexcept
{
    DoubleFieldScanner scanner;

    for (std::size_t i = 0; i < length && field[i] != 0; ++i)
        scanner.add (field[i]);

    return scanner.result();
}
} // namespace velmora
