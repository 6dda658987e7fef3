// The words of "velmora render" as its option parser reads them: which mistake is named when
// several are made, where the help is asked for, values that look like options, and the order in
// which the control options' moves are made. The messages themselves, as a user sees them, are
// checked on the real program by tests/program/test_program_command_line.sh.
#include "cli/RenderOptions.h"

#include <gtest/gtest.h>

namespace
{
using velmora::cli::parseRenderOptions;
using velmora::cli::Refusal;
using velmora::cli::RenderOptions;
using velmora::score::MoveKind;
using Words = std::vector<std::string>;

// Puts each word in brackets so that an empty word or a blank inside one shows in a failure
// message: "--loops" and " 5" give "[--loops] [ 5] ". The blank at the end parts the list from
// what a caller writes after it.
std::string joined (const Words& words)
{
    std::string text;

    for (const auto& word : words)
        text += "[" + word + "] ";

    return text;
}

// Folds the parser's three outcomes into one string, so that a table can expect a refusal, the
// help or acceptance in the same column. Only a Refusal is caught; an exception of another type
// goes on to the test itself.
std::string refusalOf (const Words& words)
{
    try
    {
        const auto options = parseRenderOptions (words);
        // The help is asked about first, since a parse that returns without a refusal may still be
        // a request for the help rather than a render.
        return options.helpAsked ? "(the help)" : "(accepted)";
    }
    catch (const Refusal& refusal)
    {
        return refusal.text;
    }
}

// For tests that look at the parsed values and expect no refusal. If one comes, the test is marked
// as failed and goes on with default options, so the first failure reported is the one to read and
// the later ones may only follow from it.
RenderOptions accepted (const Words& words)
{
    try
    {
        return parseRenderOptions (words);
    }
    catch (const Refusal& refusal)
    {
        // ADD_FAILURE and not FAIL, which returns without a value and so does not compile in a
        // function that returns something.
        ADD_FAILURE() << joined (words) << "refused: " << refusal.text;
        return {};
    }
}
} // namespace

// Besides the wording, the rows fix when a value is checked: "--gain 2 --blend" must name the
// range of --gain, not the missing value of --blend. A parser that gathered the words first and
// checked ranges afterwards would fail here. "--band=100" counts as the first of two values, so
// alone it lacks the second, and in "--band=100 x" the "x" is that second value.
TEST (RenderOptions, TheFirstMistakeInTheWordsIsTheOneNamed)
{
    // Expected for "--loud=3" too: the name is quoted there without its joined value, whereas
    // "-x=3" and "-q=1" are quoted whole.
    const std::string unknownLoud = "unknown option \"--loud\" (see velmora render --help)";
    const struct
    {
        Words words;
        // Compared whole, so a change to the parser's wording has to be made here as well.
        std::string refusal;
    } cases[] = {
        // A negative number is a value, held to the control's range.
        { { "data", "-o", "out.wav", "--blend", "-1" }, "--blend must be a number from 0 to 2" },
        { { "data", "-o", "out.wav", "--band", "-40", "100" },
          "--band must be a whole number from 40 to 2999" },
        // A value that reads as an option is an option forgotten its value, for file names.
        { { "data", "--output", "--quiet" },
          "--output needs a value, not the option \"--quiet\" (a file of that name is ./--quiet)" },
        { { "data", "-o", "out.wav", "--score", "-q" },
          "--score needs a value, not the option \"-q\" (a file of that name is ./-q)" },
        { { "data", "-o", "out.wav", "--band", "100" }, "--band needs a value" },
        { { "data", "-o", "out.wav", "--band=100" }, "--band needs a value" },
        { { "data", "-o", "out.wav", "--band", "100", "--help" }, "--band: \"--help\" is not a number" },
        { { "data", "-o", "out.wav", "--loud=3" }, unknownLoud },
        { { "data", "-o", "out.wav", "-x=3" }, "unknown option \"-x=3\" (see velmora render --help)" },
        { { "data", "-o", "out.wav", "-q=1" }, "unknown option \"-q=1\" (see velmora render --help)" },
        { { "-1", "-o", "out.wav" }, "unknown option \"-1\" (see velmora render --help)" },
        // Several mistakes: the first one in the words.
        { { "data", "--loud", "-o", "out.wav", "--gain", "2" }, unknownLoud },
        { { "data", "-o", "out.wav", "--gain", "2", "--loud" }, "--gain must be a number from 0 to 1" },
        { { "data", "-o", "out.wav", "--gain", "2", "--blend" }, "--gain must be a number from 0 to 1" },
        { { "data", "-o", "out.wav", "--loud", "--blend" }, unknownLoud },
        { { "data", "-o", "out.wav", "--blend", "3", "--blend", "x" },
          "--blend must be a number from 0 to 2" },
        // Folder names are taken as they are, whatever they look like to a parser.
        { { "[a,b]", "{}", "-o", "out.wav" }, "one data folder, not 2: \"{}\" is one too many" },
        { { "-o", "out.wav" }, "no data folder given (see velmora render --help)" },
        { { "data", "-o", "out.wav", "--seconds", "1", "--loops", "1" },
          "give --seconds or --loops, not both" },
        // The option is named as the words give it, with its value joined or after flags.
        { { "data", "-o", "out.wav", "--master=2" }, "--master must be a number from 0 to 1" },
        { { "data", "-o", "out.wav", "--band=100", "x" }, "--band: \"x\" is not a number" },
        { { "data", "-qo", "--gain" },
          "-o needs a value, not the option \"--gain\" (a file of that name is ./--gain)" },
        { { "data", "--output" }, "--output needs a value" },
        { { "data", "-o" }, "-o needs a value" },
    };

    // The bindings go by position, so the order of the struct's members matters. EXPECT lets the
    // remaining rows run after a mismatch, and the joined words tell which row it was.
    for (const auto& [words, refusal] : cases)
        EXPECT_EQ (refusalOf (words), refusal) << joined (words);
}

