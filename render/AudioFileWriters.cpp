#include "AudioFileWriters.h"

#include "OutputTarget.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace velmora::render
{
namespace
{
// What a WAV writer writes to: a file, or a stream that cannot go back (StreamWithHeaderFirst).
// `problem` tells what went wrong beneath the writer, or nothing; `completed`, once the writer
// has written its final header, whether the file is right.
struct WavDestination
{
    std::unique_ptr<juce::OutputStream> stream;
    std::function<std::string()> problem;
    std::function<std::string()> completed = [] { return std::string(); };
};

class WavWriter final : public SampleWriter
{
public:
    WavWriter (WavDestination destination, int rate, int bits)
        : bits (bits), problemBeneath (destination.problem), completed (destination.completed)
    {
        if (const auto opening = problemBeneath(); ! opening.empty())
        {
            problem = opening;
            return;
        }

        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (destination.stream.get(), rate, 2, bits, {}, 0));

        if (writer != nullptr)
            destination.stream.release(); // the writer owns the stream now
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
            return writer->writeFromFloatArrays (channels, 2, (int) count) && problemBeneath().empty();
        }

        // JUCE takes integer samples left-justified in 32 bits and keeps their top bits.
        ints.resize (count);
        std::transform (mono, mono + count, ints.begin(),
                        [this] (float s) { return (int) ((uint32_t) quantise (s, bits) << (32 - bits)); });
        const int* channels[] = { ints.data(), ints.data(), nullptr };
        return writer->write (channels, (int) count) && problemBeneath().empty();
    }

    std::string finish() override
    {
        if (writer == nullptr)
            return problem;

        const bool flushed = writer->flush();
        const auto beneath = problemBeneath();
        writer.reset();

        if (! beneath.empty())
            return beneath;

        return flushed ? completed() : "the file could not be completed";
    }

private:
    int bits;
    std::function<std::string()> problemBeneath, completed;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::vector<int> ints;
    std::string problem;
};

WavDestination fileDestination (const juce::File& file)
{
    auto out = std::make_unique<juce::FileOutputStream> (file);
    auto* stream = out.get();
    return { std::move (out), [stream]
             {
                 const auto status = stream->getStatus();
                 return status.wasOk() ? std::string() : status.getErrorMessage().toStdString();
             } };
}

// A stream that cannot go back, for JUCE's WAV writer, which writes its header first with no
// length and goes back for it at the end. The header with the final length is sent at once
// instead; what the writer writes where the header stands is kept, and at the end it must be
// exactly what was sent.
class StreamWithHeaderFirst final : public juce::OutputStream
{
public:
    struct State
    {
        std::string problem;
        std::vector<char> sent, asWritten;
    };

    StreamWithHeaderFirst (int descriptor, std::vector<char> header, std::shared_ptr<State> state)
        : descriptor (descriptor), state (std::move (state))
    {
        this->state->sent = std::move (header);
        this->state->asWritten.assign (this->state->sent.size(), 0);
        end = (juce::int64) this->state->sent.size();
        writeAll (descriptor, this->state->sent.data(), this->state->sent.size(), this->state->problem);
    }

    void flush() override {}
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 to) override
    {
        if (to > (juce::int64) state->sent.size() && to != end)
            return false;

        position = to;
        return true;
    }

    bool write (const void* data, size_t count) override
    {
        auto* bytes = static_cast<const char*> (data);

        for (; count > 0 && position < (juce::int64) state->sent.size(); --count)
            state->asWritten[(size_t) position++] = *bytes++;

        if (count == 0)
            return true;

        if (position != end || ! state->problem.empty())
            return false;

        if (! writeAll (descriptor, bytes, count, state->problem))
            return false;

        position = end += (juce::int64) count;
        return true;
    }

private:
    int descriptor;
    std::shared_ptr<State> state;
    juce::int64 position = 0, end = 0;
};

void append (std::vector<char>& bytes, const char* text)
{
    bytes.insert (bytes.end(), text, text + 4);
}

template <typename Integer>
void append (std::vector<char>& bytes, Integer value)
{
    for (size_t n = 0; n < sizeof (Integer); ++n)
        bytes.push_back ((char) ((uint64_t) value >> (8 * n)));
}

