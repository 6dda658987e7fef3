#include "RenderOptions.h"

#include "Options.h"

#include "score/Moves.h"
#include "score/Words.h"
#include "video/VideoEncoder.h"

namespace velmora::cli
{
namespace
{
using score::quotedWord;

// What is written where: an audio file or a video, as --format or else the file name says (the
// output's one choice), and the options that belong to one kind of output only.
void chooseOutput (RenderOptions& options)
{
    const auto& output = *options.output;
    const auto request = output::requestFor (output, options.formatName);

    // --format's names are checked as it is read: only an extension is left to refuse here.
    if (! request)
        throw Refusal { "cannot tell the format of " + quotedWord (output) + " from its extension " +
                        quotedWord ("." + video::extensionOf (output)) +
                        ": name it .wav, .flac, .mp4 or .mkv, or give --format" };

    options.request = *request;

    if (auto& video = options.request.video)
    {
        if (options.rate && *options.rate != video::videoSoundRate)
            throw Refusal { "--rate: a video's sound is always 48000 Hz" };

        video->size = options.size.value_or (video->size);
        video->framesPerSecond = options.framesPerSecond.value_or (video->framesPerSecond);
    }
    else if (options.size || options.framesPerSecond)
    {
        throw Refusal { std::string (options.size ? "--size" : "--fps") +
                        " is for a video: name the output .mp4 or .mkv, or give --format mp4 or mkv" };
    }

    options.request.rate = options.rate.value_or (output::nativeRate);
    // A command line waits for a FIFO's reader, as a shell's pipe would.
    options.request.waitForReader = true;
}
} // namespace

RenderOptions parseRenderOptions (const std::vector<std::string>& words)
{
    auto read = readRenderWords (words);
    const auto& reading = read.reading;
    auto& options = read.options;

    if (reading.helpAsked)
    {
        RenderOptions help;
        help.helpAsked = true;
        return help;
    }

    if (reading.mistake)
        throw Refusal { *reading.mistake };

    const auto& folders = reading.folders;

    if (folders.empty())
        throw Refusal { "no data folder given (see velmora render --help)" };

    if (folders.size() > 1)
        throw Refusal { "one data folder, not " + std::to_string (folders.size()) + ": " +
                        quotedWord (folders[1]) + " is one too many" +
                        (reading.optionAfterEnd
                             ? " (after \"--\" every word is a folder: give the options before it)"
                             : "") };

    if (reading.ruleBroken)
        throw Refusal { *reading.ruleBroken };

    options.folder = folders.front();
    chooseOutput (options);

    // The order in which the options' moves are made after the load.
    for (const auto& move : { read.fileNumber, read.blend, read.band, read.peakWidth, read.gain })
        if (move)
            options.moves.push_back (*move);

    return options;
}
} // namespace velmora::cli