// The help wins over mistakes on either side of it: "--gain 2 --help" is out of range before it,
// and "--loud -h nowhere more" has an unknown option before and two folders after. A plain search
// of the words for "--help" would not do, though, because after -o or --size the same word is that
// option's value and is refused as such.
TEST (RenderOptions, TheHelpIsAskedForAnywhereButAsAnOptionsValue)
{
    const struct
    {
        Words words;
        std::string answer;
    } cases[] = {
        { { "--help" }, "(the help)" },
        { { "-h" }, "(the help)" },
        { { "data", "-o", "out.wav", "--gain", "2", "--help" }, "(the help)" },
        { { "--loud", "-h", "nowhere", "more" }, "(the help)" },
        { { "data", "--help", "--blend" }, "(the help)" },
        { { "data", "-o", "--help" },
          "-o needs a value, not the option \"--help\" (a file of that name is ./--help)" },
        { { "data", "-o", "out.wav", "--size", "-h" },
          "--size: \"-h\" is not WIDTHxHEIGHT, even numbers, 320 to "
          "3840 wide and 180 to 2160 high" },
        { { "data", "-o", "out.wav" }, "(accepted)" },
    };

    for (const auto& [words, answer] : cases)
        EXPECT_EQ (refusalOf (words), answer) << joined (words);
}

