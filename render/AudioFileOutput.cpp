/*
 * Turns mono samples at the native rate into a finished audio file or stream, resampled on the way
 * when another rate is asked for. writeAudioFile checks the target, opens it, picks a writer for
 * the format and sends the signal through forEachPiece, completing the target only when every step
 * went well. For another rate the signal goes through forEachPiece twice: once only to measure the
 * peak, then again to be written, scaled by what the first pass found. The length announced to the
 * writer comes from the same resampledLength that forEachPiece fills exactly, so the two must stay
 * in step.
 */
#include "AudioFileOutput.h"

#include "AudioFileWriters.h"
#include "OutputTarget.h"

#include "engine/EngineConstants.h"

#include <juce_core/juce_core.h>
#include <soxr.h>

#include <csignal>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace velmora::render
{
namespace
{
using Piece = std::function<bool (const float*, size_t)>;

// Also the size of the resampler's output buffer, so no piece passed on is longer than this.
constexpr size_t pieceFrames = 8192;

juce::File fileAt (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

// Multiplies as double before dividing, then rounds: 1000 frames at 48000 are 8005.34, so 8005.
int64_t resampledLength (size_t frames, int rate)
{
    return (int64_t) std::llround ((double) frames * rate / nativeRate);
}

// Hands the signal to `emit` in pieces, resampled to the request's rate: exactly frames * rate /
// 5996 samples (rounded), the resampler's delay taken out. A periodic signal is resampled with one
// loop of itself before and after it, so its ends join as they do at the native rate.
bool forEachPiece (const AudioFileRequest& request, const std::vector<float>& samples, const Piece& emit)
{
    // At the native rate the samples go out straight from the caller's vector, without a copy; an
    // empty signal emits nothing and succeeds.
    if (request.rate == nativeRate)
    {
        for (size_t start = 0; start < samples.size(); start += pieceFrames)
            if (! emit (samples.data() + start, std::min (pieceFrames, samples.size() - start)))
                return false;

        return true;
    }

    const size_t context = request.periodic ? std::min<size_t> (loopLength, samples.size()) : 0;
    // The output made from the leading context is not part of the file. With a context of 5996
    // samples at 48000, the first 48000 output samples are dropped.
    int64_t skip = resampledLength (context, request.rate);
    int64_t wanted = resampledLength (samples.size(), request.rate);

    soxr_error_t error = nullptr;
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    std::unique_ptr<soxr, decltype (&soxr_delete)> resampler (
        soxr_create (nativeRate, request.rate, 1, &error, &io, &quality, nullptr), soxr_delete);

    if (error != nullptr)
        return false;

    std::vector<float> out (pieceFrames);

    // Passes on what the resampler gives, from `skip` on and `wanted` samples long.
    const auto take = [&] (size_t count)
    {
        // With 5000 still to skip and 8192 made, 5000 are dropped and up to 3192 kept; later calls
        // skip nothing. Once `wanted` is 0 the rest is swallowed without calling `emit`, which is
        // how the output of the trailing context disappears.
        const auto dropped = (size_t) std::min<int64_t> (skip, (int64_t) count);
        skip -= (int64_t) dropped;
        const auto kept = (size_t) std::min<int64_t> (wanted, (int64_t) (count - dropped));
        wanted -= (int64_t) kept;
        return kept == 0 || emit (out.data() + dropped, kept);
    };

    // One call may use only part of the input when the output buffer fills up, so it repeats from
    // where the resampler stopped until all of it is used.
    const auto feed = [&] (const float* in, size_t count)
    {
        size_t fed = 0;

        do
        {
            size_t used = 0, made = 0;
            soxr_process (resampler.get(), in + fed, count - fed, &used, out.data(), out.size(), &made);
            fed += used;

            if (! take (made))
                return false;
        } while (fed < count);

        return true;
    };

    const size_t total = samples.size();

    // The end of the signal leads into its start, and its start follows its end, so the filter
    // sees a loop that goes on. When the signal is not periodic the context is 0 and the outer two
    // calls add no samples.
    if (! feed (samples.data() + (total - context), context) || ! feed (samples.data(), total) ||
        ! feed (samples.data(), context))
        return false;

    // Null input tells soxr that the signal has ended, and it gives out what it still holds.
    // `made` starts at 1 only to enter the loop; it ends when nothing more comes or the length is
    // reached.
    for (size_t made = 1; made > 0 && wanted > 0;)
    {
        soxr_process (resampler.get(), nullptr, 0, nullptr, out.data(), out.size(), &made);

        if (! take (made))
            return false;
    }

    // The resampler's last few samples can fall short of the exact length by its rounding.
    std::fill (out.begin(), out.end(), 0.0f);

    // Goes through `take` as well, so the silence counts toward `wanted` and the length comes out
    // exact.
    while (wanted > 0)
        if (! take (std::min<size_t> (out.size(), (size_t) wanted)))
            return false;

    return true;
}

bool isFlac (FileFormat format)
{
    return format == FileFormat::flac16 || format == FileFormat::flac24;
}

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
        pthread_sigmask (SIG_BLOCK, &pipeSignal, &previous);
    }

    ~SigpipeHeldBack()
    {
        sigset_t pending;
        sigpending (&pending);

        // A signal that was already blocked before belongs to the caller and is left pending.
        // Otherwise it has to be consumed here, since restoring the mask would deliver it and, by
        // default, end the process.
        if (sigismember (&pending, SIGPIPE) && ! sigismember (&previous, SIGPIPE))
        {
            // A zero timeout makes this a poll: it takes the pending signal and never waits for
            // one.
            const timespec noWait {};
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

// The extension is compared without regard to case, so "a.FLAC" gives FLAC too.
FileFormat fileFormatForPath (const std::string& path)
{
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

    return 32;
}

std::string checkWritable (const std::string& path, FileFormat format, int standardOutput)
{
    return OutputTarget (path, standardOutput).problem (! isFlac (format));
}

AudioFileResult writeAudioFile (const AudioFileRequest& request, const std::vector<float>& samples)
{
    AudioFileResult result;
    OutputTarget target (request.path, request.standardOutput);

    if (const auto problem = target.problem (! isFlac (request.format)); ! problem.empty())
    {
        result.error = problem;
        return result;
    }

    // The peak of what will be written: resampling can swing past the samples it was made from.
    float peak = 0.0f;

    // At the native rate nothing is measured: `peak` stays 0, `scale` stays 1 and the samples go
    // to the writer as they are.
    if (request.rate != nativeRate)
    {
        forEachPiece (request, samples,
                      [&peak] (const float* piece, size_t count)
                      {
                          for (size_t n = 0; n < count; ++n)
                              peak = std::max (peak, std::fabs (piece[n]));

                          return true;
                      });
    }

    // A peak of 1.25 gives a scale of 0.8, told in the notice as 1.94 dB quieter. A peak of 1 or
    // less changes nothing.
    const float scale = peak > 1.0f ? 1.0f / peak : 1.0f;

    if (peak > 1.0f)
    {
        char text[160];
        std::snprintf (
            text, sizeof text,
            "resampling raised the peak to %.4f; the whole file is %.2f dB quieter so that nothing clips",
            (double) peak, -20.0 * std::log10 ((double) scale));
        result.notice = text;
    }

    if (const auto problem = target.open (request.waitForReader); ! problem.empty())
    {
        result.error = problem;
        return result;
    }

    // A reader that goes away is told as an error of the write, not by ending the process.
    const SigpipeHeldBack sigpipeHeldBack;
    const int bits = bitsOf (request.format);
    // Needed before the first sample, because a WAV stream sends its header with the final length
    // at once and cannot go back to correct it.
    const auto frames = request.rate == nativeRate
                            ? (uint64_t) samples.size()
                            : (uint64_t) resampledLength (samples.size(), request.rate);
    const juce::File temporary = target.isStream()
                                     ? juce::File()
                                     : juce::File::getCurrentWorkingDirectory().getChildFile (
                                           juce::String::fromUTF8 (target.temporaryPath().c_str()));
    std::unique_ptr<SampleWriter> writer;

    if (target.isStream())
        writer = isFlac (request.format)
                     ? makeFlacWriter (target.streamDescriptor(), request.rate, bits)
                     : makeWavStreamWriter (target.streamDescriptor(), request.rate, bits, frames);
    else
        writer = makeFileWriter (isFlac (request.format) ? Container::flac : Container::wav, temporary,
                                 request.rate, bits, frames);

    std::vector<float> scaled;
    const bool written = forEachPiece (request, samples,
                                       [&] (const float* piece, size_t count)
                                       {
                                           if (scale == 1.0f)
                                               return writer->write (piece, count);

                                           scaled.assign (piece, piece + count);
                                           // The product can round to just past 1, so it is
                                           // clamped after scaling.
                                           for (auto& s : scaled)
                                               s = std::clamp (s * scale, -1.0f, 1.0f);

                                           return writer->write (scaled.data(), count);
                                       });
    // Called after a failed write too, since the writer closes here and tells its reason.
    const auto problem = writer->finish();

    // A stream has no folder whose free space could explain the failure, so only a file goes
    // through whyNotWritten. After any failure complete() is not called.
    if (! written || ! problem.empty())
        result.error = target.isStream() ? describe (problem) : whyNotWritten (temporary, problem);
    else
        result.error = target.complete();

    return result;
}
} // namespace velmora::render
