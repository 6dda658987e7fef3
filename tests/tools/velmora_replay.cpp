// Computes, without a display, what the real program computes for a data folder and a sequence
// of control moves, so that the whole-program test can hold the program's sound, standard output
// and view against it.
//
//   velmora_replay <data folder> <output folder> <move>...
//
// Moves, applied in order: "load" (the folder is the data folder) and "<control> <value>" for the
// controls master, blend, file, peak-width, band-low and band-high, where a value is what the
// slider is set to, before the slider snaps and clamps it (an OSC file number arrives already
// truncated).
//
// Standard output receives exactly what the engine prints: the analysis lines of each load.
// For move k the output folder receives played-<k>.f32, one loop of what the audio callback
// then writes to each channel (float32, loopLength samples: the gain times the loop, rounded to
// float), and display-peaks.txt gets the line "<k> <bin>": the bin that the view draws highest
// (-1 while nothing is drawn).
#include "engine/EngineState.h"
#include "engine/OutputSample.h"
#include "session/Controls.h"
#include "session/Session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace velmora;

namespace
{
// The bin the view scales to 1: the first of the largest values above 0.
int displayPeakBin()
{
    int peak = -1;
    double largest = 0.0;

    for (int i = 0; i < binCount; ++i)
        if (displaySpectrum[i] > largest)
        {
            largest = displaySpectrum[i];
            peak = i;
        }

    return peak;
}

bool writePlayedLoop (const std::string& file)
{
    const double gain = (double) masterGain.load();
    std::vector<float> played (loopLength);

    for (int i = 0; i < loopLength; ++i)
        played[(size_t) i] = outputSample (gain, playbackLoop[i]);

    std::ofstream out (file, std::ios::binary);
    out.write (reinterpret_cast<const char*> (played.data()),
               (std::streamsize) (played.size() * sizeof (float)));
    return out.good();
}

std::optional<session::Control> controlNamed (const std::string& name)
{
    using session::Control;
    const std::pair<const char*, Control> names[] = {
        { "master", Control::master },      { "blend", Control::blend },
        { "file", Control::fileNumber },    { "band-low", Control::bandLow },
        { "band-high", Control::bandHigh }, { "peak-width", Control::peakWidth }
    };

    for (const auto& [n, control] : names)
        if (name == n)
            return control;

    return std::nullopt;
}

int usage()
{
    std::fprintf (stderr, "usage: velmora_replay <data folder> <output folder> "
                          "[load | <control> <v>]...\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();

    const std::string folder = argv[1];
    const std::string output = argv[2];

    const session::EngineInUse engine;
    std::fill (displaySpectrum, displaySpectrum + transformSize, 0.0); // nothing drawn before a blend

    session::Controls controls;
    std::ofstream peaks (output + "/display-peaks.txt");
    int moveIndex = 0;

    for (int a = 3; a < argc; ++a, ++moveIndex)
    {
        const std::string move = argv[a];

        if (move == "load")
        {
            // Like the program, a load goes on without the files it cannot read, and says which.
            if (controls.load (folder) == 0)
            {
                std::fprintf (stderr, "velmora_replay: cannot read any of the fifteen files of %s\n",
                              folder.c_str());
                return 1;
            }
        }
        else if (const auto control = controlNamed (move); control && a + 1 < argc)
        {
            controls.move (*control, std::strtod (argv[++a], nullptr));
        }
        else
        {
            return usage();
        }

        peaks << moveIndex << ' ' << displayPeakBin() << '\n';

        if (! writePlayedLoop (output + "/played-" + std::to_string (moveIndex) + ".f32"))
        {
            std::fprintf (stderr, "velmora_replay: cannot write to %s\n", output.c_str());
            return 1;
        }
    }

    std::fflush (stdout);
    return peaks.good() ? 0 : 1;
}