WavDestination streamDestination (int descriptor, int rate, int bits, uint64_t frames)
{
    auto state = std::make_shared<StreamWithHeaderFirst::State>();
    auto stream = std::make_unique<StreamWithHeaderFirst> (descriptor, wavHeader (rate, bits, frames), state);
    return { std::move (stream), [state] { return state->problem; },
             [state]
             {
                 return state->asWritten == state->sent
                            ? std::string()
                            : std::string ("the WAV header sent first was not the writer's");
             } };
}

class FlacWriter final : public SampleWriter
{
public:
    // A file by its name, or (with a name that is empty) the descriptor, which stays open.
    FlacWriter (const juce::File& file, int descriptor, int rate, int bits) : bits (bits)
    {
        SF_INFO info {};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_FLAC | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
        handle = file == juce::File() ? sf_open_fd (descriptor, SFM_WRITE, &info, SF_FALSE)
                                      : sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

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

std::vector<char> wavHeader (int rate, int bits, uint64_t frames)
{
    // JUCE's layout for two channels: RIFF, a JUNK chunk that keeps room for the ds64 chunk of an
    // RF64 file (data of 4 GiB or more, whose fmt chunk is the extensible one), fmt, and the data
    // chunk's header.
    const uint32_t bytesPerFrame = 2 * (uint32_t) bits / 8;
    const uint64_t dataSize = frames * bytesPerFrame;
    const bool rf64 = dataSize >= 0x100000000ULL;
    uint64_t riffSize = 4 + 8 + 40 + 8 + dataSize + (dataSize & 1) + 8 + 28;
    riffSize += riffSize & 1;

    std::vector<char> h;
    append (h, rf64 ? "RF64" : "RIFF");
    append (h, rf64 ? 0xffffffffU : (uint32_t) riffSize);
    append (h, "WAVE");

    if (rf64)
    {
        append (h, "ds64");
        append (h, (uint32_t) 28);
        append (h, riffSize);
        append (h, dataSize);
        h.resize (h.size() + 12, 0);
    }
    else
    {
        append (h, "JUNK");
        append (h, (uint32_t) 52);
        h.resize (h.size() + 52, 0);
    }

    append (h, "fmt ");
    append (h, (uint32_t) (rf64 ? 40 : 16));
    const auto formatTag = (uint16_t) (bits < 32 ? 1 : 3); // integer or float samples
    append (h, rf64 ? (uint16_t) 0xfffe : formatTag);      // 0xfffe: WAVE_FORMAT_EXTENSIBLE
    append (h, (uint16_t) 2);
    append (h, (uint32_t) rate);
    append (h, (uint32_t) ((double) bytesPerFrame * rate));
    append (h, (uint16_t) bytesPerFrame);
    append (h, (uint16_t) bits);

    if (rf64)
    {
        append (h, (uint16_t) 22);
        append (h, (uint16_t) bits);
        append (h, (uint32_t) 0); // no channel mask
        append (h, (uint32_t) formatTag);
        append (h, (uint16_t) 0x0000);
        append (h, (uint16_t) 0x0010);
        const unsigned char guidTail[] = { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        h.insert (h.end(), guidTail, guidTail + sizeof guidTail);
    }

    append (h, "data");
    append (h, rf64 ? 0xffffffffU : (uint32_t) dataSize);
    return h;
}

std::unique_ptr<SampleWriter> makeWavWriter (const juce::File& file, int rate, int bits)
{
    return std::make_unique<WavWriter> (fileDestination (file), rate, bits);
}

std::unique_ptr<SampleWriter> makeWavStreamWriter (int descriptor, int rate, int bits, uint64_t frames)
{
    return std::make_unique<WavWriter> (streamDestination (descriptor, rate, bits, frames), rate, bits);
}

std::unique_ptr<SampleWriter> makeFlacWriter (const juce::File& file, int rate, int bits)
{
    return std::make_unique<FlacWriter> (file, -1, rate, bits);
}

std::unique_ptr<SampleWriter> makeFlacWriter (int descriptor, int rate, int bits)
{
    return std::make_unique<FlacWriter> (juce::File(), descriptor, rate, bits);
}
} // namespace velmora::render
