/*
 * Opens a media file with libavformat, notes what each stream is, and on request decodes all of it
 * into plain vectors a test can compare. readMediaFile is the way in: it hands each decoded frame
 * to takeFrame, which copies it into the vector for its kind, and at the end calls
 * topLevelBoxesOf, which walks the file again as raw bytes. Streams are kept in container order,
 * so one index serves packet, decoder and stream entry. When the file cannot be read, only the
 * error is set.
 */
#pragma once

// FFmpeg's headers are plain C and declare no linkage for C++; without this the linker would look
// for mangled names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <cstdint>
#include <string>
#include <vector>

// Video files read back with FFmpeg's demuxers and decoders: what a player finds in them.
namespace velmora::videotest
{
struct StreamFound
{
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    std::string codec;
    int width = 0, height = 0;
    std::string pixelFormat;
    AVRational frameRate { 0, 1 };
    int sampleRate = 0, channels = 0;
};

// A grey picture: the luma plane of a decoded frame, row after row.
struct DecodedPicture
{
    int width = 0, height = 0;
    std::vector<uint8_t> luma;

    // Rows are packed without padding, so at width 100 the pixel (5, 2) is element 205. Both
    // coordinates must lie inside the picture.
    uint8_t at (int x, int y) const { return luma[(size_t) y * (size_t) width + (size_t) x]; }
};

struct MediaFile
{
    std::string error;
    std::vector<StreamFound> streams;
    double seconds = 0;               // the container's duration
    std::vector<float> soundFloats;   // the first channel, for float decoders (AAC)
    std::vector<int32_t> soundInts;   // interleaved, left-justified 32-bit, for integer ones (FLAC)
    std::vector<float> secondChannel; // the second channel of float sound
    std::vector<DecodedPicture> pictures;
    std::vector<std::string> topLevelBoxes; // of an MP4, in file order
};

// Copies what it needs, because the caller reuses the same frame for the next one decoded. Sound
// in a sample format other than the two below adds nothing.
inline void takeFrame (MediaFile& media, const AVFrame* frame, AVMediaType type)
{
    if (type == AVMEDIA_TYPE_VIDEO)
    {
        DecodedPicture picture { frame->width, frame->height, {} };

        // FFmpeg may pad each row, making linesize larger than the width, so rows are copied one
        // by one. One byte is taken per pixel, which presumes 8-bit luma in plane 0.
        for (int y = 0; y < frame->height; ++y)
            picture.luma.insert (picture.luma.end(), frame->data[0] + (ptrdiff_t) y * frame->linesize[0],
                                 frame->data[0] + (ptrdiff_t) y * frame->linesize[0] + frame->width);

        media.pictures.push_back (std::move (picture));
        return;
    }

    const int channels = frame->ch_layout.nb_channels;

    if (frame->format == AV_SAMPLE_FMT_FLTP)
    {
        auto* first = reinterpret_cast<const float*> (frame->data[0]);
        // Planar sound has one plane per channel. Mono has no second plane, so its only channel is
        // recorded twice.
        auto* second = reinterpret_cast<const float*> (frame->data[channels > 1 ? 1 : 0]);
        media.soundFloats.insert (media.soundFloats.end(), first, first + frame->nb_samples);
        media.secondChannel.insert (media.secondChannel.end(), second, second + frame->nb_samples);
    }
    else if (frame->format == AV_SAMPLE_FMT_S32)
    {
        auto* samples = reinterpret_cast<const int32_t*> (frame->data[0]);
        media.soundInts.insert (media.soundInts.end(), samples, samples + frame->nb_samples * channels);
    }
}

inline std::vector<std::string> topLevelBoxesOf (const std::string& path)
{
    std::vector<std::string> boxes;
    FILE* file = std::fopen (path.c_str(), "rb");

    for (unsigned char header[8]; file != nullptr && std::fread (header, 1, 8, file) == 8;)
    {
        // An MP4 box starts with a big-endian 32-bit size, then a four-character type. The size
        // includes these 8 bytes: for a box of 32, 24 are left to skip.
        const uint32_t size =
            (uint32_t) header[0] << 24 | (uint32_t) header[1] << 16 | (uint32_t) header[2] << 8 | header[3];
        boxes.emplace_back ((const char*) header + 4, 4);

        // A size below 8 cannot be skipped by this sum, so the walk ends there, with that box's
        // type already listed.
        if (size < 8 || std::fseek (file, (long) size - 8, SEEK_CUR) != 0)
            break;
    }

    if (file != nullptr)
        std::fclose (file);

    return boxes;
}

// Reads the file's streams, and decodes everything in it when `decode` is set.
inline MediaFile readMediaFile (const std::string& path, bool decode)
{
    MediaFile media;
    AVFormatContext* container = nullptr;

    // One close serves both failures: a failed open leaves the pointer null, which
    // avformat_close_input accepts.
    if (avformat_open_input (&container, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info (container, nullptr) < 0)
    {
        media.error = "FFmpeg cannot read " + path;
        avformat_close_input (&container);
        return media;
    }

    // The duration is counted in microseconds: 2500000 becomes 2.5.
    media.seconds = (double) container->duration / AV_TIME_BASE;
    // Entries stay null when nothing is to be decoded, and the final loop then passes over them.
    std::vector<AVCodecContext*> decoders (container->nb_streams, nullptr);

    for (unsigned n = 0; n < container->nb_streams; ++n)
    {
        const auto* parameters = container->streams[n]->codecpar;
        StreamFound found;
        found.type = parameters->codec_type;
        found.codec = avcodec_get_name (parameters->codec_id);
        found.width = parameters->width;
        found.height = parameters->height;

        if (found.type == AVMEDIA_TYPE_VIDEO)
        {
            const char* name = av_get_pix_fmt_name ((AVPixelFormat) parameters->format);
            found.pixelFormat = name != nullptr ? name : "";
            found.frameRate = container->streams[n]->avg_frame_rate;
        }

        found.sampleRate = parameters->sample_rate;
        found.channels = parameters->ch_layout.nb_channels;
        media.streams.push_back (found);

        if (decode)
        {
            const AVCodec* codec = avcodec_find_decoder (parameters->codec_id);
            decoders[n] = avcodec_alloc_context3 (codec);
            avcodec_parameters_to_context (decoders[n], parameters);
            // The codec parameters carry no time base, so the decoder has to be told the unit of
            // the packets' timestamps.
            decoders[n]->pkt_timebase = container->streams[n]->time_base;
            avcodec_open2 (decoders[n], codec, nullptr);
        }
    }

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();

    const auto receive = [&] (unsigned n)
    {
        // One packet may yield no frame, one or several, so frames are taken until the decoder has
        // none ready.
        while (avcodec_receive_frame (decoders[n], frame) == 0)
            takeFrame (media, frame, media.streams[n].type);
    };

    while (decode && av_read_frame (container, packet) >= 0)
    {
        const auto n = (unsigned) packet->stream_index;

        if (decoders[n] != nullptr && avcodec_send_packet (decoders[n], packet) == 0)
            receive (n);

        av_packet_unref (packet);
    }

    for (unsigned n = 0; n < decoders.size(); ++n)
    {
        if (decoders[n] != nullptr)
        {
            // A null packet tells the decoder that the input is over. Without it, frames still
            // held back, for reordering for example, would be missing from the end.
            avcodec_send_packet (decoders[n], nullptr);
            receive (n);
            avcodec_free_context (&decoders[n]);
        }
    }

    av_frame_free (&frame);
    av_packet_free (&packet);
    avformat_close_input (&container);
    media.topLevelBoxes = topLevelBoxesOf (path);
    return media;
}
} // namespace velmora::videotest
