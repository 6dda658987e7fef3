#pragma once

#include <cstddef>
#include <string>

namespace velmora::cli
{
// The most of a score that is read: far more than any score a person writes (a million moves take
// some 20 MB), and a stream that never ends (/dev/zero) is refused after it.
constexpr size_t longestScore = 64 * 1024 * 1024;

// Reads the text of a score from whatever can be read: a file, standard output of a command given
// as `<(...)`, standard input ("-"), a FIFO (waited for until a program writes into it, which
// standard error tells after a second), a device. Reading stops at a NUL byte, which no score
// holds, so the parser can name its line. Empty when read, else why not, e.g. "it is a folder".
std::string readScoreText (const std::string& path, std::string& text);
} // namespace velmora::cli
