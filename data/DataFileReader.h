#pragma once

#include <cstddef>
#include <fftw3.h>
#include <string>

// Reads one data file into a spectrum. The file means what JUCE makes of it: its bytes become text as
// File::loadFileAsString decodes them (a UTF-8 byte order mark skipped, a UTF-16 one in either order decoded,
// the text ending at its first NUL), and each line's two fields are read with String::getIntValue and
// String::getDoubleValue. Each of the first binCount lines draws one random phase, whatever it holds, and a
// line whose index names a bin and whose value is a finite number stores the value at that phase. Text after
// the last LF is one more line.
//
// A value that is not a finite number (nan, inf, or a decimal too large for a double) stores
// nothing, exactly like an index outside the spectrum: its line still draws its phase and counts
// towards the lines taken, so the other lines' phases stay where they are.
//
// Only regular files are read; a FIFO, a device, a socket or a folder is left alone without
// waiting on it. At most maxScannedBytes are read, and a longer file is taken as if it ended there.
namespace velmora
{
enum class ReadResult
{
    read,      // the text was read; its lines are in the spectrum
    missing,   // nothing by that name (or a path through something that is no folder)
    notAFile,  // a folder, FIFO, device or socket
    unreadable // opening or reading failed; nothing was stored
};

// What the lines of one file came to, for telling the user about a file that gave nothing.
struct LineTally
{
    int linesTaken = 0;
    int binsStored = 0;         // lines whose bin took their value
    int nonFiniteValues = 0;    // lines skipped because their value is not a finite number
    int firstNonFiniteLine = 0; // 1-based; 0 when there was none
};

// 64 MiB: three orders of magnitude above a real data file (2999 short lines, ~60 KiB), so that
// a huge or endless file ends somewhere. The whole of it is decoded, like the text JUCE loads: a
// file that long takes about a second, and the worst one (no NUL, not UTF-8, a single line)
// about four seconds and half a gigabyte, where a real file takes a millisecond.
constexpr std::size_t maxScannedBytes = std::size_t (64) << 20;

// A file that is not read leaves the spectrum as it was and draws no phase. When tally is given it
// receives what the file's lines came to (all zero unless read).
ReadResult readSpectrumFile (const std::string& path, fftw_complex* spectrum, LineTally* tally = nullptr);

// A short lower-case phrase for a message on standard error, e.g. "missing".
const char* describe (ReadResult result) noexcept;
} // namespace velmora
