#include "RenderOptions.h"

#include "engine/EngineConstants.h"
#include "render/Renderer.h"
#include "video/VideoEncoder.h"

#include <cmath>

namespace velmora::cli
{
namespace
{
using render::longestRenderSeconds;
using render::quotedWord;

// The options that take values, and how many: a word after one of them is its value, even one
// that reads like an option.
const std::pair<const char*, int> optionsWithValues[] = {
    { "-o", 1 },      { "--output", 1 }, { "--seconds", 1 },    { "--loops", 1 }, { "--file-number", 1 },
    { "--blend", 1 }, { "--band", 2 },   { "--peak-width", 1 }, { "--gain", 1 },  { "--master", 1 },
    { "--score", 1 }, { "--format", 1 }, { "--rate", 1 },       { "--size", 1 },  { "--fps", 1 },
};

class Arguments
{
public:
    explicit Arguments (const std::vector<std::string>& words) : words (words) {}

    bool done() const { return next >= words.size(); }
    const std::string& take() { return words[next++]; }

    const std::string& valueOf (const std::string& option)
    {
        if (done())
            throw Refusal { option + " needs a value" };

        return take();
    }

    // A file name: "-" is standard input or output, but another word that starts with "-" is
    // an option forgotten its value, which a file of that name would hide.
    const std::string& nameOf (const std::string& option)
    {
        const auto& name = valueOf (option);

        if (name.size() > 1 && name[0] == '-')
            throw Refusal { option + " needs a value, not the option " + quotedWord (name) +
                            " (a file of that name is ./" + name.substr (0, 64) + ")" };

        return name;
    }

