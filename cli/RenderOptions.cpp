#include "RenderOptions.h"

#include "score/Words.h"
#include "engine/EngineConstants.h"
#include "render/Renderer.h"
#include "video/VideoEncoder.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>

namespace velmora::cli
{
namespace
{
using score::longestRenderSeconds;
using score::quotedWord;

// A file name: "-" is standard input or output, but another word that starts with "-" is an
// option forgotten its value, which a file of that name would hide.
const std::string& nameOf (const std::string& option, const std::string& name)
{
    if (name.size() > 1 && name[0] == '-')
        throw Refusal { option + " needs a value, not the option " + quotedWord (name) +
                        " (a file of that name is ./" + name.substr (0, 64) + ")" };

    return name;
}

double numberOf (const std::string& option, const std::string& text)
{
    if (const auto value = score::parseNumber (text))
        return *value;

    throw Refusal { option + ": " + quotedWord (text) + " is not a number" };
}

double wholeNumberOf (const std::string& option, const std::string& text, double least, double most)
{
    const double n = numberOf (option, text);

    if (! (n >= least && n <= most && n == std::floor (n)))
        throw Refusal { option + " must be a whole number from " + std::to_string ((int) least) + " to " +
                        std::to_string ((int) most) };

    return n;
}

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

const std::string endOfOptions = "--";

// CLI11 takes "--option=" for "--option" alone, which would take the next word for its value;
// given so, the value is the empty word. "--=" is no option, and a folder after "--" is left
// whole; should that "--" be an option's value instead ("-o --"), the option is refused for it.
std::vector<std::string> withEmptyValuesApart (const std::vector<std::string>& words)
{
    std::vector<std::string> apart;
    const auto end = std::find (words.begin(), words.end(), endOfOptions);

    for (auto word = words.begin(); word != end; ++word)
    {
        if (word->size() > 3 && word->rfind ("--", 0) == 0 && word->find ('=') == word->size() - 1)
            apart.insert (apart.end(), { word->substr (0, word->size() - 1), "" });
        else
            apart.push_back (*word);
    }

    apart.insert (apart.end(), end, words.end());
    return apart;
}
} // namespace

RenderOptions parseRenderOptions (const std::vector<std::string>& words)
{
    RenderOptions options;
    std::optional<score::Move> fileNumber, blend, band, peakWidth, gain;
    // The first value refused, and how many words no option had taken before it.
    std::optional<std::pair<Refusal, size_t>> firstRefusal;

    // Each option is one CLI11 option of its own name, so that a message names the word given
    // ("-o" or "--output"); its values are read as the option is met, so that the first mistake
    // in the words is the one told, but only once the words are all read: "--help" anywhere
    // outside an option's values asks for the help whatever else is wrong.
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();

    const auto option = [&] (const std::string& name, int values, auto read)
    {
        app.add_option (name,
                        [&app, &firstRefusal, name, read] (const CLI::results_t& given)
                        {
                            try
                            {
                                read (name, given);
                            }
                            catch (const Refusal& refusal)
                            {
                                if (! firstRefusal)
                                    firstRefusal.emplace (refusal, app.remaining().size());
                            }

                            return true;
                        })
            ->type_size (values)
            ->trigger_on_parse();
    };

    const auto control = [&] (const std::string& name, score::MoveKind kind, std::optional<score::Move>& move)
    {
        option (name, kind == score::MoveKind::band ? 2 : 1,
                [kind, &move] (const std::string& name, const CLI::results_t& given)
                {
                    score::Move made { kind, numberOf (name, given[0]) };

                    if (kind == score::MoveKind::band)
                        made.upperValue = numberOf (name, given[1]);

                    if (const auto problem = score::checkMove (made); ! problem.empty())
                        throw Refusal { name + " " + problem };

                    move = made;
                });
    };

    for (const auto* name : { "-o", "--output" })
        option (name, 1,
                [&] (const std::string& name, const CLI::results_t& given)
                { options.output = nameOf (name, given[0]); });

    option ("--seconds", 1,
            [&] (const std::string& name, const CLI::results_t& given)
            {
                const double s = numberOf (name, given[0]);

                if (! (s > 0.0 && s <= longestRenderSeconds))
                    throw Refusal { "--seconds must be above 0 and at most " +
                                    std::to_string ((int) longestRenderSeconds) };

                options.seconds = s;
            });
    option ("--loops", 1,
            [&] (const std::string& name, const CLI::results_t& given)
            {
                options.loops = (int) wholeNumberOf (
                    name, given[0], 1.0, std::floor (longestRenderSeconds * sampleRate / loopLength));
            });
    control ("--file-number", score::MoveKind::fileNumber, fileNumber);
    control ("--blend", score::MoveKind::blend, blend);
    control ("--band", score::MoveKind::band, band);
    control ("--peak-width", score::MoveKind::peakWidth, peakWidth);
    control ("--master", score::MoveKind::gain, gain);
    control ("--gain", score::MoveKind::gain, gain);
    option ("--score", 1,
            [&] (const std::string& name, const CLI::results_t& given)
            { options.scoreFile = nameOf (name, given[0]); });
    option ("--format", 1,
            [&] (const std::string&, const CLI::results_t& given)
            {
                options.format = output::fileFormatFromName (given[0]);
                options.videoFormat = video::videoFormatFromName (given[0]);

                if (! options.format && ! options.videoFormat)
                    throw Refusal { "--format: " + quotedWord (given[0]) +
                                    " is none of wav16, wav24, wav32f, flac, flac16, mp4, mkv" };
            });
    option ("--rate", 1,
            [&] (const std::string& name, const CLI::results_t& given)
            {
                const double hz = numberOf (name, given[0]);

                if (! (hz == output::nativeRate || (hz >= 8000.0 && hz <= 192000.0 && hz == std::floor (hz))))
                    throw Refusal {
                        "--rate must be 5996 (the native rate) or a whole number from 8000 to 192000"
                    };

                options.rate = (int) hz;
            });
    option ("--size", 1,
            [&] (const std::string&, const CLI::results_t& given)
            {
                if (options.size = video::parseVideoSize (given[0]); ! options.size)
                    throw Refusal { "--size: " + quotedWord (given[0]) + " is not " +
                                    video::videoSizeRule() };
            });
    option ("--fps", 1,
            [&] (const std::string& name, const CLI::results_t& given)
            {
                options.framesPerSecond = (int) wholeNumberOf (name, given[0], video::fewestFramesPerSecond,
                                                               video::mostFramesPerSecond);
            });

    const auto* quiet = app.add_flag ("-q,--quiet");
    const auto* help = app.add_flag ("-h,--help");

    // CLI11 takes its words last first.
    auto reversed = withEmptyValuesApart (words);
    std::reverse (reversed.begin(), reversed.end());
    std::optional<std::string> lacksValue, otherwise;

    try
    {
        app.parse (reversed);
    }
    catch (const CLI::ArgumentMismatch& mismatch)
    {
        // Only the words' end leaves an option short of its values: "--band: 2 required missing".
        const std::string text = mismatch.what();
        lacksValue = text.substr (0, text.find (':'));
    }
    catch (const CLI::ParseError& error)
    {
        // None that these options can raise; should one come, it is still a line, not a crash.
        otherwise = error.what();
    }

    if (help->count() > 0)
    {
        options.helpAsked = true;
        return options;
    }

    // What no option took: the data folder, and words that look like options but are none. CLI11
    // leaves the first "--" that is no option's value among them, and every word after it, where
    // each is a folder whatever it looks like.
    auto rest = app.remaining();
    const auto mark = std::find (rest.begin(), rest.end(), endOfOptions);
    const auto unknown = std::find_if (
        rest.begin(), mark, [] (const std::string& word) { return word.size() > 1 && word[0] == '-'; });

    if (firstRefusal && firstRefusal->second <= (size_t) (unknown - rest.begin()))
        throw firstRefusal->first;

    if (unknown != mark)
    {
        // CLI11 takes a flag out of "-q=1" and leaves "-=1": the word given is named.
        auto named = unknown->rfind ("--", 0) == 0 ? unknown->substr (0, unknown->find ('=')) : *unknown;

        // "--=3" is no "--".
        if (named == endOfOptions)
            named = *unknown;

        if (named.rfind ("-=", 0) == 0)
        {
            const auto wordsEnd = std::find (words.begin(), words.end(), endOfOptions);

            for (auto word = words.begin(); word != wordsEnd; ++word)
                if (word->size() > 2 && (*word)[0] == '-' && (*word)[1] != '-' &&
                    word->compare (2, std::string::npos, named, 1) == 0)
                    named = *word;
        }

        throw Refusal { "unknown option " + quotedWord (named) + " (see velmora render --help)" };
    }

    const bool optionAfterMark =
        mark != rest.end() &&
        std::any_of (mark + 1, rest.end(),
                     [] (const std::string& word) { return word.size() > 1 && word[0] == '-'; });

    if (mark != rest.end())
        rest.erase (mark);

    if (lacksValue)
        throw Refusal { *lacksValue + " needs a value" };

    if (otherwise)
        throw Refusal { *otherwise };

    if (rest.empty())
        throw Refusal { "no data folder given (see velmora render --help)" };

    if (rest.size() > 1)
        throw Refusal {
            "one data folder, not " + std::to_string (rest.size()) + ": " + quotedWord (rest[1]) +
            " is one too many" +
            (optionAfterMark ? " (after \"--\" every word is a folder: give the options before it)" : "")
        };

    if (! options.output)
        throw Refusal { "no output file: give -o OUT" };

    if (options.seconds && options.loops)
        throw Refusal { "give --seconds or --loops, not both" };

    options.folder = rest.front();
    options.quiet = quiet->count() > 0;
    checkKindOfOutput (options);

    // The order in which the options' moves are made after the load.
    for (const auto& move : { fileNumber, blend, band, peakWidth, gain })
        if (move)
            options.moves.push_back (*move);

    return options;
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
  --                   ends the options: a word after it is FOLDER, even "-x"

Errors are one line on standard error and exit status 2.
)";
}

} // namespace velmora::cli
