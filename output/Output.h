#pragma once

#include "NativeSound.h"

#include "session/Controls.h"
#include "video/PictureTimeline.h"
#include "video/VideoEncoder.h"

#include <optional>
#include <string>
#include <vector>

// Where sound and pictures leave for files. One request says what is written and where, one
// result says how it went, and one call chooses an audio file or a video, for the command line's
// render and the window's export alike. An audio file is written by libsndfile
// (AudioFileOutput.h), a video by video/; either appears under its name only once complete, and a
// FIFO, a character device or standard output ("-") takes an audio file as a stream
// (OutputTarget.h says where what goes).
namespace velmora::output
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

// The audio format a file name asks for: FLAC (24 bits) for ".flac", otherwise 32-bit float WAV.
FileFormat fileFormatForPath (const std::string& path);

// 16 or 24, or 32 for float.
int bitsOf (FileFormat format);

constexpr int nativeRate = 5996;

struct Request
{
    std::string path;
    FileFormat format = FileFormat::wav32f; // an audio file's
    int rate = nativeRate;                  // an audio file's; a video's sound is videoSoundRate

    // The samples are whole repeats of one loop (an export of the playing loop), so a resampled
    // file is made as if the loop went on before and after it, and loops seamlessly too.
    bool periodic = false;

    // A FIFO that no program reads yet is waited for (a command line), or refused (a window).
    bool waitForReader = false;

    // What "-" names: standard output, or where a command line keeps it while its own standard
    // output goes elsewhere.
    int standardOutput = 1;

    // Told how much of the writing is done, from 0 to 1; answering false stops it.
    Progress progress = {};

    // Given, a video of these settings is written instead of an audio file.
    std::optional<video::VideoSettings> video = std::nullopt;
    std::string folderName = {}; // the data set's, for a video's caption
};

// Resampled sound can swing past the samples it was made from; if it would pass 1 it is scaled
// down as a whole, and `notice` says by how much.
struct Result
{
    std::string error; // empty when the file was written
    std::string notice;
};

// What is asked for, chosen once: the format named (wav16, wav24, wav32f, flac or flac24, flac16,
// mp4, mkv), or without one what the file name's extension says, in any case: a video for ".mp4"
// and ".mkv" (at the default size and rate), FLAC (24 bits) for ".flac", 32-bit float WAV for
// ".wav" or a name without an extension. Nothing for a name or an extension that is none of these.
std::optional<Request> requestFor (const std::string& path,
                                   const std::optional<std::string>& formatName = std::nullopt);

// Whether the request can be written, tried before a long render: empty if so, else why not.
std::string checkWritable (const Request& request);

// Writes the sound as the request says; a video shows the pictures with it, each at its instant.
Result write (const Request& request, const NativeSound& sound, const video::PictureTimeline& pictures);

// The window's export: the loop `loopCount` times over, resampled as a loop so that the file loops
// seamlessly too; a video shows the view's picture of `displaySpectrum` (binCount values, as the
// engine handed it over) and the controls as they stand, for the whole of it.
Result exportLoop (Request request, const std::vector<float>& loop, int loopCount,
                   const std::vector<double>& displaySpectrum, const session::ControlValues& controls);
} // namespace velmora::output
