#pragma once

#include "Options.h"

#include <CLI/CLI.hpp>

#include <map>
#include <string>
#include <vector>

// How the words of a command are read with its CLI11 declaration (Options.cpp), the same way for
// "velmora" and "velmora render":
//
// - A check refuses a value with the words that follow the option's name in the line told
//   ("must be a number from 0 to 2", ": \"x\" is not a number"); the name is put before them as
//   the user gave it ("--gain" or "--master", "-o" or "--output").
// - The first mistake in the words is the one told: a value refused stops the reading there, and
//   an unknown option before it is told instead. So does an option that answers the command line
//   by itself (velmora's --version), where it stands.
// - The command's help flag, if it has one that wins from anywhere, is looked for in every word
//   but an option's value, whatever else is wrong ("-o --help" gives -o the value "--help").
// - "--option=" gives the option the empty value, not the next word.
// - "--" that is no option's value ends the options: every word after it is a folder.
namespace velmora::cli
{
// Thrown by an option that answers the command line by itself, from where it stands in the words.
struct Answer
{
};

// A command as the program declares it: its options in CLI11, and what the program says of them
// that CLI11 has no room for.
struct CommandDeclaration
{
    CLI::App* app = nullptr;
    std::string path; // "velmora render", as messages name it
    // A flag that asks for the help from anywhere but an option's value, or none.
    const CLI::Option* help = nullptr;
    // What an option needs when the words end before its value, if not "a value".
    std::map<const CLI::Option*, std::string> needs;
    // The refusal when the words break a rule CLI11 keeps on the option (required, excludes).
    std::map<const CLI::Option*, std::string> ruleRefusals;
};

// What the words came to; `answer` is the option that answered by itself, before any mistake.
Reading readWords (const CommandDeclaration& command, const std::vector<std::string>& words,
                   const CLI::Option*& answer);

// What a check that refuses a value throws from an option's callback: the words after its name.
[[noreturn]] void refuseValue (const std::string& wordsAfterName);

// A CLI11 check whose refusal is the program's: `said` for any value it refuses, from the value.
CLI::Validator saying (const CLI::Validator& check, std::function<std::string (const std::string&)> said);
CLI::Validator saying (const CLI::Validator& check, const std::string& said);

// A check of one's own, as CLI11 takes it: the words after the option's name, or empty for yes.
CLI::Validator check (std::function<std::string (const std::string&)> refusal);
} // namespace velmora::cli
