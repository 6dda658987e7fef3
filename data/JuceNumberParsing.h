#pragma once

#include <cstddef>

// The bin index and the value of a data line are read exactly as JUCE's String::getIntValue and
// String::getDoubleValue read a string on Linux, because data sets written for the program have
// always been read that way, quirks included. The scanners take one character at a time so that a
// field of any length is read in constant memory, as if it ended in a NUL right after its last
// character.
namespace velmora
{
// glibc's atoi, which is what getIntValue calls: leading isspace characters of the C locale, one
// optional sign, decimal digits; strtol's clamping to the range of long, then truncation to int.
class IntFieldScanner
{
public:
    void reset() noexcept { *this = IntFieldScanner(); }
    void add (char c) noexcept;
    int result() const noexcept;

private:
    enum class Stage
    {
        leadingSpace,
        digits,
        stopped
    };

    Stage stage = Stage::leadingSpace;
    bool negative = false;
    unsigned long magnitude = 0; // held at the clamping limit once it is reached
};

// JUCE's CharacterFunctions::readDoubleValue as built on Linux: at most 18 significant digits go
// into a small buffer, further integer digits only raise the exponent, and the buffer is handed to
// strtod_l in the C locale.
class DoubleFieldScanner
{
public:
    void reset() noexcept { *this = DoubleFieldScanner(); }
    void add (char c) noexcept;
    double result() const noexcept;

private:
    enum class Stage
    {
        leadingSpace,
        afterSign,
        nan1,
        nan2,
        inf1,
        inf2,
        mantissa,
        exponentSign,
        exponentDigits,
        complete, // the rest of the field cannot change the number
        settled   // the number is fixedValue, whatever follows
    };

    static constexpr int maxSignificantDigits = 18;
    static constexpr int bufferSize = maxSignificantDigits + 7 + 1;

    void addToMantissa (char c) noexcept;
    void settle (double v) noexcept;
    double convert() const noexcept;

    Stage stage = Stage::leadingSpace;
    bool negative = false;
    bool decimalPointFound = false;
    bool leadingZeros = false;
    bool sawExponent = false;
    bool exponentNegative = false;
    int numSigFigs = 0;
    int extraExponent = 0;
    unsigned exponentDigits = 0; // wraps like JUCE's int does on absurdly long exponents
    int written = 0;
    char buffer[bufferSize] = {};
    double fixedValue = 0.0;
};

// A whole field, taken as if it were its own NUL-terminated string; embedded NULs end it.
int parseIntField (const char* field, std::size_t length) noexcept;
double parseDoubleField (const char* field, std::size_t length) noexcept;
} // namespace velmora
