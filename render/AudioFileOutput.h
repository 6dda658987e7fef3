#pragma once

#include "NativeSound.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Writes what a render made to an audio file: stereo, as the window plays it, at the engine's own
// 5996 Hz or resampled to a rate that players and editors accept. The files are written by
// libsndfile (AudioFileWriters.h), resampling is libsoxr's.
// A file is written beside its final name, into a file that has no name yet, and renamed into
// place only when it is complete, so no partial file ever stands under that name or any other; a
// FIFO, a character device or standard output ("-") is written into directly, as WAV
// (OutputTarget.h says where what goes).
namespace velmora::render
{
enum class FileFormat
{
    wav16,
    wav24,
    wav32f,
    flac16,
    flac24
};

// wav16, wav24, wav32f, flac (24 bits), flac16, flac24.
std::optional<FileFormat> fileFormatFromName (const std::string& name);

// The format a file name asks for: FLAC (24 bits) for ".flac", otherwise 32-bit float WAV.
FileFormat fileFormatForPath (const std::string& path);

// 16 or 24, or 32 for float.
int bitsOf (FileFormat format);

constexpr int nativeRate = 5996;

struct AudioFileRequest
{
    std::string path;
    FileFormat format = FileFormat::wav32f;
    int rate = nativeRate;
    // The samples are whole repeats of one loop (an export of the playing loop), so a resampled
    // file is made as if the loop went on before and after it, and loops seamlessly too.
    bool periodic = false;
    // A FIFO that no program reads yet is waited for (a command line), or refused (a window).
    bool waitForReader = false;
    // What "-" names: standard output, or where a command line keeps it while its own standard
    // output goes elsewhere.
    int standardOutput = 1;
    // Told how much of the writing is done.
    Progress progress = {};
};

// Resampled sound can swing past the samples it was made from; if it would pass 1 it is scaled
// down as a whole, and `notice` says by how much.
struct AudioFileResult
{
    std::string error; // empty when the file was written
    std::string notice;
};

AudioFileResult writeAudioFile (const AudioFileRequest& request, const NativeSound& sound);
AudioFileResult writeAudioFile (const AudioFileRequest& request, const std::vector<float>& samples);

// Whether a file of the format can be written under the path, tried before a long render: empty if
// so, else why. "-" is standard output.
std::string checkWritable (const std::string& path, FileFormat format = FileFormat::wav32f,
                           int standardOutput = 1);
} // namespace velmora::render
