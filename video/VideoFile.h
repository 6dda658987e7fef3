#pragma once

#include "PictureTimeline.h"
#include "VideoEncoder.h"

#include <cstdint>
#include <functional>
#include <string>

// A render's video: each frame the window's picture at the frame's instant (PictureTimeline), drawn
// only when it changes, with the sound as it comes, interleaved in the file. Where the file goes,
// and the sound's rate and level, are the output's (output/Output.h).
namespace velmora::video
{
// Hands the video's sound, at videoSoundRate and within full scale, to `take` in pieces; false
// when a piece was refused or the sound could not be had.
using SoundPieces = std::function<bool (const std::function<bool (const float*, size_t)>& take)>;

// How many frames a video of that much sound (at the engine's rate) has: enough to show each of
// its instants.
int64_t videoFrameCount (uint64_t soundFrames, int framesPerSecond);

struct VideoContent
{
    const PictureTimeline& timeline;
    std::string folderName; // the data set's, for the caption
    uint64_t soundFrames;   // at the engine's rate
    SoundPieces sound;
};

// Writes the video into the descriptor, a regular file open to read and write, from its start; it
// is not closed. `progress` is told how much is done, from 0 to 1, and may stop it by answering
// false. Empty when the file is complete, else why not.
std::string writeVideoInto (int descriptor, const VideoSettings& settings, const VideoContent& content,
                            const std::function<bool (double)>& progress);
} // namespace velmora::video
