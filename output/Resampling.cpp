/*
 * Turns a sound at the native rate into blocks at another rate, and finds the gain that keeps the
 * result within full scale. Samples are read in blocks, pushed through a libsoxr stream, trimmed
 * to an exact length and handed to a callback; a refusal from the callback ends the pass. The gain
 * comes from running that same conversion once just to measure its peak, so it is measured on the
 * samples the same call would emit.
 */
#include "Resampling.h"

#include "AudioFileOutput.h"

#include "engine/EngineConstants.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace velmora::output
{
namespace
{
constexpr size_t pieceFrames = 8192;
} // namespace

int64_t resampledLength (uint64_t frames, int rate)
{
    // The product is formed in double, so it cannot wrap as an integer would. With 5996 as the
    // native rate, 2998 frames at 44100 give 22050.
    return (int64_t) std::llround ((double) frames * rate / nativeRate);
}

bool forEachPiece (int rate, bool periodic, const NativeSound& sound, const Piece& emit)
{
    const uint64_t total = sound.size();
    std::vector<float> in (pieceFrames);

    // The samples from `start` on, `count` of them, in pieces, to `use`.
    const auto readOut = [&] (uint64_t start, uint64_t count, const Piece& use)
    {
        for (uint64_t done = 0; done < count;)
        {
            const auto now = (size_t) std::min<uint64_t> (pieceFrames, count - done);

            if (! sound.read (start + done, now, in.data()) || ! use (in.data(), now))
                return false;

            done += now;
        }

        return true;
    };

    if (rate == nativeRate)
        return readOut (0, total, emit);

    // A sound shorter than one loop lends its whole self as context. What is not periodic gets
    // none, so the resampler starts and ends on silence.
    const uint64_t context = periodic ? std::min<uint64_t> (loopLength, total) : 0;
    int64_t skip = resampledLength (context, rate);
    int64_t wanted = resampledLength (total, rate);

    soxr_error_t error = nullptr;
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    std::unique_ptr<soxr, decltype (&soxr_delete)> resampler (
        soxr_create (nativeRate, rate, 1, &error, &io, &quality, nullptr), soxr_delete);

    if (error != nullptr)
        return false;

    std::vector<float> out (pieceFrames);

    // Passes on what the resampler gives, from `skip` on and `wanted` samples long.
    const auto take = [&] (size_t count)
    {
        // The leading context is dropped first, then output is cut at the wanted length: with skip
        // at 5000 and 8192 samples made, 3192 are kept. Once nothing is wanted, the rest is
        // swallowed without calling emit and still counts as success.
        const auto dropped = (size_t) std::min<int64_t> (skip, (int64_t) count);
        skip -= (int64_t) dropped;
        const auto kept = (size_t) std::min<int64_t> (wanted, (int64_t) (count - dropped));
        wanted -= (int64_t) kept;
        return kept == 0 || emit (out.data() + dropped, kept);
    };

    const Piece feed = [&] (const float* piece, size_t count)
    {
        size_t fed = 0;

        // One call may fill the output before using up the input, above all when the rate goes up,
        // so the remainder is offered again.
        do
        {
            size_t used = 0, made = 0;
            soxr_process (resampler.get(), piece + fed, count - fed, &used, out.data(), out.size(), &made);
            fed += used;

            if (! take (made))
                return false;
        } while (fed < count);

        return true;
    };

    if (! readOut (total - context, context, feed) || ! readOut (0, total, feed) ||
        ! readOut (0, context, feed))
        return false;

    for (size_t made = 1; made > 0 && wanted > 0;)
    {
        // A null input tells soxr that the signal has ended, so it gives out the samples it still
        // holds back.
        soxr_process (resampler.get(), nullptr, 0, nullptr, out.data(), out.size(), &made);

        if (! take (made))
            return false;
    }

    // The resampler's last few samples can fall short of the exact length by its rounding.
    std::fill (out.begin(), out.end(), 0.0f);

    while (wanted > 0)
        if (! take (std::min<size_t> (out.size(), (size_t) wanted)))
            return false;

    return true;
}

float gainAgainstClipping (int rate, bool periodic, const NativeSound& sound, std::string& notice,
                           const Progress& progress)
{
    float peak = 0.0f;

    if (rate != nativeRate)
    {
        const auto total = (double) std::max<int64_t> (resampledLength (sound.size(), rate), 1);
        int64_t done = 0;
        forEachPiece (rate, periodic, sound,
                      [&] (const float* piece, size_t count)
                      {
                          for (size_t n = 0; n < count; ++n)
                              peak = std::max (peak, std::fabs (piece[n]));

                          return ! progress || progress ((double) (done += (int64_t) count) / total);
                      });
    }

    if (peak <= 1.0f)
        return 1.0f;

    // A peak of 1.25 gives a gain of 0.8 and a notice of 1.94 dB.
    const float scale = 1.0f / peak;
    char text[160];
    std::snprintf (
        text, sizeof text,
        "resampling raised the peak to %.4f; the whole file is %.2f dB quieter so that nothing clips",
        (double) peak, -20.0 * std::log10 ((double) scale));
    notice = text;
    return scale;
}
} // namespace velmora::output