// The words after "--" are counted as folders even where they spell known options: in "-- data -o
// out.wav" there are three, and the second, "-o", is the one too many. For the same reason
// "--help" there does not ask for the help.
TEST (RenderOptions, AfterTwoDashesEveryWordIsAFolder)
{
    // Expected only where the folder too many looks like an option, as "-o" and "--help" do; for
    // "more" the message ends without this hint.
    const std::string optionsAfterIt = " (after \"--\" every word is a folder: give the options before it)";
    const struct
    {
        Words words;
        std::string answer; // "folder NAME" when the words are accepted
    } cases[] = {
        { { "-o", "out.wav", "--", "-x" }, "folder -x" },
        { { "-o", "out.wav", "-q", "--", "-1" }, "folder -1" },
        { { "-o", "out.wav", "--band", "100", "2000", "--", "-x" }, "folder -x" },
        { { "-o", "out.wav", "--", "--help" }, "folder --help" },
        { { "-o", "out.wav", "--", "-h" }, "folder -h" },
        { { "-o", "out.wav", "--", "--" }, "folder --" },
        { { "-o", "out.wav", "--", "--score=" }, "folder --score=" },
        { { "-o", "out.wav", "--", "--gain=2" }, "folder --gain=2" },
        { { "data", "-o", "out.wav", "--" }, "folder data" },
        { { "--", "data", "-o", "out.wav" },
          "one data folder, not 3: \"-o\" is one too many" + optionsAfterIt },
        { { "-o", "out.wav", "--", "-x", "--help" },
          "one data folder, not 2: \"--help\" is one too many" + optionsAfterIt },
        { { "data", "-o", "out.wav", "--", "more" }, "one data folder, not 2: \"more\" is one too many" },
        { { "--", "data" }, "no output file: give -o OUT" },
        { { "-o", "out.wav", "--" }, "no data folder given (see velmora render --help)" },
        // Before it, options are read as ever; the help is still asked for there.
        { { "--loud", "--", "-x", "-o", "out.wav" },
          "unknown option \"--loud\" (see velmora render --help)" },
        { { "-o", "out.wav", "--gain", "2", "--", "-x" }, "--gain must be a number from 0 to 1" },
        { { "--help", "--", "-x" }, "(the help)" },
        // "--=" is an unknown option, not "--".
        { { "data", "-o", "out.wav", "--=" }, "unknown option \"--=\" (see velmora render --help)" },
        { { "data", "-o", "out.wav", "--=3" }, "unknown option \"--=3\" (see velmora render --help)" },
        // An option's value, as for getopt: "--" there is the value, which no option takes.
        { { "-o", "--", "-y" }, "-o needs a value, not the option \"--\" (a file of that name is ./--)" },
        { { "data", "-o", "out.wav", "--blend", "--", "1" }, "--blend: \"--\" is not a number" },
    };

    for (const auto& [words, answer] : cases)
    {
        // refusalOf is not used here because an accepted row must also tell which word became the
        // folder. Both ways out are compared with the same answer, so a row that should be refused
        // but is accepted fails by showing "folder NAME" against the refusal.
        try
        {
            const auto options = parseRenderOptions (words);
            EXPECT_EQ (options.helpAsked ? "(the help)" : "folder " + options.folder, answer)
                << joined (words);
        }
        catch (const Refusal& refusal)
        {
            EXPECT_EQ (refusal.text, answer) << joined (words);
        }
    }
}

// Values are judged by their number, not their spelling: "1e3" and "5996.0" pass as whole numbers,
// "-0" equals 0 and so is not above it, while 1e-320 is tiny but still above 0 and passes. A
// leading blank, as in " 5", is refused all the same. The rates have a gap: 5996 stands alone,
// 7999 is refused and 8000 begins the range.
TEST (RenderOptions, EachRangeHoldsAtItsEnds)
{
    // One sentence serves both for a rate in the gap, 7999, and for 192000.5, which is past the
    // end and not whole either.
    const auto wholeRate = "--rate must be 5996 (the native rate) or a whole number from 8000 to 192000";
    const struct
    {
        Words options; // after "data -o out.wav", or "-o out.mp4" for a video's
        std::string answer;
    } cases[] = {
        { { "--seconds", "356400" }, "(accepted)" },
        { { "--seconds", "356400.001" }, "--seconds must be above 0 and at most 356400" },
        { { "--seconds", "1e-320" }, "(accepted)" },
        { { "--seconds", "-0" }, "--seconds must be above 0 and at most 356400" },
        { { "--loops", "118800" }, "(accepted)" },
        { { "--loops", "118801" }, "--loops must be a whole number from 1 to 118800" },
        { { "--loops", "1e3" }, "(accepted)" },
        { { "--loops", " 5" }, "--loops: \" 5\" is not a number" },
        { { "--rate", "5996" }, "(accepted)" },
        { { "--rate", "5996.0" }, "(accepted)" },
        { { "--rate", "7999" }, wholeRate },
        { { "--rate", "8000" }, "(accepted)" },
        { { "--rate", "192000" }, "(accepted)" },
        { { "--rate", "192000.5" }, wholeRate },
        { { "--fps", "1", "-o", "out.mp4" }, "(accepted)" },
        { { "--fps", "120", "-o", "out.mp4" }, "(accepted)" },
        { { "--fps", "121", "-o", "out.mp4" }, "--fps must be a whole number from 1 to 120" },
        { { "--gain", "0", "--master", "1" }, "(accepted)" },
        { { "--band", "40", "2999" }, "(accepted)" },
        { { "--band", "40", "3000" }, "--band must be a whole number from 40 to 2999" },
        { { "--format", "wav16" }, "(accepted)" },
        { { "--format", "wav24" }, "(accepted)" },
        { { "--format", "wav32f" }, "(accepted)" },
        { { "--format", "flac" }, "(accepted)" },
        { { "--format", "flac16" }, "(accepted)" },
        { { "--format", "flac24" }, "(accepted)" }, // taken as it always was, though not offered
        { { "--format", "mp4" }, "(accepted)" },
        { { "--format", "mkv" }, "(accepted)" },
        { { "--format", "WAV16" },
          "--format: \"WAV16\" is none of wav16, wav24, wav32f, flac, flac16, mp4, mkv" },
    };

    for (const auto& [options, answer] : cases)
    {
        // The row's options follow a complete command, so the --fps rows give -o twice, and their
        // acceptance also shows that repeating an option is no mistake. The --format rows keep
        // out.wav, so naming flac or mp4 for a file ending in .wav must be accepted too.
        Words words { "data", "-o", "out.wav" };
        words.insert (words.end(), options.begin(), options.end());
        EXPECT_EQ (refusalOf (words), answer) << joined (words);
    }
}

