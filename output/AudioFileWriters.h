#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The writers of audio files, all through libsndfile. Each takes mono pieces and writes them to
// both channels, as the window plays them, and tells when the file system refused them.
namespace velmora::output
{
class SampleWriter
{
public:
    virtual ~SampleWriter() = default;

    // False once anything could not be written; the file is then of no use.
    virtual bool write (const float* mono, size_t count) = 0;

    // Completes the file; empty when everything reached it, else why not.
    virtual std::string finish() = 0;
};

// Why writing a file failed, for a message: "the disk is full" when its volume has no room left,
// otherwise the reason the writer gave, or a general one.
std::string whyNotWritten (const juce::File& file, const std::string& reason);

enum class Container
{
    wav,
    flac
};

// The most bytes of sound a WAV file holds; a longer sound is written as RF64, WAV's 64-bit form.
constexpr uint64_t largestWavData = 0xffff0000ULL;

// A file of `frames` frames at the rate: a 16- or 24-bit integer or (bits 32) float WAV, or a 16-
// or 24-bit FLAC, written from the start of a regular file's descriptor, which stays open.
std::unique_ptr<SampleWriter> makeFileWriter (Container container, int descriptor, int rate, int bits,
                                              uint64_t frames);

// The same WAV into a stream that cannot go back (a pipe, a device): its length, `frames`, is
// known before, so the header goes first with it, byte for byte what the file writer puts there.
// Refused for float samples past largestWavData, whose RF64 header tells their peaks.
std::unique_ptr<SampleWriter> makeWavStreamWriter (int descriptor, int rate, int bits, uint64_t frames);

// FLAC into a descriptor of a regular file (standard output), which libsndfile goes back in.
std::unique_ptr<SampleWriter> makeFlacWriter (int descriptor, int rate, int bits);

// The header of the WAV file of two channels, `frames` long, as it stands once complete; empty
// where libsndfile cannot make one.
std::vector<char> wavHeader (int rate, int bits, uint64_t frames);

// Whether such a WAV can be sent into a stream (see makeWavStreamWriter).
bool wavStreamable (int bits, uint64_t frames);
} // namespace velmora::output
