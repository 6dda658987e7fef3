/*
 * Writes a render's sound and pictures into one video, with the sound setting the pace. The sound
 * source calls back with pieces; each goes to the encoder first, then the frames whose instants it
 * has reached. The encoder's own counters hold the position in both streams, and the first refusal
 * ends the feeding.
 */
#include "VideoFile.h"

#include "FrameDrawing.h"

#include "engine/EngineConstants.h"

#include <algorithm>

namespace velmora::video
{
int64_t videoFrameCount (uint64_t soundFrames, int framesPerSecond)
{
    const auto native = (int64_t) sampleRate;
    // Rounds up: at 30 frames per second, exactly one second of sound gives 30 frames and one
    // sample more gives 31. No sound still gives one.
    return std::max<int64_t> (1, ((int64_t) soundFrames * framesPerSecond + native - 1) / native);
}

std::string writeVideoInto (int descriptor, const VideoSettings& settings, const VideoContent& content,
                            const std::function<bool (double)>& progress)
{
    FrameDrawing drawing (settings.size.width, settings.size.height);

    if (auto problem = drawing.problem(); ! problem.empty())
        return problem;

    VideoEncoder encoder;

    if (auto problem = encoder.open (descriptor, settings); ! problem.empty())
        return problem;

    const auto& timeline = content.timeline;
    const int fps = settings.framesPerSecond;
    const int64_t frames = videoFrameCount (content.soundFrames, fps);
    const auto& states = timeline.states();
    const std::vector<double> black ((size_t) binCount, 0.0);
    GreyImage image (settings.size.width, settings.size.height);
    size_t shown = 0;

    // Adds the frames before `end`, each drawn only when its state is another than the last one's.
    const auto addFramesBefore = [&] (int64_t end)
    {
        // Resumes at the encoder's count, so no frame is added twice. After 48000 samples at 30
        // frames per second, `end` is 31, which takes in frame 30 at one second.
        for (int64_t k = encoder.framesGiven(); k < std::min (end, frames); ++k)
        {
            const size_t index = states.empty() ? 0 : timeline.stateAt (k, fps);
            // Frame 0 is drawn although `shown` starts at 0, as there is no earlier picture to
            // repeat.
            const bool same = k > 0 && index == shown;
            shown = index;

            if (! same && states.empty())
                drawing.draw (image, black.data(), {});
            else if (! same)
                drawing.draw (image, states[index].heights->data(),
                              captionOf (content.folderName, states[index].controls));

            if (! encoder.addFrame (same ? nullptr : &image))
                return false;
        }

        return true;
    };

    const bool given = content.sound (
                           [&] (const float* piece, size_t count)
                           {
                               if (progress && ! progress ((double) encoder.framesGiven() / (double) frames))
                                   return false;

                               // The frames whose instants the sound has reached,
                               // so that the two streams interleave in the file.
                               return encoder.addSound (piece, count) &&
                                      addFramesBefore (encoder.soundGiven() * fps / videoSoundRate + 1);
                           }) &&
                       addFramesBefore (frames);
    // Runs even after a refusal or a stop by `progress`; the encoder's own reason then goes before
    // the general one.
    const auto problem = encoder.finish();

    if (! problem.empty())
        return problem;

    return given ? std::string() : "it could not be written";
}
} // namespace velmora::video