    double numberOf (const std::string& option)
    {
        const auto& text = valueOf (option);

        if (const auto value = render::parseNumber (text))
            return *value;

        throw Refusal { option + ": " + quotedWord (text) + " is not a number" };
    }

private:
    const std::vector<std::string>& words;
    size_t next = 0;
};

// Whether the output is a video, from --format or else the file name, and the options that
// belong to one kind of output only.
void checkKindOfOutput (RenderOptions& options)
{
    const auto& output = *options.output;

    if (! options.format && ! options.videoFormat)
    {
        options.videoFormat = video::videoFormatForPath (output);
        const auto extension = video::extensionOf (output);

        if (! options.videoFormat && ! extension.empty() && extension != "wav" && extension != "flac")
            throw Refusal { "cannot tell the format of " + quotedWord (output) + " from its extension " +
                            quotedWord ("." + extension) +
                            ": name it .wav, .flac, .mp4 or .mkv, or give --format" };
    }

    if (options.videoFormat)
    {
        if (options.rate && *options.rate != video::videoSoundRate)
            throw Refusal { "--rate: a video's sound is always 48000 Hz" };
    }
    else if (options.size || options.framesPerSecond)
    {
        throw Refusal { std::string (options.size ? "--size" : "--fps") +
                        " is for a video: name the output .mp4 or .mkv, or give --format mp4 or mkv" };
    }
}

} // namespace

RenderOptions parseRenderOptions (const std::vector<std::string>& given)
{
    // "--option=value" is the same as "--option value".
    std::vector<std::string> words;

    for (const auto& word : given)
    {
        const auto equals = word.find ('=');

        if (word.rfind ("--", 0) == 0 && equals != std::string::npos)
        {
            words.push_back (word.substr (0, equals));
            words.push_back (word.substr (equals + 1));
        }
        else
        {
            words.push_back (word);
        }
    }

    RenderOptions options;
    Arguments args (words);
    std::optional<render::Move> fileNumber, blend, band, peakWidth, gain;
    std::vector<std::string> positional;

    const auto controlMove = [&] (const std::string& option, render::MoveKind kind)
    {
        render::Move move { kind, args.numberOf (option) };

        if (kind == render::MoveKind::band)
            move.upperValue = args.numberOf (option);

        if (const auto problem = render::checkMove (move); ! problem.empty())
            throw Refusal { option + " " + problem };

        return move;
    };

    while (! args.done())
    {
        const auto& word = args.take();

        if (word == "-o" || word == "--output")
            options.output = args.nameOf (word);
        else if (word == "--seconds")
        {
            const double s = args.numberOf (word);

            if (! (s > 0.0 && s <= longestRenderSeconds))
                throw Refusal { "--seconds must be above 0 and at most " +
                                std::to_string ((int) longestRenderSeconds) };

            options.seconds = s;
        }
        else if (word == "--loops")
        {
            const double n = args.numberOf (word);
            const double most = std::floor (longestRenderSeconds * sampleRate / loopLength);

            if (! (n >= 1.0 && n <= most && n == std::floor (n)))
                throw Refusal { "--loops must be a whole number from 1 to " + std::to_string ((int) most) };

            options.loops = (int) n;
        }
        else if (word == "--file-number")
            fileNumber = controlMove (word, render::MoveKind::fileNumber);
        else if (word == "--blend")
            blend = controlMove (word, render::MoveKind::blend);
        else if (word == "--band")
            band = controlMove (word, render::MoveKind::band);
        else if (word == "--peak-width")
            peakWidth = controlMove (word, render::MoveKind::peakWidth);
        else if (word == "--master" || word == "--gain")
            gain = controlMove (word, render::MoveKind::gain);
        else if (word == "--score")
            options.scoreFile = args.nameOf (word);
        else if (word == "--format")
        {
            const auto& name = args.valueOf (word);
            options.format = render::fileFormatFromName (name);
            options.videoFormat = video::videoFormatFromName (name);

            if (! options.format && ! options.videoFormat)
                throw Refusal { "--format: " + quotedWord (name) +
                                " is none of wav16, wav24, wav32f, flac, flac16, mp4, mkv" };
        }
        else if (word == "--rate")
        {
            const double hz = args.numberOf (word);

            if (! (hz == render::nativeRate || (hz >= 8000.0 && hz <= 192000.0 && hz == std::floor (hz))))
                throw Refusal {
                    "--rate must be 5996 (the native rate) or a whole number from 8000 to 192000"
                };

            options.rate = (int) hz;
        }
        else if (word == "--size")
        {
            const auto& text = args.valueOf (word);

            if (options.size = video::parseVideoSize (text); ! options.size)
                throw Refusal { "--size: " + quotedWord (text) + " is not " + video::videoSizeRule() };
        }
        else if (word == "--fps")
        {
            const double fps = args.numberOf (word);

            if (! (fps >= video::fewestFramesPerSecond && fps <= video::mostFramesPerSecond &&
                   fps == std::floor (fps)))
                throw Refusal { "--fps must be a whole number from " +
                                std::to_string (video::fewestFramesPerSecond) + " to " +
                                std::to_string (video::mostFramesPerSecond) };

            options.framesPerSecond = (int) fps;
        }
        else if (word == "--quiet" || word == "-q")
            options.quiet = true;
        else if (word.size() > 1 && word[0] == '-')
            throw Refusal { "unknown option " + quotedWord (word) + " (see velmora render --help)" };
        else
            positional.push_back (word);
    }

    if (positional.empty())
        throw Refusal { "no data folder given (see velmora render --help)" };

    if (positional.size() > 1)
        throw Refusal { "one data folder, not " + std::to_string (positional.size()) + ": " +
                        quotedWord (positional[1]) + " is one too many" };

    if (! options.output)
        throw Refusal { "no output file: give -o OUT" };

    if (options.seconds && options.loops)
        throw Refusal { "give --seconds or --loops, not both" };

    options.folder = positional.front();
    checkKindOfOutput (options);

    // The order in which the options' moves are made after the load.
    for (const auto& move : { fileNumber, blend, band, peakWidth, gain })
        if (move)
            options.moves.push_back (*move);

    return options;
}

bool asksForHelp (const std::vector<std::string>& args)
{
    for (size_t n = 0; n < args.size(); ++n)
    {
        if (args[n] == "-h" || args[n] == "--help")
        {
            return true;
        }

        for (const auto& [option, values] : optionsWithValues)
        {
            if (args[n] == option)
            {
                n += (size_t) values;
                break;
            }
        }
    }

    return false;
}

std::string renderHelp()
{
    return R"(Usage: velmora render FOLDER -o OUT [options]

Writes to OUT what the window plays after FOLDER is loaded, from the loop's start, without a window
or a sound device. With no control options that is the sound after a load with nothing touched
(master 0.5). Each control option acts as that control moved once after the load, in this order:
--file-number, --blend, --band (each thumb that changes moves once), --peak-width, --master.
The analysis lines of the load go to standard output, as in the window.

  -o, --output OUT     the audio or video file to write; it appears only when complete, with the
                       old file's permissions (a symbolic link's target is written). "-"
                       (standard output), a FIFO or a device is written into as a stream,
                       which takes WAV; the analysis lines then go nowhere
  --seconds S          length in seconds (at most 356400, 99 hours; no score time may pass it either)
  --loops N            length in whole three-second loops
                       (default: one loop, or with a score one loop past its last move)
  --file-number N      the "omega vacuum" file number, 1 to 5
  --blend P            the "omega baryon" blend position, 0 (min) to 2 (max)
  --band LOW HIGH      the band-pass filter, in Hz, 40 to 2999
  --peak-width F       the peak bandwidth factor, 0.01 (small) to 1 (large)
  --master G           the master gain, 0 to 1 (--gain G is the same)
  --score FILE         timed moves, one a line: "<seconds> <control> <value>", where control
                       is master (or gain), blend, file-number, band (two values), band-low,
                       band-high or peak-width; "#" starts a comment. Each move is heard from the first
                       1024-frame buffer that starts at or after its time, as in the window.
                       FILE may be "-" (standard input), a FIFO or <(command). A recording's
                       score (Ctrl+R leaves NAME.score beside NAME.wav) also holds "start"
                       lines, where the recording began, "<seconds> load" (FOLDER loaded
                       again), "<seconds> load-begins" and "<seconds> end", which ends the
                       render there unless --seconds or --loops is given
  --format F           wav16, wav24, wav32f, flac, flac16, mp4 or mkv: WAV, FLAC (24 bits
                       unless flac16), a video of H.264 and AAC (mp4) or one of lossless FFV1
                       and FLAC (mkv); by default the name's extension says which (.wav,
                       .flac, .mp4, .mkv; a name without one is wav32f)
  --size WxH           a video's size in pixels, even sides, 320x180 to 3840x2160
                       (default 1280x720)
  --fps N              a video's frames per second, 1 to 120 (default 30)
  --rate HZ            resample to HZ (8000 to 192000); without it the native 5996 Hz
                       (a video's sound is always 48000 Hz)
  -q, --quiet          print nothing on standard output, and no progress on a terminal
  -h, --help           show this text

Errors are one line on standard error and exit status 2.
)";
}

} // namespace velmora::cli
