// Computes, without a display, what the real program computes for a data folder and a sequence
// of control moves, so that the whole-program test can hold the program's sound, standard output
// and view against it.
//
//   velmora_replay <data folder> <output folder> <move>...
//
// Moves, applied in order: "load" (the folder is the data folder), "master <value>",
// "blend <value>", "file <value>", "peakwidth <value>", "bandlow <value>" and "bandhigh <value>"
// (the band's lower and upper thumb), where a value is what the slider is set to, before the
// slider snaps and clamps it (an OSC file number arrives already truncated). A thumb is set the
// way a drag sets it: one that would pass the other pushes it along.
//
// Standard output receives exactly what the engine prints: the analysis lines of each load.
// For move k the output folder receives played-<k>.f32, one loop of what the audio callback
// then writes to each channel (float32, loopLength samples: the gain times the loop, rounded to
// float), and display-peaks.txt gets the line "<k> <bin>": the bin that the view draws highest
// (-1 while nothing is drawn).
#include "engine/EngineState.h"
#include "engine/OutputSample.h"
#include "session/Session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace velmora;

namespace
{
// A slider as JUCE keeps one: a value snapped to the interval and held within the range, and a
// change notification only when the value really changes.
struct SliderModel
{
    double start, end, interval;
    double value = snap (0.0); // a new slider's 0, held within the range when it gets the range

    double snap (double v) const
    {
        v = start + interval * std::floor ((v - start) / interval + 0.5);
        return (v <= start || end <= start) ? start : (v >= end ? end : v);
    }

    bool set (double v)
    {
        v = snap (v);

        if (v == value)
            return false;

        value = v;
        return true;
    }
};

// The band slider's two thumbs. They get their range while the slider still has one value, so
// both stand at 0, below the range, until they are first set.
struct TwoValueSliderModel
{
    SliderModel range;
    double low = 0.0, high = 0.0;

    bool setLow (double v)
    {
        v = std::fmin (range.snap (v), high);
        const bool changed = v != low;
        low = v;
        return changed;
    }

    bool setHigh (double v)
    {
        v = std::fmax (range.snap (v), low);
        const bool changed = v != high;
        high = v;
        return changed;
    }

    // A drag of one thumb past the other moves both.
    bool dragLow (double v)
    {
        v = range.snap (v);
        const bool changed = v != low || v > high;
        high = std::fmax (high, v);
        low = v;
        return changed;
    }

    bool dragHigh (double v)
    {
        v = range.snap (v);
        const bool changed = v != high || v < low;
        low = std::fmin (low, v);
        high = v;
        return changed;
    }
};

enum class Control
{
    master,
    band,
    blend,
    fileNumber,
    peakWidth
};

struct Panel
{
    SliderModel master { 0.0, 1.0, 0.01 };
    SliderModel blend { 0.0, 2.0, 0.001 };
    SliderModel fileNumber { 1.0, 5.0, 1.0 };
    SliderModel peakWidth { 0.01, 1.0, 0.0001 };
    TwoValueSliderModel band { { 40.0, 2999.0, 1.0 } };

    // Asynchronous notifications waiting for the message loop, in the order they were asked
    // for; a slider that already waits is not queued twice.
    std::vector<Control> pending;

    void notifyLater (bool changed, Control control)
    {
        if (! changed)
            return;

        for (auto c : pending)
            if (c == control)
                return;

        pending.push_back (control);
    }

    void deliverPending()
    {
        for (auto c : pending)
            sliderValueChanged (c);

        pending.clear();
    }

    // What the panel's slider handler asks of the engine.
    void sliderValueChanged (Control control)
    {
        if (control == Control::master)
            session::moveMaster (master.value);
        else if (control == Control::band)
            session::moveBand (band.low, band.high, fileNumber.value, blend.value);
        else if (control == Control::peakWidth)
            session::movePeakWidth (peakWidth.value, fileNumber.value, blend.value);
        else
            session::moveSelection (fileNumber.value, blend.value);
    }

    // The loader's steps, with the slider resets' notifications delivered after it returns.
    bool load (const std::string& folder)
    {
        // Like the program, a load goes on without the files it cannot read, and says which.
        if (session::readDataSet (folder) == 0)
            return false;

        notifyLater (master.set (0.5), Control::master);
        notifyLater (band.setLow (40.0), Control::band);
        notifyLater (band.setHigh (3000.0), Control::band);
        peakWidth.set (1.0); // without notification
        session::rebuildLoops();
        notifyLater (blend.set (0.0), Control::blend);
        notifyLater (fileNumber.set (1.0), Control::fileNumber);
        deliverPending();
        return true;
    }

    void move (Control control, double value)
    {
        auto& slider =
            control == Control::master
                ? master
                : (control == Control::blend ? blend
                                             : (control == Control::fileNumber ? fileNumber : peakWidth));

        if (slider.set (value))
            sliderValueChanged (control);
    }

    void moveBand (bool lowerThumb, double value)
    {
        if (lowerThumb ? band.dragLow (value) : band.dragHigh (value))
            sliderValueChanged (Control::band);
    }
};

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

int usage()
{
    std::fprintf (
        stderr,
        "usage: velmora_replay <data folder> <output folder> "
        "[load | master <v> | blend <v> | file <v> | peakwidth <v> | bandlow <v> | bandhigh <v>]...\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();

    const std::string folder = argv[1];
    const std::string output = argv[2];

    // The program seeds with 1 before its first load; nothing else draws in between.
    std::srand (1);
    allocateTransforms();
    std::fill (displaySpectrum, displaySpectrum + transformSize, 0.0); // nothing drawn before a blend

    Panel panel;
    std::ofstream peaks (output + "/display-peaks.txt");
    int moveIndex = 0;

    for (int a = 3; a < argc; ++a, ++moveIndex)
    {
        const std::string move = argv[a];

        if (move == "load")
        {
            if (! panel.load (folder))
            {
                std::fprintf (stderr, "velmora_replay: cannot read any of the fifteen files of %s\n",
                              folder.c_str());
                return 1;
            }
        }
        else if ((move == "master" || move == "blend" || move == "file" || move == "peakwidth") &&
                 a + 1 < argc)
        {
            const auto control =
                move == "master"
                    ? Control::master
                    : (move == "blend" ? Control::blend
                                       : (move == "file" ? Control::fileNumber : Control::peakWidth));
            panel.move (control, std::strtod (argv[++a], nullptr));
        }
        else if ((move == "bandlow" || move == "bandhigh") && a + 1 < argc)
        {
            panel.moveBand (move == "bandlow", std::strtod (argv[++a], nullptr));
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
    releaseTransforms();
    return peaks.good() ? 0 : 1;
}
