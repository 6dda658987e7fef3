#pragma once

#include <optional>
#include <string>

// The words of a score and of the command line that gives its moves: numbers read as a user gives
// them and written so that they read back exactly, and a word the user gave, quoted for a message.
namespace velmora::score
{
// Parses a number the way a command line or a score gives one: the whole text, a finite decimal
// (one too small for a double, such as 1e-320, is the nearest one there is).
std::optional<double> parseNumber (const std::string& text);

// A word the user gave, for a message: in double quotes, cut short after 32 bytes (at a whole
// character, with "..."), and what cannot be seen (control characters, a byte order mark) written
// as an escape.
std::string quotedWord (const std::string& word);

// A number as a score writes it: the shortest decimal that reads back as the same double.
std::string exactNumber (double value);

// The same for a float, such as the gain a buffer played at: the shortest decimal whose double,
// made a float, is that float again.
std::string exactNumber (float value);
} // namespace velmora::score
