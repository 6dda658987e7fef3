/*
 * Encodes grey pictures and mono sound into an MP4 or Matroska file over an open descriptor. open
 * sets up both encoders and their streams, then hooks up the descriptor and writes the header.
 * After that addSound collects samples into encoder-sized frames and addFrame sends pictures; both
 * go through send, which hands a frame to an encoder and drains its finished packets into the
 * container. The first failure is kept in problem and stops further encoding, and finish flushes
 * everything, writes the trailer and returns that problem.
 */
#include "VideoEncoder.h"

#include "DescriptorIo.h"

#include "engine/OutputSample.h"

// FFmpeg's headers are plain C and do not declare this themselves; without it the linker would
// look for C++ names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace velmora::video
{
namespace
{
const char* pictureEncoderName (VideoFormat format)
{
    return format == VideoFormat::mp4 ? "libx264" : "ffv1";
}

const char* soundEncoderName (VideoFormat format)
{
    return format == VideoFormat::mp4 ? "aac" : "flac";
}

std::string describe (int error)
{
    // Told apart because it is the one failure put in words of its own.
    if (error == AVERROR (ENOSPC))
        return "the disk is full";

    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror (error, text, sizeof text);
    std::string line = text;

    // The text usually follows a colon in a longer message, so it starts in lower case: "Invalid
    // argument" becomes "invalid argument".
    if (! line.empty())
        line[0] = (char) std::tolower ((unsigned char) line[0]);

    return line;
}

// FFmpeg's free functions take the address of a pointer in order to null it; in these deleters
// that is only the local copy, which is enough because unique_ptr drops its own.
struct CodecContextDeleter
{
    void operator() (AVCodecContext* c) const { avcodec_free_context (&c); }
};

struct FrameDeleter
{
    void operator() (AVFrame* f) const { av_frame_free (&f); }
};

struct PacketDeleter
{
    void operator() (AVPacket* p) const { av_packet_free (&p); }
};

using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
} // namespace

// Looks for the picture encoder first, then the sound encoder, and names the first one absent.
// open calls this before anything else, so openPicture and openSound can count on finding theirs.
std::string missingEncoder (VideoFormat format)
{
    for (const char* name : { pictureEncoderName (format), soundEncoderName (format) })
        if (avcodec_find_encoder_by_name (name) == nullptr)
            return std::string ("this build of FFmpeg has no ") + name + " encoder";

    return {};
}

struct VideoEncoder::State
{
    VideoSettings settings;
    AVFormatContext* container = nullptr;
    // True from the moment the container has its I/O context until finish has released it; the
    // destructor goes by it when encoding is abandoned midway.
    bool fileOpen = false;
    CodecContext picture, sound;
    AVStream* pictureStream = nullptr;
    AVStream* soundStream = nullptr;
    Frame pictureFrame, soundFrame;
    Packet packet { av_packet_alloc() };
    SwsContext* converter = nullptr;
    std::vector<float> pendingSound;
    // soundTaken counts the samples the caller gave and soundSent those moved into frames; the
    // difference is the size of pendingSound. soundSent and framesSent also serve as the next
    // timestamps.
    int64_t soundSent = 0, soundTaken = 0, framesSent = 0;
    std::string problem;

    ~State()
    {
        sws_freeContext (converter);

        if (container != nullptr)
        {
            // avformat_free_context does not free a custom I/O context, so that has to go first,
            // while the container still points to it. The descriptor itself stays open.
            if (fileOpen)
                endWritingIntoDescriptor (container);

            avformat_free_context (container);
        }
    }

    bool fail (const std::string& why)
    {
        // Only the first reason is kept, since later failures tend to follow from it. Returning
        // false lets callers write return fail (...).
        if (problem.empty())
            problem = why;

        return false;
    }

    // Moves every packet the encoder has ready into the file.
    bool drain (AVCodecContext* codec, AVStream* stream)
    {
        for (;;)
        {
            const int got = avcodec_receive_packet (codec, packet.get());

            // EAGAIN means the encoder wants more input before it gives another packet, EOF that
            // it has been flushed empty. Neither is a failure.
            if (got == AVERROR (EAGAIN) || got == AVERROR_EOF)
                return true;

            if (got < 0)
                return fail ("the " + std::string (codec->codec->name) +
                             " encoder failed: " + describe (got));

            // The encoder counts in its own time base, but writing the header may have given the
            // stream another. From 1/30 to 1/1000, for example, a timestamp of 3 becomes 100.
            av_packet_rescale_ts (packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;

            // The call takes over the packet's data and leaves the packet blank for the next
            // round; it may hold packets back to put sound and picture in order of time. On
            // failure the I/O context's error is preferred, as it names the cause, such as a full
            // disk.
            if (const int written = av_interleaved_write_frame (container, packet.get()); written < 0)
                return fail (describe (
                    container->pb != nullptr && container->pb->error < 0 ? container->pb->error : written));
        }
    }

    // A null frame tells the encoder that no more will come, and the drain then brings out all it
    // held back. Draining after each frame also keeps the encoder from refusing the next one
    // because its output is full.
    bool send (AVCodecContext* codec, AVStream* stream, const AVFrame* frame)
    {
        if (const int sent = avcodec_send_frame (codec, frame); sent < 0)
            return fail ("the " + std::string (codec->codec->name) + " encoder refused: " + describe (sent));

        return drain (codec, stream);
    }

    // One frame of sound from the first `count` pending samples, both channels the same.
    bool sendSound (int count)
    {
        auto* frame = soundFrame.get();

        // The encoder may still hold a reference to the last frame's buffer, so this must come
        // before the samples are overwritten.
        if (av_frame_make_writable (frame) < 0)
            return fail ("no memory for the sound");

        // count is the encoder's frame size except in finish, which may send a shorter rest; only
        // the last frame may be short.
        frame->nb_samples = count;

        // FLTP is planar, with a separate array for each channel; the other format interleaves
        // left and right in data[0].
        if (sound->sample_fmt == AV_SAMPLE_FMT_FLTP)
        {
            for (int channel = 0; channel < 2; ++channel)
                std::copy_n (pendingSound.data(), count, reinterpret_cast<float*> (frame->data[channel]));
        }
        else
        {
            // 24-bit samples in the top of 32, rounded as the audio files' are.
            auto* out = reinterpret_cast<int32_t*> (frame->data[0]);

            // The shift is done unsigned so that negative samples are well defined: a quantised 1
            // becomes 256 and -1 becomes -256.
            for (int n = 0; n < count; ++n)
                out[2 * n] = out[2 * n + 1] =
                    (int32_t) ((uint32_t) quantise (pendingSound[(size_t) n], 24) << 8);
        }

        // The timestamp is the number of samples sent before this frame, which fits the time base
        // of one over the sound rate.
        frame->pts = soundSent;
        soundSent += count;
        pendingSound.erase (pendingSound.begin(), pendingSound.begin() + count);
        return send (sound.get(), soundStream, frame);
    }

    // The order matters: the encoder is opened first, because its stream copies parameters that
    // avcodec_open2 fills in, and the frame is then allocated in the encoder's format. That one
    // frame is used again for each picture.
    std::string openPicture (const VideoSettings& s)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name (pictureEncoderName (s.format));
        picture.reset (avcodec_alloc_context3 (codec));
        auto* c = picture.get();
        c->width = s.size.width;
        c->height = s.size.height;
        c->time_base = { 1, s.framesPerSecond };
        c->framerate = { s.framesPerSecond, 1 };
        c->thread_count = 0; // as many as the machine has

        AVDictionary* options = nullptr;

        if (s.format == VideoFormat::mp4)
        {
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            c->color_range = AVCOL_RANGE_MPEG;
            c->colorspace = AVCOL_SPC_BT709;
            c->color_primaries = AVCOL_PRI_BT709;
            c->color_trc = AVCOL_TRC_BT709;
            c->gop_size = 2 * s.framesPerSecond; // a key frame every two seconds, to seek in a talk
            // A white line on black that changes only with a move: the fastest analysis loses little
            // on it, and CABAC's coding makes a minute about a sixth smaller for a little time.
            av_dict_set (&options, "preset", "ultrafast", 0);
            av_dict_set (&options, "x264-params", "cabac=1", 0);
            av_dict_set (&options, "crf", "20", 0);
        }
        else
        {
            c->pix_fmt = AV_PIX_FMT_GRAY8; // the picture as drawn
            // Each frame is a key frame, so it can be decoded without the ones before it.
            c->gop_size = 1;
            // Version 3 of the FFV1 format is what allows slices with checksums: four slices can
            // be coded in parallel, and damage to one can be detected.
            av_dict_set (&options, "level", "3", 0);
            av_dict_set (&options, "slices", "4", 0);
            av_dict_set (&options, "slicecrc", "1", 0);
        }

        // Some containers keep the codec's setup data once in their header instead of in the
        // packets. The encoder has to know before it is opened, so that it puts the data where the
        // stream parameters pick it up.
        if (container->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        const int opened = avcodec_open2 (c, codec, &options);
        // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed
        // whether opening succeeded or not.
        av_dict_free (&options);

        if (opened < 0)
            return std::string ("the ") + codec->name + " encoder could not start: " + describe (opened);

        pictureStream = avformat_new_stream (container, nullptr);
        avcodec_parameters_from_context (pictureStream->codecpar, c);
        pictureStream->time_base = c->time_base;
        pictureStream->avg_frame_rate = c->framerate;

        pictureFrame.reset (av_frame_alloc());
        pictureFrame->format = c->pix_fmt;
        pictureFrame->width = c->width;
        pictureFrame->height = c->height;

        if (av_frame_get_buffer (pictureFrame.get(), 0) < 0)
            return "no memory for the picture";

        // The encoder wants YUV here while pictures are drawn in grey. The size stays the same, so
        // this only changes the pixel format.
        if (s.format == VideoFormat::mp4)
            converter = sws_getContext (c->width, c->height, AV_PIX_FMT_GRAY8, c->width, c->height,
                                        c->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);

        return {};
    }

    std::string openSound (const VideoSettings& s)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name (soundEncoderName (s.format));
        sound.reset (avcodec_alloc_context3 (codec));
        auto* c = sound.get();
        c->sample_rate = videoSoundRate;
        c->time_base = { 1, videoSoundRate };
        av_channel_layout_default (&c->ch_layout, 2);

        if (s.format == VideoFormat::mp4)
        {
            c->sample_fmt = AV_SAMPLE_FMT_FLTP;
            c->bit_rate = 192000;
        }
        else
        {
            c->sample_fmt = AV_SAMPLE_FMT_S32;
            // The samples travel in 32-bit words; this tells the encoder that only 24 bits of each
            // carry sound.
            c->bits_per_raw_sample = 24;
        }

        if (container->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        // FFmpeg's fast AAC coder takes half the time of its default two-loop one, and its sound
        // follows the render closer on this material: 63 dB of signal to error against 43
        // (tests/test_video.cpp measures it).
        AVDictionary* options = nullptr;

        if (s.format == VideoFormat::mp4)
            av_dict_set (&options, "aac_coder", "fast", 0);

        const int opened = avcodec_open2 (c, codec, &options);
        av_dict_free (&options);

        if (opened < 0)
            return std::string ("the ") + codec->name + " encoder could not start: " + describe (opened);

        soundStream = avformat_new_stream (container, nullptr);
        avcodec_parameters_from_context (soundStream->codecpar, c);
        soundStream->time_base = c->time_base;

        soundFrame.reset (av_frame_alloc());
        soundFrame->format = c->sample_fmt;
        soundFrame->sample_rate = c->sample_rate;
        // The encoder sets frame_size when it is opened, and the buffer allocated below has room
        // for just that many samples, so sendSound must not be given more.
        soundFrame->nb_samples = c->frame_size;
        av_channel_layout_copy (&soundFrame->ch_layout, &c->ch_layout);

        if (av_frame_get_buffer (soundFrame.get(), 0) < 0)
            return "no memory for the sound";

        return {};
    }
};

VideoEncoder::VideoEncoder() : state (std::make_unique<State>()) {}
VideoEncoder::~VideoEncoder() = default;

// A failure here is returned and not kept in problem, so the other calls may follow only when the
// result was empty. Both streams have to exist before the header is written, and the descriptor is
// attached just before that.
std::string VideoEncoder::open (int descriptor, const VideoSettings& settings)
{
    auto& s = *state;
    s.settings = settings;

    // What goes wrong is told in one line of Velmora's own; FFmpeg's lines would only repeat it.
    av_log_set_level (AV_LOG_QUIET);

    if (const auto missing = missingEncoder (settings.format); ! missing.empty())
        return missing;

    const char* muxer = settings.format == VideoFormat::mp4 ? "mp4" : "matroska";

    if (avformat_alloc_output_context2 (&s.container, nullptr, muxer, nullptr) < 0 || s.container == nullptr)
        return std::string ("this build of FFmpeg cannot write ") + muxer;

    // The same render makes the same file: no time of day, no random identifiers.
    s.container->flags |= AVFMT_FLAG_BITEXACT;

    if (auto problem = s.openPicture (settings); ! problem.empty())
        return problem;

    if (auto problem = s.openSound (settings); ! problem.empty())
        return problem;

    if (auto problem = writeIntoDescriptor (s.container, descriptor); ! problem.empty())
        return problem;

    // Set before the header is written, so that the I/O context is released even if that fails.
    s.fileOpen = true;

    AVDictionary* muxing = nullptr;

    // Moves the index to the front of the file, so that playback can start before all of it has
    // arrived. The muxer does this at the trailer and reads back what it wrote.
    if (settings.format == VideoFormat::mp4)
        av_dict_set (&muxing, "movflags", "+faststart", 0);

    const int header = avformat_write_header (s.container, &muxing);
    av_dict_free (&muxing);
    return header < 0 ? describe (header) : std::string();
}

bool VideoEncoder::addSound (const float* mono, size_t count)
{
    auto& s = *state;

    // After a failure nothing more is taken in; the reason waits in problem until finish returns
    // it.
    if (! s.problem.empty())
        return false;

    s.pendingSound.insert (s.pendingSound.end(), mono, mono + count);
    s.soundTaken += (int64_t) count;

    // Only full frames go out and the rest waits for the next call. With a frame size of 1024,
    // 2500 pending samples make two frames and leave 452.
    while ((int) s.pendingSound.size() >= s.sound->frame_size)
        if (! s.sendSound (s.sound->frame_size))
            return false;

    return true;
}

int64_t VideoEncoder::soundGiven() const noexcept
{
    return state->soundTaken;
}

// A null picture sends the previous pixels again under a new timestamp, without drawing or
// converting. The first call therefore has to bring a picture, of the size given in the settings.
bool VideoEncoder::addFrame (const GreyImage* picture)
{
    auto& s = *state;

    if (! s.problem.empty())
        return false;

    auto* frame = s.pictureFrame.get();

    if (picture != nullptr)
    {
        // The encoder may still hold the frame before; it keeps its own copy then.
        if (av_frame_make_writable (frame) < 0)
            return s.fail ("no memory for the picture");

        if (s.converter != nullptr)
        {
            const uint8_t* planes[] = { picture->pixels.data() };
            const int strides[] = { picture->width };
            sws_scale (s.converter, planes, strides, 0, picture->height, frame->data, frame->linesize);
        }
        else
        {
            // Copied row by row, because FFmpeg may pad its rows: linesize can be larger than the
            // picture's width.
            for (int y = 0; y < picture->height; ++y)
                std::copy_n (picture->row (y), picture->width,
                             frame->data[0] + (ptrdiff_t) y * frame->linesize[0]);
        }
    }

    // The timestamp counts in frames: at 25 frames a second, number 50 is shown two seconds in.
    frame->pts = s.framesSent++;
    return s.send (s.picture.get(), s.pictureStream, frame);
}

int64_t VideoEncoder::framesGiven() const noexcept
{
    return state->framesSent;
}

std::string VideoEncoder::finish()
{
    auto& s = *state;

    // The samples too few for a full frame go out first, before the encoder is told that the sound
    // has ended.
    if (s.problem.empty() && ! s.pendingSound.empty())
        s.sendSound ((int) s.pendingSound.size());

    if (s.problem.empty())
        s.send (s.sound.get(), s.soundStream, nullptr);

    if (s.problem.empty())
        s.send (s.picture.get(), s.pictureStream, nullptr);

    // The trailer comes after both flushes, since it closes the index over all packets written.
    if (s.problem.empty())
        if (const int ended = av_write_trailer (s.container); ended < 0)
            s.fail (describe (ended));

    // Runs after a failure too, so the I/O context is released either way. A write error may show
    // up only when the last buffered bytes go out, so it is checked even after a good trailer.
    if (s.fileOpen)
    {
        const int ioError = endWritingIntoDescriptor (s.container);
        s.fileOpen = false;

        if (ioError < 0)
            s.fail (describe (ioError));
    }

    return s.problem;
}
} // namespace velmora::video
