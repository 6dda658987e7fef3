#pragma once

#include "data/DataPeaks.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Reading the data by keyboard: a cursor on the bins of what sounds, which steps bin by bin or
// jumps from peak to peak, and what it says at each place. The peaks are the data's
// (DataPeaks.h), not the picture's, inside the band in force. Plain C++, message thread only.
namespace velmora::explore
{
// What sounds: a configuration (1..5), a blend position (0..2) and the band in force, in bins.
struct DataInForce
{
    int32_t configuration = 1;
    float position = 0.0f;
    int low = 0;
    int high = 0;
};

// The highest of the peaks (the first of equals), or null when there are none.
const DataPeak* highestOf (const std::vector<DataPeak>& peaks);

class DataCursor
{
public:
    // Reads what sounds anew (a load, or a move of any control that changes it). A cursor that was
    // on a peak goes to the nearest peak found now; anywhere else it keeps its bin, held inside
    // the band. Before the first read the cursor stands on the first peak, or at the band's start.
    void read (const DataInForce& data);
    // The same from a magnitude curve of binCount values, for a curve that is not the engine's.
    void read (std::vector<double> magnitudes, int low, int high);

    int bin() const noexcept { return cursor; }
    const std::vector<DataPeak>& peaks() const noexcept { return found; }
    // The index of the peak the cursor is on, if it is on one.
    std::optional<size_t> peakHere() const;
    // The peak whose stretch between its troughs holds the cursor (the nearest when none does).
    std::optional<DataPeak> peakAround() const;
    int low() const noexcept { return bandLow; }
    int high() const noexcept { return bandHigh; }

    // Moves by bins, held inside the band; to either end of the band.
    void step (int bins);
    void toLow();
    void toHigh();
    // To the next peak above the cursor or below it; false (and no move) when there is none.
    bool toNextPeak();
    bool toPreviousPeak();

    // What the cursor stands on, to be spoken: "peak 3 of 7, 811 Hz, 0.62 of the highest", or
    // "812 Hz, 0.58 of the highest peak" between peaks.
    std::string sayHere() const;

private:
    std::vector<double> magnitudes;
    std::vector<DataPeak> found;
    int bandLow = 0, bandHigh = 0;
    int cursor = 0;
    bool everRead = false;
    bool onPeak = false;
};

// The words for a peak's height against the highest: "the highest", "0.62 of the highest".
std::string sayHeight (double height);

// The state of the window, said on request (the "i" key, Ctrl+I) and kept as the view's description.
struct WindowState
{
    std::string folder;             // the data set's folder by its name; empty before any load
    int32_t configuration;          // the file number, 1..5
    double blend;                   // the blend slider, 0..2
    size_t peaks;                   // how many peaks sound
    std::optional<int> highestPeak; // the highest one's bin
    int low, high;                  // the band in force
    double peakWidth;               // the peak-width slider
    double master;                  // the master slider
    bool playing;
};

// "cmb-tt: omega vacuum file number 2, omega baryon config 1.5. 7 peaks sound, the highest at
// 220 Hz. bpf 40 to 3000 Hz, peak bw 1.00, master 0.50. Stopped."
std::string describeState (const WindowState& state);
} // namespace velmora::explore
