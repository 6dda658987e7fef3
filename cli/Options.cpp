#include "Options.h"

#include "CommandLine.h"
#include "WordReader.h"

#include "engine/EngineConstants.h"
#include "output/Output.h"
#include "score/Moves.h"
#include "score/Words.h"
#include "video/VideoEncoder.h"

#include <cmath>
#include <limits>
#include <utility>

// Every option of the command line, declared once: its names, the name of its value, its line of
// help and its check, where CLI11 can say it (a range, a list of values, an option required, two
// that exclude each other), else a small check beside it in the program's words. The help texts
// are laid out from these declarations, and declaredOptions() lists them for the manuals' tests.
namespace velmora::cli
{
namespace
{
using score::quotedWord;

// The help's lines are at most this wide.
constexpr size_t helpWidth = 100;

// "a, b or c".
std::string spokenList (const std::vector<std::string>& words)
{
    std::string text;

    for (size_t n = 0; n < words.size(); ++n)
        text += (n == 0 ? "" : n + 1 == words.size() ? " or " : ", ") + words[n];

    return text;
}

// The text in lines of at most `width` columns; each line but the first after `indent` spaces (the
// first follows what stands before it). Lines break between words, but not inside double quotes:
// "velmora render --help" stays whole. Ends with a line end.
std::string wrapped (const std::string& text, size_t width, size_t indent)
{
    std::string lines, line;
    size_t start = 0;

    while (start < text.size())
    {
        auto space = start;
        bool quoted = false;

        for (; space < text.size() && (quoted || text[space] != ' '); ++space)
            quoted = quoted != (text[space] == '"');

        const auto word = text.substr (start, space - start);
        start = space + 1;

        if (! line.empty() && indent + line.size() + 1 + word.size() > width)
        {
            lines += line + "\n" + std::string (indent, ' ');
            line.clear();
        }

        line += (line.empty() ? "" : " ") + word;
    }

    return lines + line + "\n";
}

// What a command's help says besides its options.
struct CommandHelp
{
    std::vector<std::string> usage; // its lines of "Usage:", without its commands' lines
    std::string endOfOptions;       // what "--" does
};

class Commands;

// The layout of a help text: the usage lines (the command's own, then its commands'), the
// command's paragraph, a line for each option with its help beside it, "--" last, and the
// closing line.
class HelpLayout : public CLI::Formatter
{
public:
    explicit HelpLayout (const Commands& commands) : commands (commands) {}

    std::string make_help (const CLI::App* app, std::string, CLI::AppFormatMode) const override;

private:
    const Commands& commands;
};

// "velmora" and its command "render", as one CLI11 application. Each option takes its value into
// windowWords or renderWords as it is read.
class Commands
{
public:
    Commands();

    std::vector<DeclaredOption> optionsOf (const CLI::App& app) const;

