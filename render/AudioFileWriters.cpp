#include "AudioFileWriters.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora::render
{
namespace
{
class WavWriter final : public SampleWriter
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

class FlacWriter final : public SampleWriter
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
            interleaved[2 * n] = interleaved[2 * n + 1] =
                (int) ((uint32_t) quantise (mono[n], bits) << (32 - bits));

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

} // namespace

int32_t quantise (float sample, int bits)
{
    const double scale = (double) (1 << (bits - 1));
    const double q = std::nearbyint ((double) sample * scale);
    return (int32_t) std::clamp (q, -scale, scale - 1.0);
}

std::string whyNotWritten (const juce::File& file, const std::string& reason)
{
    // A write cut short by a full disk leaves no error code behind; the disk itself tells.
    if (file.getParentDirectory().getBytesFreeOnVolume() < 65536)
        return "the disk is full";

    return reason.empty() ? "it could not be written" : reason;
}

std::unique_ptr<SampleWriter> makeWavWriter (const juce::File& file, int rate, int bits)
{
    return std::make_unique<WavWriter> (file, rate, bits);
}

std::unique_ptr<SampleWriter> makeFlacWriter (const juce::File& file, int rate, int bits)
{
    return std::make_unique<FlacWriter> (file, rate, bits);
}
} // namespace velmora::render
