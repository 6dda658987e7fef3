#include "AudioFileWriters.h"

#include "engine/OutputSample.h"
#include "posix/Posix.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace velmora::output
{
namespace
{
// libsndfile's settings for a file of this program: two channels; 16- or 24-bit or float WAV (with
// the fact chunk that samples other than integers call for); RF64 where the sound passes what a
// WAV can count (4 GiB); FLAC, 16 or 24 bits.
SF_INFO infoFor (Container container, int rate, int bits, uint64_t frames)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 2;
    const int samples = bits == 16 ? SF_FORMAT_PCM_16 : (bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);

    if (container == Container::flac)
        info.format = SF_FORMAT_FLAC | samples;
    else if (frames * 2 * (uint64_t) (bits / 8) >= largestWavData)
        info.format = SF_FORMAT_RF64 | samples;
    else
        info.format = SF_FORMAT_WAV | samples;

    return info;
}

// No PEAK chunk: it would hold what a header sent before the samples cannot know. libsndfile 1.2
// leaves the chunk's room as padding, so the header is the same for any samples. (RF64 files of
// float samples keep theirs: libsndfile 1.2 cannot leave it out of them.)
void leaveOutPeakChunk (SNDFILE* handle)
{
    sf_command (handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

// A file's first bytes in memory, for libsndfile's virtual I/O: what is written past `kept` only
// makes the file longer.
struct MemoryFile
{
    std::vector<char> bytes;
    sf_count_t position = 0, length = 0, kept = 1 << 20;
};

MemoryFile& memoryOf (void* file)
{
    return *static_cast<MemoryFile*> (file);
}

SF_VIRTUAL_IO memoryIo()
{
    SF_VIRTUAL_IO io {};
    io.get_filelen = [] (void* f) { return memoryOf (f).length; };
    io.seek = [] (sf_count_t offset, int whence, void* f)
    {
        auto& file = memoryOf (f);
        file.position =
            offset + (whence == SEEK_CUR ? file.position : (whence == SEEK_END ? file.length : 0));
        return file.position;
    };
    io.read = [] (void*, sf_count_t, void*) { return (sf_count_t) 0; };
    io.write = [] (const void* from, sf_count_t count, void* f)
    {
        auto& file = memoryOf (f);
        const auto inMemory = std::clamp (file.kept - file.position, (sf_count_t) 0, count);

        if (inMemory > 0)
        {
            if (file.bytes.size() < (size_t) (file.position + inMemory))
                file.bytes.resize ((size_t) (file.position + inMemory));

            std::memcpy (file.bytes.data() + file.position, from, (size_t) inMemory);
        }

        file.position += count;
        file.length = std::max (file.length, file.position);
        return count;
    };
    io.tell = [] (void* f) { return memoryOf (f).position; };
    return io;
}

// A descriptor that cannot go back (a pipe, a device), for libsndfile's virtual I/O. libsndfile
// writes a WAV's header first with no lengths and goes back for it at the end; the header with
// the final lengths is sent at once instead. What libsndfile writes where the header stands is
// kept, and at the end must be exactly what was sent; what it writes after the header goes on
// to the descriptor in order.
struct HeaderFirstStream
{
    int descriptor;
    std::vector<char> sent, asWritten;
    sf_count_t position = 0, end = 0;
    std::string problem;
};

HeaderFirstStream& streamOf (void* file)
{
    return *static_cast<HeaderFirstStream*> (file);
}

SF_VIRTUAL_IO headerFirstIo()
{
    SF_VIRTUAL_IO io {};
    io.get_filelen = [] (void* f) { return streamOf (f).end; };
    io.seek = [] (sf_count_t offset, int whence, void* f)
    {
        auto& stream = streamOf (f);
        const auto to =
            offset + (whence == SEEK_CUR ? stream.position : (whence == SEEK_END ? stream.end : 0));

        if (to > (sf_count_t) stream.sent.size() && to != stream.end)
            return (sf_count_t) -1;

        return stream.position = to;
    };
    io.read = [] (void*, sf_count_t, void*) { return (sf_count_t) 0; };
    io.write = [] (const void* from, sf_count_t count, void* f)
    {
        auto& stream = streamOf (f);
        auto* bytes = static_cast<const char*> (from);
        sf_count_t taken = 0;

        for (; taken < count && stream.position < (sf_count_t) stream.sent.size(); ++taken)
            stream.asWritten[(size_t) stream.position++] = *bytes++;

        if (taken == count)
            return count;

        if (stream.position != stream.end || ! stream.problem.empty() ||
            ! posix::writeAll (stream.descriptor, bytes, (size_t) (count - taken), stream.problem))
            return taken;

        stream.position = stream.end += count - taken;
        return count;
    };
    io.tell = [] (void* f) { return streamOf (f).position; };
    return io;
}

// Every writer: libsndfile, given mono pieces, writes them to both channels as the window plays
// them. A stream's state, where there is one, lives as long as the writer.
class SoundFileWriter final : public SampleWriter
{
public:
    SoundFileWriter (SNDFILE* opened, int bits, std::unique_ptr<HeaderFirstStream> stream = {})
        : bits (bits), handle (opened), stream (std::move (stream))
    {
        if (handle == nullptr)
            problem = sf_strerror (nullptr);
        else
            leaveOutPeakChunk (handle);
    }

    // A writer that writes nothing, for the reason given.
    static std::unique_ptr<SampleWriter> refusing (std::string why)
    {
        auto writer = std::make_unique<SoundFileWriter> (nullptr, 32);
        writer->problem = std::move (why);
        return writer;
    }

    ~SoundFileWriter() override
    {
        if (handle != nullptr)
            sf_close (handle);
    }

    bool write (const float* mono, size_t count) override
    {
        if (handle == nullptr || ! problem.empty())
            return false;

        sf_count_t written = 0;

        if (bits == 32)
        {
            floats.resize (count * 2);

            for (size_t n = 0; n < count; ++n)
                floats[2 * n] = floats[2 * n + 1] = mono[n];

            written = sf_writef_float (handle, floats.data(), (sf_count_t) count);
        }
        else
        {
            // libsndfile takes integers left-justified in 32 bits and keeps their top bits.
            ints.resize (count * 2);

            for (size_t n = 0; n < count; ++n)
                ints[2 * n] = ints[2 * n + 1] = (int) ((uint32_t) quantise (mono[n], bits) << (32 - bits));

            written = sf_writef_int (handle, ints.data(), (sf_count_t) count);
        }

        if (written == (sf_count_t) count)
            return true;

        problem = stream != nullptr && ! stream->problem.empty() ? stream->problem : sf_strerror (handle);
        return false;
    }

    std::string finish() override
    {
        if (handle == nullptr)
            return problem;

        const int closed = sf_close (handle);
        handle = nullptr;

        if (stream != nullptr && problem.empty() && ! stream->problem.empty())
            problem = stream->problem;

        if (! problem.empty())
            return problem;

        if (closed != 0)
            return sf_error_number (closed);

        if (stream != nullptr && stream->asWritten != stream->sent)
            return "the WAV header sent first was not the writer's";

        return {};
    }

private:
    int bits;
    SNDFILE* handle;
    std::unique_ptr<HeaderFirstStream> stream;
    std::vector<float> floats;
    std::vector<int> ints;
    std::string problem;
};
} // namespace

std::string whyNotWritten (const juce::File& file, const std::string& reason)
{
    // A write cut short by a full disk leaves no error code behind; the disk itself tells.
    if (file.getParentDirectory().getBytesFreeOnVolume() < 65536)
        return "the disk is full";

    return reason.empty() ? "it could not be written" : reason;
}

std::vector<char> wavHeader (int rate, int bits, uint64_t frames)
{
    // libsndfile writes the file into memory, keeping only its header: its lengths are those of the
    // frames written, so that many frames of silence are written.
    MemoryFile file;
    auto io = memoryIo();
    auto info = infoFor (Container::wav, rate, bits, frames);
    SNDFILE* handle = sf_open_virtual (&io, SFM_WRITE, &info, &file);

    if (handle == nullptr)
        return {};

    leaveOutPeakChunk (handle);
    file.kept = file.length;
    const std::vector<float> silence (2 * 65536, 0.0f);

    for (uint64_t left = frames; left > 0;)
    {
        const auto count = (sf_count_t) std::min<uint64_t> (left, 65536);

        if (sf_writef_float (handle, silence.data(), count) != count)
            break;

        left -= (uint64_t) count;
    }

    if (sf_close (handle) != 0 || (sf_count_t) file.bytes.size() != file.kept)
        return {};

    return file.bytes;
}

bool wavStreamable (int bits, uint64_t frames)
{
    return bits != 32 || frames * 2 * (uint64_t) (bits / 8) < largestWavData;
}

std::unique_ptr<SampleWriter> makeFileWriter (Container container, int descriptor, int rate, int bits,
                                              uint64_t frames)
{
    auto info = infoFor (container, rate, bits, frames);
    return std::make_unique<SoundFileWriter> (sf_open_fd (descriptor, SFM_WRITE, &info, SF_FALSE), bits);
}

std::unique_ptr<SampleWriter> makeFlacWriter (int descriptor, int rate, int bits)
{
    auto info = infoFor (Container::flac, rate, bits, 0);
    return std::make_unique<SoundFileWriter> (sf_open_fd (descriptor, SFM_WRITE, &info, SF_FALSE), bits);
}

std::unique_ptr<SampleWriter> makeWavStreamWriter (int descriptor, int rate, int bits, uint64_t frames)
{
    auto stream = std::make_unique<HeaderFirstStream>();
    stream->descriptor = descriptor;
    stream->sent = wavHeader (rate, bits, frames);
    stream->asWritten.assign (stream->sent.size(), 0);
    stream->end = (sf_count_t) stream->sent.size();

    if (! wavStreamable (bits, frames))
        return SoundFileWriter::refusing ("a float WAV of 4 GiB or more cannot be sent into a stream (its "
                                          "header would have to tell the peaks before the sound): choose "
                                          "wav24 or FLAC, or write to a file");

    if (stream->sent.empty())
        return SoundFileWriter::refusing ("the WAV writer refused the format");

    if (! posix::writeAll (descriptor, stream->sent.data(), stream->sent.size(), stream->problem))
        return SoundFileWriter::refusing (stream->problem);

    auto io = headerFirstIo();
    auto info = infoFor (Container::wav, rate, bits, frames);
    SNDFILE* handle = sf_open_virtual (&io, SFM_WRITE, &info, stream.get());
    return std::make_unique<SoundFileWriter> (handle, bits, std::move (stream));
}
} // namespace velmora::output
