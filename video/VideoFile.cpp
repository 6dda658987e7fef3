#include "VideoFile.h"

#include "FrameDrawing.h"

#include "engine/EngineConstants.h"
#include "render/OutputTarget.h"
#include "render/Resampling.h"

#include <algorithm>

namespace velmora::video
{
namespace
{
std::string targetProblem (const render::OutputTarget& target)
{
    if (const auto problem = target.problem (true); ! problem.empty())
        return problem;

    // Both formats go back in their file once the pictures and sound are in.
    if (target.isStream())
        return "a video cannot be written as a stream (a pipe, a device or standard output): name a file";

    return {};
}
} // namespace

int64_t videoFrameCount (uint64_t soundFrames, int framesPerSecond)
{
    const auto native = (int64_t) sampleRate;
    return std::max<int64_t> (1, ((int64_t) soundFrames * framesPerSecond + native - 1) / native);
}

std::string checkVideoWritable (const std::string& path, VideoFormat format)
{
    if (const auto missing = missingEncoder (format); ! missing.empty())
        return missing;

    return targetProblem (render::OutputTarget (path));
}

VideoResult writeVideo (const VideoRequest& request, const render::NativeSound& sound,
                        const PictureTimeline& timeline)
{
    VideoResult result;
    const auto& settings = request.settings;
    render::OutputTarget target (request.path);

    if (result.error = targetProblem (target); ! result.error.empty())
        return result;

    FrameDrawing drawing (settings.size.width, settings.size.height);

    if (result.error = drawing.problem(); ! result.error.empty())
        return result;

    // The pass for the sound's peak costs little beside the encoding that follows it.
    constexpr double peakShare = 0.02;
    bool stopped = false;
    const auto progress = [&request, &stopped] (double done)
    { return ! request.progress || ! (stopped = ! request.progress (done)); };
    const float gain =
        render::gainAgainstClipping (videoSoundRate, request.periodic, sound, result.notice,
                                     [&progress] (double done) { return progress (peakShare * done); });

    if (stopped)
    {
        result.error = render::stoppedBeforeComplete;
        return result;
    }

    if (result.error = target.open (false); ! result.error.empty())
        return result;

    VideoEncoder encoder;

    if (result.error = encoder.open (target.temporaryDescriptor(), settings); ! result.error.empty())
        return result;

    const int fps = settings.framesPerSecond;
    const int64_t frames = videoFrameCount (sound.size(), fps);
    const auto& states = timeline.states();
    const std::vector<double> black ((size_t) binCount, 0.0);
    GreyImage image (settings.size.width, settings.size.height);
    size_t shown = 0;

    // Adds the frames before `end`, each drawn only when its state is another than the last one's.
    const auto addFramesBefore = [&] (int64_t end)
    {
        for (int64_t k = encoder.framesGiven(); k < std::min (end, frames); ++k)
        {
            const size_t index = states.empty() ? 0 : timeline.stateAt (k, fps);
            const bool same = k > 0 && index == shown;
            shown = index;

            if (! same && states.empty())
                drawing.draw (image, black.data(), {});
            else if (! same)
                drawing.draw (image, states[index].heights->data(),
                              captionOf (request.folderName, states[index].controls));

            if (! encoder.addFrame (same ? nullptr : &image))
                return false;
        }

        return true;
    };

    std::vector<float> scaled;
    const bool given =
        render::forEachPiece (
            videoSoundRate, request.periodic, sound,
            [&] (const float* piece, size_t count)
            {
                scaled.assign (piece, piece + count);

                if (gain != 1.0f)
                    for (auto& s : scaled)
                        s = std::clamp (s * gain, -1.0f, 1.0f);

                if (! progress (peakShare +
                                (1.0 - peakShare) * (double) encoder.framesGiven() / (double) frames))
                    return false;

                // The frames whose instants the sound has reached,
                // so that the two streams interleave in the file.
                return encoder.addSound (scaled.data(), count) &&
                       addFramesBefore (encoder.soundGiven() * fps / videoSoundRate + 1);
            }) &&
        addFramesBefore (frames);
    const auto problem = encoder.finish();

    if (stopped)
        result.error = render::stoppedBeforeComplete;
    else if (! problem.empty())
        result.error = problem;
    else if (! given)
        result.error = "it could not be written";
    else
        result.error = target.complete();

    return result;
}

VideoResult exportLoopAsVideo (VideoRequest request, const std::vector<float>& loop, int loopCount,
                               const double* displaySpectrum, const session::ControlValues& controls)
{
    PictureTimeline timeline;
    timeline.setSpectrum (displaySpectrum);
    timeline.record (0, controls);
    request.periodic = true;
    return writeVideo (request, render::SoundInMemory (loop, loopCount), timeline);
}
} // namespace velmora::video
