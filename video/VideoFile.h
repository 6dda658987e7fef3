#pragma once

#include "PictureTimeline.h"
#include "VideoEncoder.h"

#include "render/NativeSound.h"

#include <string>
#include <vector>

// A render written as a video: the sound at 48 kHz through the same resampler as an audio file at
// that rate, and each frame the window's picture at the frame's instant (PictureTimeline), drawn
// only when it changes. The file appears under its name only once complete, as an audio file does.
namespace velmora::video
{
struct VideoRequest
{
    std::string path;
    VideoSettings settings;
    std::string folderName; // the data set's, for the caption
    // The sound is whole repeats of one loop (an export of the playing loop): it is resampled as a
    // loop, as an audio export is.
    bool periodic = false;
    // Told how much of the writing is done.
    render::Progress progress = {};
};

struct VideoResult
{
    std::string error; // empty when the file was written
    std::string notice;
};

// How many frames a video of that much sound has: enough to show each of its instants.
int64_t videoFrameCount (uint64_t soundFrames, int framesPerSecond);

// Whether a video may go to the path, tried before a long render: empty if so, else why not.
std::string checkVideoWritable (const std::string& path, VideoFormat format);

VideoResult writeVideo (const VideoRequest& request, const render::NativeSound& sound,
                        const PictureTimeline& timeline);

// The window's export as a video: the loop that plays now `loopCount` times over, with the view's
// picture of `displaySpectrum` (binCount values, as the engine handed it over) and the controls as
// they stand, for the whole of it.
VideoResult exportLoopAsVideo (VideoRequest request, const std::vector<float>& loop, int loopCount,
                               const double* displaySpectrum, const session::ControlValues& controls);

} // namespace velmora::video
