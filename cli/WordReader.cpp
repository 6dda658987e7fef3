#include "WordReader.h"

#include "score/Moves.h"
#include "score/Words.h"

#include <algorithm>
#include <utility>

namespace velmora::cli
{
namespace
{
using Words = std::vector<std::string>;

const std::string endOfOptions = "--";

bool looksLikeOption (const std::string& word)
{
    return word.size() > 1 && word[0] == '-';
}

// CLI11 takes "--option=" for "--option" alone, which would take the next word for its value;
// given so, the value is the empty word. "--=" is no option, and a folder after "--" is left
// whole; should that "--" be an option's value instead ("-o --"), the option is refused for it.
Words withEmptyValuesApart (const Words& words)
{
    Words apart;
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

// The name a word gives the option as CLI11 reads it ("--name" of "--name" or "--name=VALUE", "-x"
// of "-x", "-xVALUE" or flags before it, "-qx"), or empty if the word names another.
std::string nameIn (const std::string& word, const CLI::Option& option)
{
    if (word.rfind ("--", 0) == 0)
    {
        const auto name = word.substr (2, word.find ('=') - 2);
        return option.check_lname (name) ? "--" + name : "";
    }

    if (looksLikeOption (word))
        for (size_t letter = 1; letter < word.size(); ++letter)
            if (option.check_sname (word.substr (letter, 1)))
                return "-" + word.substr (letter, 1);

    return {};
}

// The option's name as the words gave it ("-o" or "--output"), of the words read up to `end`: the
// word before its values, or the one its first value is joined to ("-oout.wav", "--band=100 2000").
std::string nameGiven (const CLI::Option& option, const Words& words, size_t end)
{
    const size_t values = option.results().size();

    for (const size_t apart : { values, values - 1 })
        if (apart <= values && apart < end)
            if (auto name = nameIn (words[end - apart - 1], option); ! name.empty())
                return name;

    return option.get_name();
}

// An option that none is declared for, as the user gave it.
std::string unknownNamed (const std::string& word, const Words& words)
{
    // "--loud=3" names the option "--loud"; "--=3" is no "--".
    auto named = word.rfind ("--", 0) == 0 ? word.substr (0, word.find ('=')) : word;

    if (named == endOfOptions)
        named = word;

    // CLI11 takes a flag out of "-q=1" and leaves "-=1": the word given is named.
    if (named.rfind ("-=", 0) == 0)
    {
        const auto wordsEnd = std::find (words.begin(), words.end(), endOfOptions);

        for (auto given = words.begin(); given != wordsEnd; ++given)
            if (given->size() > 2 && (*given)[0] == '-' && (*given)[1] != '-' &&
                given->compare (2, std::string::npos, named, 1) == 0)
                named = *given;
    }

    return named;
}

// CLI11 tells one rule broken of several; the program tells an option missing before two given
// that exclude each other, in its own words.
std::optional<std::string> ruleBroken (const CommandDeclaration& command)
{
    const auto options = command.app->get_options();
    const auto refusalFor = [&] (const CLI::Option* option) -> std::optional<std::string>
    {
        if (const auto refusal = command.ruleRefusals.find (option); refusal != command.ruleRefusals.end())
            return refusal->second;

        return std::nullopt;
    };

    for (const auto* option : options)
        if (option->get_required() && option->count() == 0)
            return refusalFor (option);

    for (const auto* option : options)
        for (const auto* other : option->get_excludes())
            if (option->count() > 0 && other->count() > 0)
                return refusalFor (option);

    return std::nullopt;
}
} // namespace

void refuseValue (const std::string& wordsAfterName)
{
    throw CLI::ValidationError ({}, wordsAfterName);
}

CLI::Validator saying (const CLI::Validator& check, std::function<std::string (const std::string&)> said)
{
    return CLI::Validator ([check, said] (std::string& value)
                           { return check (std::as_const (value)).empty() ? std::string() : said (value); },
                           {});
}

CLI::Validator saying (const CLI::Validator& check, const std::string& said)
{
    return saying (check, [said] (const std::string&) { return said; });
}

CLI::Validator check (std::function<std::string (const std::string&)> refusal)
{
    return CLI::Validator ([refusal] (std::string& value) { return refusal (value); }, {});
}

Reading readWords (const CommandDeclaration& command, const Words& words, const CLI::Option*& answer)
{
    auto& app = *command.app;
    const auto given = withEmptyValuesApart (words);
    // CLI11 takes its words last first, and leaves here those it has not read yet.
    Words left (given.rbegin(), given.rend());
    Reading reading;
    std::optional<std::string> refused, lacking, otherwise;
    answer = nullptr;

    // Reads on from where the last reading stopped; true if it stopped at an answer or a value
    // refused. Only the first reading's mistakes count; those after it are read for the help.
    const auto readOn = [&] (bool first)
    {
        try
        {
            app.parse (left);
        }
        catch (const Answer&)
        {
            // The flag that answered is the option read last.
            if (first)
                answer = app.parse_order().back();

            return true;
        }
        catch (const CLI::ValidationError& error)
        {
            // So is the option whose values were refused, as they are read.
            const std::string text = error.what();

            if (first && ! app.parse_order().empty())
                refused = nameGiven (*app.parse_order().back(), given, given.size() - left.size()) +
                          text.substr (text.find (": ") + 2);
            else if (first)
                otherwise = text;

            return true;
        }
        catch (const CLI::ArgumentMismatch& error)
        {
            // Only the words' end leaves an option short of its values: "--band: 2 required ...".
            const std::string text = error.what();
            const auto* option = app.get_option_no_throw (text.substr (0, text.find (':')));

            if (first && option != nullptr)
            {
                const auto needs = command.needs.find (option);
                lacking = nameGiven (*option, given, given.size()) + " needs " +
                          (needs != command.needs.end() ? needs->second : "a value");
            }
            else if (first)
            {
                otherwise = text;
            }
        }
        catch (const CLI::RequiredError& error)
        {
            if (first && ! (reading.ruleBroken = ruleBroken (command)))
                reading.ruleBroken = error.what();
        }
        catch (const CLI::ExcludesError& error)
        {
            if (first && ! (reading.ruleBroken = ruleBroken (command)))
                reading.ruleBroken = error.what();
        }
        catch (const CLI::ParseError& error)
        {
            // None that these options can raise; should one come, it is still a line, not a crash.
            if (first)
                otherwise = error.what();
        }

        return false;
    };

    bool stopped = readOn (true);
    // What no option took, up to where the reading stopped: the data folder, and words that look
    // like options but are none. CLI11 leaves the first "--" that is no option's value among them,
    // and every word after it, where each is a folder whatever it looks like.
    auto rest = app.remaining();
    const auto helpAsked = [&] { return command.help != nullptr && command.help->count() > 0; };
    reading.helpAsked = helpAsked();

    // A value refused stops the reading, but not the help: it is looked for in the words after it.
    while (stopped && command.help != nullptr && ! reading.helpAsked && ! left.empty())
    {
        stopped = readOn (false);
        reading.helpAsked = helpAsked();
    }

    const auto end = std::find (rest.begin(), rest.end(), endOfOptions);
    const auto unknown = std::find_if (rest.begin(), end, looksLikeOption);

    // An unknown option left before where the reading stopped comes first in the words.
    if (unknown != end)
        reading.mistake = "unknown option " + score::quotedWord (unknownNamed (*unknown, words)) + " (see " +
                          command.path + " --help)";
    else if (answer == nullptr)
        reading.mistake = refused ? refused : lacking ? lacking : otherwise;

    if (reading.mistake)
        answer = nullptr;

    reading.optionAfterEnd = end != rest.end() && std::any_of (end + 1, rest.end(), looksLikeOption);

    if (end != rest.end())
        rest.erase (end);

    reading.folders = std::move (rest);
    return reading;
}
} // namespace velmora::cli
