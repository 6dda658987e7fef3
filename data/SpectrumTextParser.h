#pragma once

#include "JuceNumberParsing.h"

#include <cstddef>
#include <fftw3.h>

// A data file's text, turned into bins. Each of the first binCount lines names a bin and a value;
// every line taken draws one random phase, and a bin in range becomes value at that phase.
//
// The bytes are taken as JUCE's File::loadFileAsString has always presented them: a UTF-8 byte
// order mark is skipped, a UTF-16 one (either order) makes the rest UTF-16 code units, and the text
// ends at its first NUL character (byte, or code unit in UTF-16). Only ASCII carries meaning: any
// other character is part of a field and never a digit, sign or separator. Text after the last LF
// is read as one more line.
//
// A value that is not a finite number (nan, inf, or a decimal too large for a double) stores
// nothing, exactly like an index outside the spectrum: its line still draws its phase and counts
// towards the lines taken, so the other lines' phases stay where they are.
namespace velmora
{
// What the lines of one file came to, for telling the user about a file that gave nothing.
struct LineTally
{
    int linesTaken = 0;
    int binsStored = 0;         // lines whose bin took their value
    int nonFiniteValues = 0;    // lines skipped because their value is not a finite number
    int firstNonFiniteLine = 0; // 1-based; 0 when there was none
};

// The whole text at once; never reads past length.
void parseSpectrumText (const char* text, std::size_t length, fftw_complex* spectrum);

// The same reading, fed in pieces of any size, in constant memory: a file's length never decides
// how much the parser keeps.
class SpectrumStreamParser
{
public:
    explicit SpectrumStreamParser (fftw_complex* spectrum) noexcept : spectrum (spectrum) {}

    // False once no further byte can change anything: the text ended at a NUL, or every line that
    // may be taken was taken.
    bool feed (const char* bytes, std::size_t count) noexcept;

    // The end of the file: takes a last line that has no LF.
    void finish() noexcept;

    int linesTaken() const noexcept { return counts.linesTaken; }
    const LineTally& tally() const noexcept { return counts; }

private:
    enum class Encoding
    {
        undecided,
        utf8,
        utf16BigEndian,
        utf16LittleEndian
    };

    enum class FieldStage
    {
        beforeIndex,
        inIndex,
        beforeValue,
        inValue,
        ignoringRest
    };

    void decideEncoding() noexcept;
    void takeByte (unsigned char byte) noexcept;
    void takeCharacter (char c) noexcept;
    void endLine() noexcept;

    fftw_complex* spectrum;
    Encoding encoding = Encoding::undecided;
    unsigned char prefix[3] = {};
    int prefixLength = 0;
    unsigned char pendingUnitByte = 0;
    bool hasPendingUnitByte = false;
    bool ended = false;

    FieldStage stage = FieldStage::beforeIndex;
    bool lineOpen = false;
    LineTally counts;
    IntFieldScanner index;
    DoubleFieldScanner value;
};
} // namespace velmora
