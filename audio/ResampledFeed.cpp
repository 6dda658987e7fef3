#include "ResampledFeed.h"

#include "EngineStep.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace velmora
{
namespace
{
// Engine frames given to the resampler at a time, and only once it has nothing left to give: the
// engine runs ahead of the device by what the filter needs, not by what a call happens to offer.
constexpr size_t inputStep = 16;

// Silence run through a new resampler before it plays: long enough for libsoxr's queues to reach
// the size that playing keeps them at (measured: a second at most, with the pieces used here).
constexpr int64_t preRollSeconds = 2;

constexpr auto engineFrames = (size_t) framesPerBuffer;
} // namespace

soxr_t createLiveResampler (double deviceRate, soxr_error_t* error)
{
    // Chosen by measurement at 44.1, 48 and 96 kHz, against the 30 ms a live stream may add and
    // 1 % of a buffer's time. The renders' linear-phase SOXR_VHQ holds 40 to 70 ms of input ahead
    // of its output, because libsoxr filters in blocks and a block at 5996 Hz is long.
    // libsamplerate filters sample by sample (3 to 24 ms), but its sinc converters cost 100 to
    // 1600 us per 1024 frames: the best five to fifteen times the budget, and the fastest, of far
    // lower quality, all of it at 96 kHz. A 20-bit minimum-phase libsoxr filter, its passband
    // ending at 85 % of the engine's 2998 Hz, in the smallest blocks libsoxr allows, adds about
    // 20 ms for about 10 us a buffer (bench/audio_bench.cpp keeps measuring it).
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    auto quality = soxr_quality_spec (SOXR_HQ | SOXR_MINIMUM_PHASE, 0);
    quality.passband_end = 0.85;
    auto runtime = soxr_runtime_spec (1);
    runtime.log2_min_dft_size = 8;
    runtime.log2_large_dft_size = 8;
    return soxr_create (sampleRate, deviceRate, 1, error, &io, &quality, &runtime);
}

ResampledFeed::~ResampledFeed()
{
    soxr_delete (resampler);
}

bool ResampledFeed::prepare (double deviceRate, int channels)
{
    soxr_delete (resampler);
    soxr_error_t error = nullptr;
    resampler = createLiveResampler (deviceRate, &error);

    if (error != nullptr || resampler == nullptr)
    {
        soxr_delete (resampler);
        resampler = nullptr;
        return false;
    }

    channelCount = channels;
    engineUsed = engineFrames;

    // Whole seconds of silence: whole periods of the two rates' ratio, after which the resampler's
    // phase is where a new one's is. The engine's sound then comes out as it would from a new
    // resampler given the same silence first, by what the pre-roll made and the feed never plays.
    const auto rate = (int64_t) std::llround (deviceRate);
    std::fill (std::begin (engineBuffer), std::end (engineBuffer), 0.0f);
    int64_t made = 0;

    for (int64_t left = preRollSeconds * (int64_t) sampleRate; left > 0;)
    {
        size_t used = 0, got = 0;

        if (soxr_process (resampler, engineBuffer, (size_t) std::min<int64_t> (left, (int64_t) inputStep),
                          &used, piece, pieceFrames, &got) != nullptr)
        {
            soxr_delete (resampler);
            resampler = nullptr;
            return false;
        }

        left -= (int64_t) used;
        made += (int64_t) got;
    }

    for (size_t got = 1; got > 0;)
    {
        soxr_process (resampler, engineBuffer, 0, nullptr, piece, pieceFrames, &got);
        made += (int64_t) got;
    }

    delay = preRollSeconds * rate - made;
    return true;
}

size_t ResampledFeed::resampleFromEngine (size_t frames) noexcept
{
    size_t made = 0;

    while (made < frames)
    {
        size_t got = 0;
        soxr_process (resampler, engineBuffer, 0, nullptr, piece + made, frames - made, &got);
        made += got;

        if (made == frames)
            break;

        if (engineUsed == engineFrames)
        {
            playEngineBuffer (engineBuffer, engineFrames, 1);
            engineUsed = 0;
        }

        size_t used = 0;
        soxr_process (resampler, engineBuffer + engineUsed, std::min (inputStep, engineFrames - engineUsed),
                      &used, piece + made, frames - made, &got);
        engineUsed += used;
        made += got;

        // A resampler that neither takes nor gives has failed; the device gets silence rather
        // than a callback that never returns.
        if (used == 0 && got == 0)
        {
            std::fill (piece + made, piece + frames, 0.0f);
            return frames;
        }
    }

    return made;
}

void ResampledFeed::fill (float* out, unsigned long frames) noexcept
{
    if (resampler == nullptr)
    {
        std::fill (out, out + frames * (unsigned long) channelCount, 0.0f);
        return;
    }

    while (frames > 0)
    {
        const size_t now = resampleFromEngine (std::min<size_t> (frames, pieceFrames));

        // Resampling can swing a little past the samples it is made from; nothing outside -1..1
        // leaves for the device, as at 5996 Hz.
        for (size_t j = 0; j < now; ++j)
        {
            const float sample = std::clamp (piece[j], -1.0f, 1.0f);

            for (int c = 0; c < channelCount; ++c)
                *out++ = sample;
        }

        frames -= now;
    }
}
} // namespace velmora
