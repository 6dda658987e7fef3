#include "RenderCommand.h"

#include "data/DataSetFiles.h"
#include "engine/EngineState.h"
#include "render/AudioFileOutput.h"
#include "render/Renderer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace velmora::cli
{
namespace
{
constexpr double longestRender = 4 * 3600.0; // seconds; the render is held in memory until written

struct RenderOptions
{
    std::string folder, output, scoreFile;
    std::optional<double> seconds;
    std::optional<int> loops;
    std::vector<render::Move> moves; // in the order they are made
    std::optional<render::FileFormat> format;
    int rate = render::nativeRate;
    bool quiet = false;
};

// Thrown for a command line that cannot be followed; its text is the line for standard error.
struct Refusal
{
    std::string text;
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

    double numberOf (const std::string& option)
    {
        const auto& text = valueOf (option);

        if (const auto value = render::parseNumber (text))
            return *value;

        throw Refusal { option + ": \"" + text + "\" is not a number" };
    }

private:
    const std::vector<std::string>& words;
    size_t next = 0;
};

RenderOptions parse (const std::vector<std::string>& given)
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
            options.output = args.valueOf (word);
        else if (word == "--seconds")
        {
            const double s = args.numberOf (word);

            if (! (s > 0.0 && s <= longestRender))
                throw Refusal { "--seconds must be above 0 and at most " +
                                std::to_string ((int) longestRender) };

            options.seconds = s;
        }
        else if (word == "--loops")
        {
            const double n = args.numberOf (word);
            const double most = std::floor (longestRender * sampleRate / loopLength);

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
        else if (word == "--gain")
            gain = controlMove (word, render::MoveKind::gain);
        else if (word == "--score")
            options.scoreFile = args.valueOf (word);
        else if (word == "--format")
        {
            const auto& name = args.valueOf (word);
            options.format = render::fileFormatFromName (name);

            if (! options.format)
                throw Refusal { "--format: \"" + name + "\" is none of wav16, wav24, wav32f, flac, flac16" };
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
        else if (word == "--quiet" || word == "-q")
            options.quiet = true;
        else if (word.size() > 1 && word[0] == '-')
            throw Refusal { "unknown option \"" + word + "\" (see velmora render --help)" };
        else
            positional.push_back (word);
    }

    if (positional.empty())
        throw Refusal { "no data folder given (see velmora render --help)" };

    if (positional.size() > 1)
        throw Refusal { "one data folder, not " + std::to_string (positional.size()) + ": \"" +
                        positional[1] + "\" is one too many" };

    if (options.output.empty())
        throw Refusal { "no output file: give -o OUT" };

    if (options.seconds && options.loops)
        throw Refusal { "give --seconds or --loops, not both" };

    options.folder = positional.front();

    // The order in which the options' moves are made after the load.
    for (const auto& move : { fileNumber, blend, band, peakWidth, gain })
        if (move)
            options.moves.push_back (*move);

    return options;
}

render::Score readScore (const std::string& path)
{
    const auto file =
        juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
    juce::MemoryBlock bytes;

    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        throw Refusal { "cannot read the score \"" + path + "\"" };

    auto score = render::parseScore (bytes.toString().toStdString());

    if (! score.error.empty())
        throw Refusal { "score \"" + path + "\" " + score.error };

    return score;
}

int64_t framesToRender (const RenderOptions& options, const std::vector<render::TimedMove>& score)
{
    if (options.seconds)
        return std::max<int64_t> (1, std::llround (*options.seconds * sampleRate));

    if (options.loops)
        return (int64_t) *options.loops * loopLength;

    // One loop, or one loop beyond the score's last move.
    const int64_t lastMove = score.empty() ? 0 : render::frameOfMove (score.back().seconds);
    return std::min<int64_t> (lastMove + loopLength, std::llround (longestRender * sampleRate));
}

int run (const RenderOptions& options)
{
    const auto score = options.scoreFile.empty() ? render::Score {} : readScore (options.scoreFile);
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (
        juce::String::fromUTF8 (options.folder.c_str()));

    if (! folder.isDirectory())
        throw Refusal { "no data folder \"" + options.folder + "\"" };

    // A folder without any of the files is a mistake to name in one line, not fifteen.
    if (std::none_of (std::begin (dataFileSuffixes), std::end (dataFileSuffixes),
                      [&] (const char* suffix)
                      { return juce::File (folder.getFullPathName() + suffix).existsAsFile(); }))
        throw Refusal { "\"" + options.folder +
                        "\" holds none of the data files conf1_min.dat ... conf5_max.dat" };

    render::AudioFileRequest request;
    request.path = options.output;
    request.format = options.format.value_or (render::fileFormatForPath (options.output));
    request.rate = options.rate;

    if (const auto problem = render::checkWritable (options.output); ! problem.empty())
        throw Refusal { "cannot write \"" + options.output + "\": " + problem };

    const int64_t frames = framesToRender (options, score.moves);

    for (const auto& move : score.moves)
        if (render::frameOfMove (move.seconds) >= frames)
            std::fprintf (
                stderr, "velmora render: the score's line %d comes after the render's end; it is not heard\n",
                move.line);

    if (options.quiet)
        std::fflush (stdout), std::freopen ("/dev/null", "w", stdout);

    // As the window does: the transforms are made, then the random sequence starts afresh.
    allocateTransforms();
    std::srand (1);
    session::Controls controls;
    const int read = controls.load (folder.getFullPathName().toStdString());

    if (read == 0)
    {
        releaseTransforms();
        throw Refusal { "none of the fifteen data files could be read in \"" + options.folder + "\"" };
    }

    for (const auto& move : options.moves)
        render::applyMove (controls, move);

    const auto samples = render::renderPlay (controls, score.moves, frames);
    releaseTransforms();
    std::fflush (stdout);

    const auto written = render::writeAudioFile (request, samples);

    if (! written.notice.empty())
        std::fprintf (stderr, "velmora render: %s\n", written.notice.c_str());

    if (! written.error.empty())
        throw Refusal { "cannot write \"" + options.output + "\": " + written.error };

    return 0;
}
} // namespace

std::string renderHelp()
{
    return R"(Usage: velmora render FOLDER -o OUT [options]

Writes to OUT what the window plays after FOLDER is loaded, from the loop's start, without a window
or a sound device. With no control options that is the sound after a load with nothing touched
(gain 0.5). Each control option acts as that control moved once after the load, in this order:
--file-number, --blend, --band (each thumb that changes moves once), --peak-width, --gain.
The analysis lines of the load go to standard output, as in the window.

  -o, --output OUT     the audio file to write; it appears only when complete
  --seconds S          length in seconds (at most 14400)
  --loops N            length in whole three-second loops
                       (default: one loop, or with a score one loop past its last move)
  --file-number N      the "omega vacuum" file number, 1 to 5
  --blend P            the "omega baryon" blend position, 0 (min) to 2 (max)
  --band LOW HIGH      the band-pass filter, in Hz, 40 to 2999
  --peak-width F       the peak bandwidth factor, 0.01 (small) to 1 (large)
  --gain G             the master gain, 0 to 1
  --score FILE         timed moves, one a line: "<seconds> <control> <value>", where control
                       is gain, blend, file-number, band (two values), band-low, band-high or
                       peak-width; "#" starts a comment. Each move is heard from the first
                       1024-frame buffer that starts at or after its time, as in the window.
  --format F           wav16, wav24, wav32f, flac (24 bits) or flac16; by default flac for a
                       name ending in .flac, otherwise wav32f
  --rate HZ            resample to HZ (8000 to 192000); without it the native 5996 Hz
  -q, --quiet          print nothing on standard output
  -h, --help           show this text

Errors are one line on standard error and exit status 2.
)";
}

int runRenderCommand (const std::vector<std::string>& args)
{
    for (const auto& word : args)
        if (word == "-h" || word == "--help")
        {
            std::fputs (renderHelp().c_str(), stdout);
            return 0;
        }

    try
    {
        return run (parse (args));
    }
    catch (const Refusal& refusal)
    {
        std::fprintf (stderr, "velmora render: %s\n", refusal.text.c_str());
        return 2;
    }
}
} // namespace velmora::cli
