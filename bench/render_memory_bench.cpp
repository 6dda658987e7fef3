// The memory a render takes, by its length: `velmora render` run as a user runs it, its sound
// written as a 16-bit WAV file at the native rate and, resampled, as a FLAC file at 48 kHz. The
// renderer keeps the sound in a file of its own while it makes it, so "peak_MiB" (the process's
// largest resident size) should stay the same from a minute to an hour.
#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace
{
void BM_renderMemory (benchmark::State& state)
{
    const auto seconds = std::to_string (state.range (0));
    const bool resampled = state.range (1) != 0;
    const juce::TemporaryFile file (resampled ? ".flac" : ".wav");
    const auto output = file.getFile().getFullPathName().toStdString();
    std::vector<std::string> words {
        VELMORA_PROGRAM, "render", VELMORA_EXAMPLES_DIR "/cmb-tt", "-q", "--seconds", seconds, "-o", output
    };

    if (resampled)
        words.insert (words.end(), { "--rate", "48000" });
    else
        words.insert (words.end(), { "--format", "wav16" });

    std::vector<char*> argv;

    for (auto& word : words)
        argv.push_back (word.data());

    argv.push_back (nullptr);
    long peakKiB = 0;

    for (auto _ : state)
    {
        pid_t child = 0;

        if (posix_spawn (&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return state.SkipWithError ("velmora could not be started");

        int status = 0;
        rusage usage {};

        if (wait4 (child, &status, 0, &usage) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            return state.SkipWithError ("the render failed");

        peakKiB = std::max (peakKiB, usage.ru_maxrss);
    }

    state.counters["peak_MiB"] = (double) peakKiB / 1024.0;
    state.counters["file_MiB"] = (double) file.getFile().getSize() / (1024.0 * 1024.0);
}
} // namespace

BENCHMARK (BM_renderMemory)
    ->ArgNames ({ "seconds", "resampled" })
    ->Args ({ 60, 0 })
    ->Args ({ 600, 0 })
    ->Args ({ 3600, 0 })
    ->Args ({ 60, 1 })
    ->Args ({ 3600, 1 })
    ->Iterations (1)
    ->UseRealTime()
    ->Unit (benchmark::kSecond);
