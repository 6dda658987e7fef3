#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace velmora::cli
{
// A long render's progress, on one line of standard error rewritten in place:
//
//   velmora render: 42% done, about 1 min 12 s left
//
// Only on a terminal, and only once the work has taken a second: a quick render, a render
// told to be quiet and one whose standard error goes to a file or a pipe print nothing of it.
class ProgressLine
{
public:
    // `wanted`: false for a quiet render. `terminal` is where the line goes when it is one.
    explicit ProgressLine (bool wanted, std::FILE* terminal = stderr);
    ~ProgressLine(); // takes the line away

    ProgressLine (const ProgressLine&) = delete;
    ProgressLine& operator= (const ProgressLine&) = delete;

    // How much of the whole work is done, from 0 to 1; shown a few times a second at most.
    void show (double done);

    // Takes the line away, so that what is printed next starts a line of its own.
    void clear();

    // "about 1 min 12 s left" for the seconds left.
    static std::string timeLeft (double seconds);

private:
    using Clock = std::chrono::steady_clock;

    std::FILE* terminal;
    bool enabled;
    bool visible = false;
    Clock::time_point started = Clock::now();
    Clock::time_point lastShown {};
};
} // namespace velmora::cli
