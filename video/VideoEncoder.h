#pragma once

#include "GlyphFont.h"
#include "VideoFormat.h"

#include <cstdint>
#include <memory>
#include <string>

// A video file through FFmpeg's libraries: the pictures as frames of a constant rate, the sound as
// two equal channels at 48 kHz, interleaved as they are given. MP4 is H.264 (libx264, yuv420p) with
// AAC and its index moved to the front so that it plays while it downloads; MKV is FFV1 (grey, as
// drawn, so lossless) with 24-bit FLAC.
namespace velmora::video
{
constexpr int videoSoundRate = 48000;

// Empty if this build of FFmpeg has the encoders of the format, else which one it lacks.
std::string missingEncoder (VideoFormat format);

struct VideoSettings
{
    VideoFormat format = VideoFormat::mp4;
    VideoSize size = {};
    int framesPerSecond = 30;
};

class VideoEncoder
{
public:
    VideoEncoder();
    ~VideoEncoder();

    VideoEncoder (const VideoEncoder&) = delete;
    VideoEncoder& operator= (const VideoEncoder&) = delete;

    // Starts the file and its two streams in the descriptor, a regular file open to read and write,
    // from its start (DescriptorIo.h); it is not closed. Empty on success, else why not.
    std::string open (int descriptor, const VideoSettings& settings);

    // The next samples of the sound, in [-1, 1]; false once anything failed.
    bool addSound (const float* mono, size_t count);

    // Samples of sound given so far.
    int64_t soundGiven() const noexcept;

    // The next frame: the picture given (of the video's size), or with none the picture of the frame
    // before again. False once anything failed.
    bool addFrame (const GreyImage* picture);

    int64_t framesGiven() const noexcept;

    // Sends what the encoders still hold and completes the file. Empty on success, else why not.
    std::string finish();

private:
    struct State;
    std::unique_ptr<State> state;
};
} // namespace velmora::video
