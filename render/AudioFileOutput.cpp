#include "AudioFileOutput.h"

#include "engine/EngineConstants.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <sndfile.h>
#include <soxr.h>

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

constexpr size_t pieceFrames = 8192;

juce::File fileAt (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

int64_t resampledLength (size_t frames, int rate)
{
    return (int64_t) std::llround ((double) frames * rate / nativeRate);
}

// Hands the signal to `emit` in pieces, resampled to the request's rate: exactly frames * rate /
// 5996 samples (rounded), the resampler's delay taken out. A periodic signal is resampled with one
// loop of itself before and after it, so its ends join as they do at the native rate.
bool forEachPiece (const AudioFileRequest& request, const std::vector<float>& samples, const Piece& emit)
{
    if (request.rate == nativeRate)
    {
        for (size_t start = 0; start < samples.size(); start += pieceFrames)
            if (! emit (samples.data() + start, std::min (pieceFrames, samples.size() - start)))
                return false;

        return true;
    }

    const size_t context = request.periodic ? std::min<size_t> (loopLength, samples.size()) : 0;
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
        const auto dropped = (size_t) std::min<int64_t> (skip, (int64_t) count);
        skip -= (int64_t) dropped;
        const auto kept = (size_t) std::min<int64_t> (wanted, (int64_t) (count - dropped));
        wanted -= (int64_t) kept;
        return kept == 0 || emit (out.data() + dropped, kept);
    };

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

    if (! feed (samples.data() + (total - context), context) || ! feed (samples.data(), total)
        || ! feed (samples.data(), context))
        return false;

    for (size_t made = 1; made > 0 && wanted > 0;)
    {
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

// One destination of the samples: each piece of the mono signal goes to both channels.
class SampleWriter
{
public:
    virtual ~SampleWriter() = default;
    virtual bool write (const float* mono, size_t count) = 0;
    virtual std::string finish() = 0; // empty when everything reached the file
};

class WavWriter : public SampleWriter
{
public:
    WavWriter (const juce::File& file, int rate, int bits) : bits (bits)
    {
        auto out = std::make_unique<juce::FileOutputStream> (file);

        if (out->failedToOpen())
        {
            problem = out->getStatus().getErrorMessage().toStdString();
            return;
        }

        stream = out.get();
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (out.get(), rate, 2, bits, {}, 0));

        if (writer != nullptr)
            out.release(); // the writer owns the stream now
        else
            problem = "the WAV writer refused the format";
    }

    bool write (const float* mono, size_t count) override
    {
        if (writer == nullptr)
            return false;

        if (bits == 32)
        {
            const float* channels[] = { mono, mono };
            return writer->writeFromFloatArrays (channels, 2, (int) count) && stream->getStatus().wasOk();
        }

        // JUCE takes integer samples left-justified in 32 bits and keeps their top bits.
        ints.resize (count);
        std::transform (mono, mono + count, ints.begin(),
                        [this] (float s) { return (int) ((uint32_t) quantise (s, bits) << (32 - bits)); });
        const int* channels[] = { ints.data(), ints.data(), nullptr };
        return writer->write (channels, (int) count) && stream->getStatus().wasOk();
    }

    std::string finish() override
    {
        if (writer == nullptr)
            return problem;

        const bool flushed = writer->flush();
        const auto status = stream->getStatus();
        writer.reset();

        if (! status.wasOk())
            return status.getErrorMessage().toStdString();

        return flushed ? std::string() : "the file could not be completed";
    }

private:
    int bits;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr;
    std::vector<int> ints;
    std::string problem;
};

class FlacWriter : public SampleWriter
{
public:
    FlacWriter (const juce::File& file, int rate, int bits) : bits (bits)
    {
        SF_INFO info {};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_FLAC | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
        handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

        if (handle == nullptr)
            problem = sf_strerror (nullptr);
    }

    ~FlacWriter() override
    {
        if (handle != nullptr)
            sf_close (handle);
    }

    bool write (const float* mono, size_t count) override
    {
        if (handle == nullptr)
            return false;

        // libsndfile, too, takes integers left-justified in 32 bits.
        interleaved.resize (count * 2);

        for (size_t n = 0; n < count; ++n)
            interleaved[2 * n] = interleaved[2 * n + 1] = (int) ((uint32_t) quantise (mono[n], bits) << (32 - bits));

        if (sf_writef_int (handle, interleaved.data(), (sf_count_t) count) == (sf_count_t) count)
            return true;

        problem = sf_strerror (handle);
        return false;
    }

    std::string finish() override
    {
        if (handle == nullptr)
            return problem;

        const int closed = sf_close (handle);
        handle = nullptr;

        if (! problem.empty())
            return problem;

        return closed == 0 ? std::string() : sf_error_number (closed);
    }

private:
    int bits;
    SNDFILE* handle = nullptr;
    std::vector<int> interleaved;
    std::string problem;
};

bool isFlac (FileFormat format)
{
    return format == FileFormat::flac16 || format == FileFormat::flac24;
}

std::string describe (const std::string& reason)
{
    return reason.empty() ? "it could not be written" : reason;
}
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

FileFormat fileFormatForPath (const std::string& path)
{
    return fileAt (path).hasFileExtension ("flac") ? FileFormat::flac24 : FileFormat::wav32f;
}

int bitsOf (FileFormat format)
{
    switch (format)
    {
        case FileFormat::wav16:
        case FileFormat::flac16: return 16;
        case FileFormat::wav24:
        case FileFormat::flac24: return 24;
        case FileFormat::wav32f: return 32;
    }

    return 32;
}

int32_t quantise (float sample, int bits)
{
    const double scale = (double) (1 << (bits - 1));
    const double q = std::nearbyint ((double) sample * scale);
    return (int32_t) std::clamp (q, -scale, scale - 1.0);
}

std::string checkWritable (const std::string& path)
{
    const auto target = fileAt (path);

    if (target.isDirectory())
        return "it is a folder";

    if (! target.getParentDirectory().isDirectory())
        return "its folder does not exist";

    const juce::TemporaryFile trial (target);
    juce::FileOutputStream out (trial.getFile());
    return out.failedToOpen() ? describe (out.getStatus().getErrorMessage().toStdString()) : std::string();
}

AudioFileResult writeAudioFile (const AudioFileRequest& request, const std::vector<float>& samples)
{
    AudioFileResult result;

    if (const auto problem = checkWritable (request.path); ! problem.empty())
    {
        result.error = problem;
        return result;
    }

    // The peak of what will be written: resampling can swing past the samples it was made from.
    float peak = 0.0f;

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

    const float scale = peak > 1.0f ? 1.0f / peak : 1.0f;

    if (peak > 1.0f)
    {
        char text[160];
        std::snprintf (text, sizeof text,
                       "resampling raised the peak to %.4f; the whole file is %.2f dB quieter so that nothing clips",
                       (double) peak, -20.0 * std::log10 ((double) scale));
        result.notice = text;
    }

    const juce::TemporaryFile temporary (fileAt (request.path));
    const int bits = bitsOf (request.format);
    std::unique_ptr<SampleWriter> writer;

    if (isFlac (request.format))
        writer = std::make_unique<FlacWriter> (temporary.getFile(), request.rate, bits);
    else
        writer = std::make_unique<WavWriter> (temporary.getFile(), request.rate, bits);

    std::vector<float> scaled;
    const bool written = forEachPiece (request, samples,
                                       [&] (const float* piece, size_t count)
                                       {
                                           if (scale == 1.0f)
                                               return writer->write (piece, count);

                                           scaled.assign (piece, piece + count);
                                           for (auto& s : scaled)
                                               s = std::clamp (s * scale, -1.0f, 1.0f);

                                           return writer->write (scaled.data(), count);
                                       });
    auto problem = writer->finish();

    // A write cut short by a full disk leaves no error code behind; the disk itself tells.
    if ((! written || ! problem.empty()) && temporary.getFile().getBytesFreeOnVolume() < (int64_t) (8 * pieceFrames))
        problem = "the disk is full";

    if (! written || ! problem.empty())
        result.error = describe (problem);
    else if (! temporary.overwriteTargetFileWithTemporary())
        result.error = "it could not be moved into place";

    return result;
}
} // namespace velmora::render
