#pragma once

#include "SpectrumTextParser.h"

#include <cstddef>
#include <fftw3.h>
#include <string>

// Reads one data file into a spectrum (see SpectrumTextParser.h for what the text means).
//
// Unlike reading the file whole, the reader streams it in small chunks and stops as soon as
// nothing more can be taken, so neither the memory used nor the time spent depends on the file's
// size: it stops after the last line that may be taken, at the first NUL, or after
// maxScannedBytes, beyond which a file is treated as if it ended there. Only regular files are
// read; a FIFO, a device, a socket or a folder is left alone without waiting on it.
namespace velmora
{
enum class ReadResult
{
    read,      // the text was read; its lines are in the spectrum
    missing,   // nothing by that name (or a path through something that is no folder)
    notAFile,  // a folder, FIFO, device or socket
    unreadable // opening or reading failed; lines completed before a failing read were kept
};

// 64 MiB: three orders of magnitude above a real data file (2999 short lines, ~60 KiB), and read
// in well under a second, so a huge or endless line cannot stall a load.
constexpr std::size_t maxScannedBytes = std::size_t (64) << 20;

// A missing, non-regular or unopenable file leaves the spectrum as it was and draws no phase.
// When tally is given it receives what the file's lines came to (all zero unless read).
ReadResult readSpectrumFile (const std::string& path, fftw_complex* spectrum, LineTally* tally = nullptr);

// A short lower-case phrase for a message on standard error, e.g. "missing".
const char* describe (ReadResult result) noexcept;
} // namespace velmora