    CLI::App velmora { "", "velmora" };
    CLI::App& render;
    CommandDeclaration window, rendering;
    WindowWords windowWords;
    RenderWords renderWords;
    const CLI::Option *help = nullptr, *version = nullptr, *listDevices = nullptr, *quiet = nullptr;
    std::map<const CLI::App*, CommandHelp> helpOf;
    std::map<const CLI::Option*, std::vector<std::string>> choices;

private:
    void declareWindowOptions();
    void declareRenderOptions();
};

// --- the checks of values, each refusing with the words that follow the option's name

// A file name: "-" is standard input or output, but another word that starts with "-" is an
// option forgotten its value, which a file of that name would hide.
const CLI::Validator fileName = check (
    [] (const std::string& name)
    {
        return name.size() > 1 && name[0] == '-'
                   ? " needs a value, not the option " + quotedWord (name) + " (a file of that name is ./" +
                         name.substr (0, 64) + ")"
                   : "";
    });

// A number as a score gives one too (score::parseNumber).
const CLI::Validator number =
    check ([] (const std::string& text)
           { return score::parseNumber (text) ? "" : ": " + quotedWord (text) + " is not a number"; });

const CLI::Validator wholeNumber = check (
    [] (const std::string& text)
    {
        const auto value = score::parseNumber (text);
        return value && *value == std::floor (*value) ? "" : "not whole";
    });

CLI::Validator wholeNumberFrom (int least, int most)
{
    return saying (wholeNumber & CLI::Range ((double) least, (double) most),
                   " must be a whole number from " + std::to_string (least) + " to " + std::to_string (most));
}

// The formats --format names: output::fileFormatFromName's, then video::videoFormatFromName's; and
// "flac24", the same as "flac", taken as it always was but not offered.
const std::vector<std::string> formatNames { "wav16", "wav24", "wav32f", "flac", "flac16", "mp4", "mkv" };
const std::vector<std::string> formatsTaken { "wav16",  "wav24",  "wav32f", "flac",
                                              "flac16", "flac24", "mp4",    "mkv" };

double numberIn (const std::string& text)
{
    return *score::parseNumber (text);
}

// An option that takes a value (two for "LOW HIGH") each time it is given, and `take`s it there,
// once its checks have let it by: the last one given counts.
CLI::Option* valued (CLI::App& command, const std::string& names, const std::string& value,
                     const std::string& description, std::function<void (const CLI::results_t&)> take)
{
    const auto taking = [take] (const CLI::results_t& given)
    {
        take (given);
        return true;
    };

    return command.add_option (names, taking, description)
        ->type_name (value)
        ->type_size (1)
        ->trigger_on_parse();
}

Commands::Commands() : render (*velmora.add_subcommand ("render"))
{
    const auto layout = std::make_shared<HelpLayout> (*this);

    for (auto* command : { &velmora, &render })
    {
        command->set_help_flag();
        command->allow_extras();
        command->formatter (layout);
    }

    window = { &velmora, "velmora", nullptr, {}, {} };
    rendering = { &render, "velmora render", nullptr, {}, {} };
    declareWindowOptions();
    declareRenderOptions();
}

void Commands::declareWindowOptions()
{
    velmora.description ("Velmora plays cosmological spectra as sound. Given FOLDER, a folder of the fifteen "
                         "spectra conf1_min.dat ... conf5_max.dat, the window starts with it loaded, as if "
                         "chosen with Load. \"velmora render\" writes the sound to an audio file without a "
                         "window; see \"velmora render --help\".");
    helpOf[&velmora] = { { "velmora [--device TEXT] [FOLDER]", "velmora --list-devices",
                           "velmora --help | --version" },
                         "ends the options: a word after it is FOLDER, even \"-x\"" };

    const auto* device =
        valued (velmora, "--device", "TEXT",
                "play on the device whose line (see --list-devices) is TEXT, or the one line "
                "that holds TEXT, letters' case aside",
                [this] (const CLI::results_t& given) { windowWords.device = given[0]; });
    window.needs[device] = "a device (see velmora --list-devices)";

    // Each of these answers the command line by itself, the first of them in the words.
    const auto answering = [this] (const std::string& names, const std::string& description)
    {
        const auto answer = [] (const std::string&) { throw Answer {}; };
        return velmora.add_flag (names, description)->each (answer)->trigger_on_parse();
    };

    listDevices = answering ("--list-devices",
                             "list the devices that can play, one \"<sound system>: <device>\" a line");
    help = answering ("-h,--help", "show this text");
    version = answering ("--version", "show the version");
}

void Commands::declareRenderOptions()
{
    render.description ("Writes to OUT what the window plays after FOLDER is loaded, from the loop's start, "
                        "without a window or a sound device. With no control options that is the sound after "
                        "a load with nothing touched (master 0.5). Each control option acts as that control "
                        "moved once after the load, in this order: --file-number, --blend, --band (each "
                        "thumb that changes moves once), --peak-width, --master. The analysis lines of the "
                        "load go to standard output, as in the window.");
    render.footer ("Errors are one line on standard error and exit status 2.");
    helpOf[&render] = { { "velmora render FOLDER -o OUT [options]" },
                        "ends the options: a word after it is FOLDER, even \"-x\"" };

    auto& options = renderWords.options;

    auto* output = valued (render, "-o,--output", "OUT",
                           "the audio or video file to write; it appears only when complete, with the old "
                           "file's permissions (a symbolic link's target is written). \"-\" (standard "
                           "output), a FIFO or a device is written into as a stream, which takes WAV; the "
                           "analysis lines then go nowhere",
                           [&options] (const CLI::results_t& given) { options.output = given[0]; })
                       ->check (fileName)
                       ->required();
    rendering.ruleRefusals[output] = "no output file: give -o OUT";

    const auto longest = std::to_string ((int) score::longestRenderSeconds);
    const auto hours = std::to_string ((int) score::longestRenderSeconds / 3600);
    auto* seconds =
        valued (render, "--seconds", "S",
                "length in seconds (at most " + longest + ", " + hours +
                    " hours; no score time may pass it either)",
                [&options] (const CLI::results_t& given) { options.seconds = numberIn (given[0]); })
            ->check (number)
            // Above 0: from the least double there is.
            ->check (
                saying (CLI::Range (std::numeric_limits<double>::denorm_min(), score::longestRenderSeconds),
                        " must be above 0 and at most " + longest));

    const auto mostLoops = (int) std::floor (score::longestRenderSeconds * sampleRate / loopLength);
    auto* loops =
        valued (render, "--loops", "N",
                "length in whole three-second loops (default: one loop, or with a score one loop "
                "past its last move)",
                [&options] (const CLI::results_t& given) { options.loops = (int) numberIn (given[0]); })
            ->check (number)
            ->check (wholeNumberFrom (1, mostLoops));
    seconds->excludes (loops);
    rendering.ruleRefusals[seconds] = rendering.ruleRefusals[loops] = "give --seconds or --loops, not both";

    // A control of the window, moved once after the load; score::checkMove holds its range, as it
    // does for a score's moves.
    const auto control = [this] (const std::string& names, const std::string& value,
                                 const std::string& description, score::MoveKind kind,
                                 std::optional<score::Move>& move)
    {
        const auto take = [kind, &move] (const CLI::results_t& given)
        {
            score::Move made { kind, numberIn (given[0]) };

            if (kind == score::MoveKind::band)
                made.upperValue = numberIn (given[1]);

            if (const auto problem = score::checkMove (made); ! problem.empty())
                refuseValue (" " + problem);

            move = made;
        };

        valued (render, names, value, description, take)
            ->type_size (kind == score::MoveKind::band ? 2 : 1)
            ->check (number);
    };

    using Kind = score::MoveKind;
    control ("--file-number", "N", "the \"omega vacuum\" file number, 1 to 5", Kind::fileNumber,
             renderWords.fileNumber);
    control ("--blend", "P", "the \"omega baryon\" blend position, 0 (min) to 2 (max)", Kind::blend,
             renderWords.blend);
    control ("--band", "LOW HIGH", "the band-pass filter, in Hz, 40 to 2999", Kind::band, renderWords.band);
    control ("--peak-width", "F", "the peak bandwidth factor, 0.01 (small) to 1 (large)", Kind::peakWidth,
             renderWords.peakWidth);
    control ("--master,--gain", "G", "the master gain, 0 to 1", Kind::gain, renderWords.gain);

    valued (render, "--score", "FILE",
            "timed moves, one a line: \"<seconds> <control> <value>\", where control is master (or gain), "
            "blend, file-number, band (two values), band-low, band-high or peak-width; \"#\" starts a "
            "comment. Each move is heard from the first 1024-frame buffer that starts at or after its time, "
            "as in the window. FILE may be \"-\" (standard input), a FIFO or <(command). A recording's score "
            "(Ctrl+R leaves NAME.score beside NAME.wav) also holds \"start\" lines, where the recording "
            "began, \"<seconds> load\" (FOLDER loaded again), \"<seconds> load-begins\" and "
            "\"<seconds> end\", which ends the render there unless --seconds or --loops is given",
            [&options] (const CLI::results_t& given) { options.scoreFile = given[0]; })
        ->check (fileName);

    const auto noneOfThem = [] (const std::string& name)
    {
        std::string list;

        for (const auto& known : formatNames)
            list += (list.empty() ? "" : ", ") + known;

        return ": " + quotedWord (name) + " is none of " + list;
    };
    auto* format = valued (render, "--format", "F",
                           spokenList (formatNames) +
                               ": WAV, FLAC (24 bits unless flac16), a video of H.264 and AAC (mp4) or one "
                               "of lossless FFV1 and FLAC (mkv); by default the name's extension says which "
                               "(.wav, .flac, .mp4, .mkv; a name without one is wav32f)",
                           [&options] (const CLI::results_t& given) { options.formatName = given[0]; })
                       ->check (saying (CLI::IsMember (formatsTaken), noneOfThem));
    choices[format] = formatNames;

    const auto videoSize = [] (const std::string& text)
    {
        return video::parseVideoSize (text) ? ""
                                            : ": " + quotedWord (text) + " is not " + video::videoSizeRule();
    };
    valued (render, "--size", "WxH",
            "a video's size in pixels, even sides, 320x180 to 3840x2160 (default 1280x720)",
            [&options] (const CLI::results_t& given) { options.size = video::parseVideoSize (given[0]); })
        ->check (check (videoSize));

    valued (render, "--fps", "N", "a video's frames per second, 1 to 120 (default 30)",
            [&options] (const CLI::results_t& given) { options.framesPerSecond = (int) numberIn (given[0]); })
        ->check (number)
        ->check (wholeNumberFrom (video::fewestFramesPerSecond, video::mostFramesPerSecond));

    const auto native = (double) output::nativeRate;
    valued (render, "--rate", "HZ",
            "resample to HZ (8000 to 192000); without it the native 5996 Hz (a video's sound is always " +
                std::to_string (video::videoSoundRate) + " Hz)",
            [&options] (const CLI::results_t& given) { options.rate = (int) numberIn (given[0]); })
        ->check (number)
        ->check (saying (CLI::Range (native, native) | (wholeNumber & CLI::Range (8000.0, 192000.0)),
                         " must be 5996 (the native rate) or a whole number from 8000 to 192000"));

    quiet = render.add_flag ("-q,--quiet", "print nothing on standard output, and no progress on a terminal");
    rendering.help = render.add_flag ("-h,--help", "show this text");
}

std::vector<DeclaredOption> Commands::optionsOf (const CLI::App& app) const
{
    std::vector<DeclaredOption> declared;

    for (const auto* option : app.get_options())
    {
        DeclaredOption one;

        for (const auto& name : option->get_snames())
            one.names.push_back ("-" + name);

        for (const auto& name : option->get_lnames())
            one.names.push_back ("--" + name);

        if (option->get_type_size_max() > 0)
            one.value = option->get_type_name();

        if (const auto list = choices.find (option); list != choices.end())
            one.choices = list->second;

        one.description = option->get_description();
        declared.push_back (std::move (one));
    }

    declared.push_back ({ { "--" }, {}, {}, helpOf.at (&app).endOfOptions });
    return declared;
}

std::string HelpLayout::make_help (const CLI::App* app, std::string, CLI::AppFormatMode) const
{
    auto usage = commands.helpOf.at (app).usage;

    for (const auto* command : app->get_subcommands ([] (const CLI::App*) { return true; }))
        for (const auto& line : commands.helpOf.at (command).usage)
            usage.push_back (line);

    std::string text;

    for (size_t n = 0; n < usage.size(); ++n)
        text += (n == 0 ? "Usage: " : "       ") + usage[n] + "\n";

    text += "\n" + wrapped (app->get_description(), helpWidth, 0) + "\n";

    const auto options = commands.optionsOf (*app);
    std::vector<std::string> tags;
    size_t column = 0;

    for (const auto& option : options)
    {
        std::string tag;

        for (const auto& name : option.names)
            tag += (tag.empty() ? "" : ", ") + name;

        tags.push_back (tag + (option.value.empty() ? "" : " " + option.value));
        column = std::max (column, 2 + tags.back().size() + 2);
    }

    for (size_t n = 0; n < options.size(); ++n)
        text += "  " + tags[n] + std::string (column - 2 - tags[n].size(), ' ') +
                wrapped (options[n].description, helpWidth, column);

    if (! app->get_footer().empty())
        text += "\n" + wrapped (app->get_footer(), helpWidth, 0);

    return text;
}
} // namespace

WindowWords readWindowWords (const std::vector<std::string>& words)
{
    Commands commands;
    // "render" is the command only as the first word (handleCommandLine); anywhere else it is a folder.
    commands.render.disabled();
    const CLI::Option* answer = nullptr;
    commands.windowWords.reading = readWords (commands.window, words, answer);
    using Answer = WindowWords::Answer;
    commands.windowWords.answer = answer == nullptr                ? Answer::none
                                  : answer == commands.help        ? Answer::help
                                  : answer == commands.version     ? Answer::version
                                  : answer == commands.listDevices ? Answer::listDevices
                                                                   : Answer::none;
    return commands.windowWords;
}

RenderWords readRenderWords (const std::vector<std::string>& words)
{
    Commands commands;
    // Its words are read by it alone, as those of a command of its own: as a subcommand, CLI11 would
    // hand the words after "--" or "++" back to velmora's options, and take "render" anywhere for it.
    const CLI::Option* answer = nullptr;
    commands.renderWords.reading = readWords (commands.rendering, words, answer);
    commands.renderWords.options.quiet = commands.quiet->count() > 0;
    return commands.renderWords;
}

std::vector<DeclaredOption> declaredOptions (Command command)
{
    const Commands commands;
    return commands.optionsOf (command == Command::render ? commands.render : commands.velmora);
}

std::string helpText (Command command)
{
    const Commands commands;
    return (command == Command::render ? commands.render : commands.velmora).help();
}
} // namespace velmora::cli
