/*
 * Turns a request and a sound into a finished audio file or stream, and answers questions about
 * formats and paths beforehand. writeAudioFile checks the target, finds the gain that prevents
 * clipping, and only then opens the target and picks a writer for it. Pieces of the sound then
 * pass through the gain into that writer. The writer is finished before the target is completed,
 * and a stop or a failure skips completion and comes back in the result's error.
 */
#include "AudioFileOutput.h"

#include "AudioFileWriters.h"
#include "OutputTarget.h"
#include "Resampling.h"

#include "engine/EngineConstants.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace velmora::output
{
namespace
{
// A relative path is taken from the working directory; getChildFile returns an absolute path as it
// is.
juce::File fileAt (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

bool isFlac (FileFormat format)
{
    return format == FileFormat::flac16 || format == FileFormat::flac24;
}

// A write can fail without a reason, and an empty error would read as success.
std::string describe (const std::string& reason)
{
    return reason.empty() ? "it could not be written" : reason;
}

// Holds SIGPIPE back on this thread while it lives, so that writing to a pipe nobody reads any
// more fails with EPIPE; a SIGPIPE that came meanwhile is taken before the mask is restored.
class SigpipeHeldBack
{
public:
    SigpipeHeldBack()
    {
        sigemptyset (&pipeSignal);
        sigaddset (&pipeSignal, SIGPIPE);
        // The mask is per thread, and the previous one is kept for the destructor.
        pthread_sigmask (SIG_BLOCK, &pipeSignal, &previous);
    }

    ~SigpipeHeldBack()
    {
        sigset_t pending;
        sigpending (&pending);

        // If the caller already had SIGPIPE blocked, a pending one is left for the caller.
        if (sigismember (&pending, SIGPIPE) && ! sigismember (&previous, SIGPIPE))
        {
            const timespec noWait {};
            // With a zero timeout this takes the pending signal without ever waiting.
            sigtimedwait (&pipeSignal, nullptr, &noWait);
        }

        pthread_sigmask (SIG_SETMASK, &previous, nullptr);
    }

    SigpipeHeldBack (const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator= (const SigpipeHeldBack&) = delete;

private:
    sigset_t pipeSignal, previous;
};
} // namespace

// Names are matched exactly, case included; plain "flac" means 24 bits.
std::optional<FileFormat> fileFormatFromName (const std::string& name)
{
    if (name == "wav16")
        return FileFormat::wav16;
    if (name == "wav24")
        return FileFormat::wav24;
    if (name == "wav32f")
        return FileFormat::wav32f;
    if (name == "flac" || name == "flac24")
        return FileFormat::flac24;
    if (name == "flac16")
        return FileFormat::flac16;

    return std::nullopt;
}

FileFormat fileFormatForPath (const std::string& path)
{
    // The extension is compared without regard to case, so "take.FLAC" gives flac24; any other
    // path, "-" included, gives wav32f.
    return fileAt (path).hasFileExtension ("flac") ? FileFormat::flac24 : FileFormat::wav32f;
}

int bitsOf (FileFormat format)
{
    switch (format)
    {
    case FileFormat::wav16:
    case FileFormat::flac16:
        return 16;
    case FileFormat::wav24:
    case FileFormat::flac24:
        return 24;
    case FileFormat::wav32f:
        return 32;
    }

    // Reached only by a value outside the enum; the writers take 32 as float samples.
    return 32;
}

std::string checkWritable (const std::string& path, FileFormat format, int standardOutput)
{
    return OutputTarget (path, standardOutput).problem (! isFlac (format));
}

Result writeAudioFile (const Request& request, const std::vector<float>& samples)
{
    return writeAudioFile (request, SoundInMemory (samples));
}

Result writeAudioFile (const Request& request, const NativeSound& sound)
{
    Result result;
    OutputTarget target (request.path, request.standardOutput);

    if (const auto problem = target.problem (! isFlac (request.format)); ! problem.empty())
    {
        result.error = problem;
        return result;
    }

    // At another rate the sound is gone over twice, for its peak and to write it; writing, with
    // its encoding, takes about three times as long.
    const bool resampled = request.rate != nativeRate;
    bool stopped = false;
    const auto tell = [&request, &stopped] (double start, double share)
    {
        // Maps a pass's own 0..1 onto its part of the whole: halfway through writing a resampled
        // sound gives 0.25 + 0.75 * 0.5 = 0.625. A false answer from the request sets `stopped`,
        // which tells a stop from a failed write later. Without a progress function the result is
        // empty, so callers test it before calling.
        return request.progress
                   ? Progress ([&request, &stopped, start, share] (double done)
                               { return ! (stopped = ! request.progress (start + share * done)); })
                   : Progress();
    };
    const float scale =
        gainAgainstClipping (request.rate, request.periodic, sound, result.notice, tell (0.0, 0.25));
    const auto toldWriting = tell (resampled ? 0.25 : 0.0, resampled ? 0.75 : 1.0);

    // Checked before the target is opened, so a stop during the first pass starts no output.
    if (stopped)
    {
        result.error = stoppedBeforeComplete;
        return result;
    }

    if (const auto problem = target.open (request.waitForReader); ! problem.empty())
    {
        result.error = problem;
        return result;
    }

    // A reader that goes away is told as an error of the write, not by ending the process.
    const SigpipeHeldBack sigpipeHeldBack;
    const int bits = bitsOf (request.format);
    // Needed before the first sample: a streamed WAV sends its final lengths first, and a file's
    // size decides between WAV and RF64.
    const auto frames = (uint64_t) resampledLength (sound.size(), request.rate);
    std::unique_ptr<SampleWriter> writer;

    if (target.isStream())
        writer = isFlac (request.format)
                     ? makeFlacWriter (target.streamDescriptor(), request.rate, bits)
                     : makeWavStreamWriter (target.streamDescriptor(), request.rate, bits, frames);
    else
        writer = makeFileWriter (isFlac (request.format) ? Container::flac : Container::wav,
                                 target.temporaryDescriptor(), request.rate, bits, frames);

    std::vector<float> scaled;
    uint64_t done = 0;
    const bool written =
        forEachPiece (request.rate, request.periodic, sound,
                      [&] (const float* piece, size_t count)
                      {
                          // Counts the piece before it is written; returning false ends the pass.
                          if (toldWriting && ! toldWriting ((double) (done += count) / (double) frames))
                              return false;

                          if (scale == 1.0f)
                              return writer->write (piece, count);

                          // The piece is read-only, so the gain is applied to a copy whose storage
                          // is reused from piece to piece.
                          scaled.assign (piece, piece + count);
                          for (auto& s : scaled)
                              s = std::clamp (s * scale, -1.0f, 1.0f);

                          return writer->write (scaled.data(), count);
                      });
    // Called after a stop or failed write too: it closes the file and gives the reason. It must
    // come before complete(), because closing can still write and fail.
    const auto problem = writer->finish();

    // A stop also cuts the pass short, so it is tested before the write errors.
    if (stopped)
        result.error = stoppedBeforeComplete;
    else if (! written || ! problem.empty())
        result.error =
            target.isStream() ? describe (problem) : whyNotWritten (fileAt (target.filePath()), problem);
    else
        result.error = target.complete();

    return result;
}
} // namespace velmora::output
