#pragma once

#include "NativeSound.h"
#include "Output.h"

#include <string>
#include <vector>

// Writes a sound to an audio file: stereo, as the window plays it, at the engine's own 5996 Hz or
// resampled to a rate that players and editors accept. The files are written by libsndfile
// (AudioFileWriters.h), resampling is libsoxr's.
//
// A file is written beside its final name, into a file that has no name yet, and renamed into
// place only when it is complete, so no partial file ever stands under that name or any other; a
// FIFO, a character device or standard output ("-") is written into directly, as WAV
// (OutputTarget.h says where what goes).
namespace velmora::output
{
// The request's audio file; its `video` is not looked at.
Result writeAudioFile (const Request& request, const NativeSound& sound);
Result writeAudioFile (const Request& request, const std::vector<float>& samples);

// Whether a file of the format can be written under the path, tried before a long render: empty if
// so, else why. "-" is standard output.
std::string checkWritable (const std::string& path, FileFormat format = FileFormat::wav32f,
                           int standardOutput = 1);
} // namespace velmora::output