TEST (RenderOptions, ValuesAreTakenAsGivenInEitherForm)
{
    // A lone "-" is a value, both joined to --output and as the word after --score, unlike "-q",
    // which is refused in that place as an option.
    const auto options = accepted ({ "data", "--output=-", "--score", "-", "--rate=44100", "--blend=0.5",
                                     "--band", "100", "2000", "--master", "0.3", "--gain", "0.4", "-q" });
    EXPECT_EQ (options.folder, "data");
    EXPECT_EQ (options.output, "-");
    EXPECT_EQ (options.scoreFile, "-");
    EXPECT_EQ (options.rate, 44100);
    EXPECT_TRUE (options.quiet);
    EXPECT_FALSE (options.helpAsked);

    // "--master" and "--gain" name one control; the last word given is the move made.
    ASSERT_EQ (options.moves.size(), 3u);
    // The three moves are blend, band and gain: the two numbers of --band make one move, and
    // --master and --gain share another. The size is asserted first because back() on an empty
    // vector is undefined, which is what a refused parse could otherwise lead to.
    EXPECT_EQ (options.moves.back().kind, MoveKind::gain);
    // Exact equality holds if the parsed 0.4 is kept as a double, since the literal and the text
    // then round to the same value.
    EXPECT_EQ (options.moves.back().value, 0.4);

    // An empty value after "=" is the empty word, not the next one.
    const auto empty = accepted ({ "data", "-o", "out.wav", "--score=", "--quiet" });
    EXPECT_EQ (empty.scoreFile, "");
    // Had --score taken the following word, "--quiet" would have been used up and this flag would
    // not be set.
    EXPECT_TRUE (empty.quiet);
    EXPECT_EQ (empty.folder, "data");

    EXPECT_FALSE (accepted ({ "data", "-o", "out.wav" }).quiet);
    // A flag takes no value: "data" right after --quiet must still be read as the folder.
    EXPECT_TRUE (accepted ({ "--quiet", "data", "-o", "out.wav" }).quiet);
}

// The words come in exactly the reverse of the expected order, so a parser that kept the order of
// the words would already fail at the first move, with gain where fileNumber belongs.
TEST (RenderOptions, ControlMovesAreMadeInTheWindowsOrderWhateverTheOrderOfTheWords)
{
    const auto options = accepted ({ "data", "-o", "out.wav", "--master", "0.8", "--peak-width", "0.4",
                                     "--band", "100", "2000", "--blend", "1.5", "--file-number", "3" });
    const MoveKind order[] = { MoveKind::fileNumber, MoveKind::blend, MoveKind::band, MoveKind::peakWidth,
                               MoveKind::gain };
    // For the band this is only the lower end, 100; the upper end is kept in a field of its own
    // and checked after the loop.
    const double values[] = { 3.0, 1.5, 100.0, 0.4, 0.8 };
    // Asserted, not just expected, because the loop below indexes the moves up to this count.
    ASSERT_EQ (options.moves.size(), std::size (order));

    for (size_t n = 0; n < std::size (order); ++n)
    {
        EXPECT_EQ (options.moves[n].kind, order[n]) << "move " << n;
        EXPECT_EQ (options.moves[n].value, values[n]) << "move " << n;
    }

    // Index 2 is the band's place in the order above; 2000 was the second number given to --band.
    EXPECT_EQ (options.moves[2].upperValue, 2000.0);
}
