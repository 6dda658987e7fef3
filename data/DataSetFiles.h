#pragma once

#include "DataFileReader.h"
#include "engine/EngineConstants.h"

#include <fftw3.h>
#include <string>

namespace velmora
{
// Configuration n (1..5) at setting s (0 min, 1 med, 2 max) is entry 3 * (n - 1) + s. Each begins
// with a slash so that it follows the folder's path directly.
extern const char* const dataFileSuffixes[fileCount];

// Reads the fifteen files of a folder, in index order, into spectra[0..14]; results[i] says what
// became of file i. The folder's path is used byte for byte, whatever characters it holds, and is
// not checked: a path that names no folder simply has missing files. Returns how many were read.
// When tallies is given, tallies[i] says what the lines of file i came to.
int readDataSet (const std::string& folder, fftw_complex* const spectra[fileCount],
                 ReadResult results[fileCount], LineTally* tallies = nullptr);

// Tells on standard error, one line per file, what a user who picked this folder should know: a
// file that could not be read or gave no bin a value (its spectrum is unchanged), and a file with
// values that are not finite numbers (the first such line and how many). Nothing for a clean file.
void reportDataSetProblems (const std::string& folder, const ReadResult results[fileCount],
                            const LineTally tallies[fileCount]);

// The same in one line for the window, of the files that gave nothing (could not be read, or gave
// no bin a value), e.g. "could not load 3 of the 15 data files (conf1_min.dat: missing, and 2
// more); their spectra are unchanged". Empty when every file gave something.
std::string summariseDataSetProblems (const ReadResult results[fileCount],
                                      const LineTally tallies[fileCount]);

// What a load came to, said once to a screen reader: how many files gave spectra, and each that
// did not by name, e.g. "13 of 15 files gave spectra; conf2_med.dat and conf5_max.dat did not".
std::string describeDataSetLoad (const ReadResult results[fileCount], const LineTally tallies[fileCount]);
} // namespace velmora
