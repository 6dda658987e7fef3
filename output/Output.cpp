/*
 * Turns a path and an optional format name into a request, checks it, and carries it out as an
 * audio file or a video, depending on whether the request holds video settings. Audio is handed on
 * to the audio file functions, while a video is put together here: a first pass finds the gain,
 * then the encoder pulls the scaled sound in pieces into a temporary file. That file gets its name
 * only if nothing failed or was stopped.
 */
#include "Output.h"

#include "AudioFileOutput.h"
#include "OutputTarget.h"
#include "Resampling.h"

#include "video/VideoFile.h"

#include <algorithm>

namespace velmora::output
{
namespace
{
std::string videoTargetProblem (const OutputTarget& target)
{
    // Asking as a streamable format lets a pipe or device through here, so that it gets the
    // message about videos below.
    if (const auto problem = target.problem (true); ! problem.empty())
        return problem;

    // Both formats go back in their file once the pictures and sound are in.
    if (target.isStream())
        return "a video cannot be written as a stream (a pipe, a device or standard output): name a file";

    return {};
}

// The sound at 48 kHz through the same resampler as an audio file at that rate, kept within full
// scale as an audio file is, with the pictures, into a file that takes its name once complete.
Result writeVideo (const Request& request, const NativeSound& sound, const video::PictureTimeline& pictures)
{
    Result result;
    OutputTarget target (request.path, request.standardOutput);

    if (result.error = videoTargetProblem (target); ! result.error.empty())
        return result;

    // The pass for the sound's peak costs little beside the encoding that follows it.
    constexpr double peakShare = 0.02;
    bool stopped = false;
    // A false answer is kept in `stopped`, so that a stop can later be told from a failure.
    // Without a progress function the work simply goes on.
    const auto progress = [&request, &stopped] (double done)
    { return ! request.progress || ! (stopped = ! request.progress (done)); };
    // This pass runs before the target is opened, so a stop here leaves no temporary file. Its
    // progress fills 0 to 0.02 and the encoding fills the rest: half the encoding reports 0.51.
    const float gain =
        gainAgainstClipping (video::videoSoundRate, request.periodic, sound, result.notice,
                             [&progress] (double done) { return progress (peakShare * done); });

    if (stopped)
    {
        result.error = stoppedBeforeComplete;
        return result;
    }

    if (result.error = target.open (false); ! result.error.empty())
        return result;

    std::vector<float> scaled;
    // The sound is a function that the encoder calls with its own `take`, whose false answer is
    // passed back to forEachPiece(). It captures `gain`, `scaled` and `sound` by reference, so
    // they must outlive the writeVideoInto() call.
    const video::VideoContent content { pictures, request.folderName, sound.size(),
                                        [&] (const std::function<bool (const float*, size_t)>& take)
                                        {
                                            return forEachPiece (
                                                video::videoSoundRate, request.periodic, sound,
                                                [&] (const float* piece, size_t count)
                                                {
                                                    if (gain == 1.0f)
                                                        return take (piece, count);

                                                    scaled.assign (piece, piece + count);

                                                    // The clamp catches a peak that rounding in the
                                                    // product leaves just above 1.
                                                    for (auto& s : scaled)
                                                        s = std::clamp (s * gain, -1.0f, 1.0f);

                                                    return take (scaled.data(), count);
                                                });
                                        } };
    const auto problem = video::writeVideoInto (target.temporaryDescriptor(), *request.video, content,
                                                [&progress] (double done)
                                                { return progress (peakShare + (1.0 - peakShare) * done); });

    // A stop may also come back as a problem from the encoder, so it is looked at first. In both
    // cases complete() is not reached.
    if (stopped)
        result.error = stoppedBeforeComplete;
    else if (! problem.empty())
        result.error = problem;
    else
        result.error = target.complete();

    return result;
}
} // namespace

std::optional<Request> requestFor (const std::string& path, const std::optional<std::string>& formatName)
{
    Request request;
    request.path = path;
    // A format name decides alone; the extension counts only when no name is given.
    const auto videoFormat =
        formatName ? video::videoFormatFromName (*formatName) : video::videoFormatForPath (path);

    if (videoFormat)
    {
        request.video = video::VideoSettings { *videoFormat };
        return request;
    }

    if (formatName)
    {
        const auto format = fileFormatFromName (*formatName);

        if (! format)
            return std::nullopt;

        request.format = *format;
        return request;
    }

    // An unknown extension such as ".ogg" must be turned away here, because fileFormatForPath()
    // would answer it with float WAV.
    if (const auto extension = video::extensionOf (path);
        ! extension.empty() && extension != "wav" && extension != "flac")
        return std::nullopt;

    request.format = fileFormatForPath (path);
    return request;
}

std::string checkWritable (const Request& request)
{
    if (! request.video)
        return checkWritable (request.path, request.format, request.standardOutput);

    if (const auto missing = video::missingEncoder (request.video->format); ! missing.empty())
        return missing;

    // writeVideo() asks this again, since the target can change during a long render.
    return videoTargetProblem (OutputTarget (request.path, request.standardOutput));
}

Result write (const Request& request, const NativeSound& sound, const video::PictureTimeline& pictures)
{
    return request.video ? writeVideo (request, sound, pictures) : writeAudioFile (request, sound);
}

Result exportLoop (Request request, const std::vector<float>& loop, int loopCount,
                   const std::vector<double>& displaySpectrum, const session::ControlValues& controls)
{
    video::PictureTimeline pictures;

    // The single record at 0 has no successor, so one picture holds throughout. An audio export
    // leaves the timeline empty.
    if (request.video)
    {
        pictures.setSpectrum (displaySpectrum.data());
        pictures.record (0, controls);
    }

    request.periodic = true;
    // SoundInMemory only refers to `loop`, so the repeats take no extra memory, and the temporary
    // object lives until write() returns.
    return write (request, SoundInMemory (loop, loopCount), pictures);
}
} // namespace velmora::output
