#pragma once

#include <string>

// The window's five controls as JUCE's sliders keep them, for the tools that have no window (the
// command line's render, the replay of a session). A slider snaps a value to its interval, holds
// it within its range and tells its listener only when the value really changes; the band's two
// thumbs never cross. What each notification does to the engine is the session's
// (Session.h), exactly as for the panel's handlers. The panel itself uses juce::Slider, which is
// where these rules come from; the GUI tests hold this model against it.
//
// No GUI code. Message thread only (or whichever one thread drives the engine).
namespace velmora::session
{
// A control's range and step, as the panel gives them to its slider.
struct ControlRange
{
    double start, end, interval;
};

constexpr ControlRange masterRange { 0.0, 1.0, 0.01 };
constexpr ControlRange blendRange { 0.0, 2.0, 0.001 };
constexpr ControlRange fileNumberRange { 1.0, 5.0, 1.0 };
constexpr ControlRange bandRange { 40.0, 2999.0, 1.0 };
constexpr ControlRange peakWidthRange { 0.01, 1.0, 0.0001 };

// The value a slider with this range keeps for a value asked of it (JUCE's own rule).
double snapToRange (const ControlRange& range, double value);

enum class Control
{
    master,
    blend,
    fileNumber,
    bandLow,
    bandHigh,
    peakWidth
};

// The six values the controls hold, as the window's sliders hold them: what a recording starts
// from, a video's caption shows and a score's "start" lines keep. As the window starts, each is at
// its range's start, except the band, whose two thumbs stand at 0 (below the range) until first set.
struct ControlValues
{
    double master = masterRange.start;
    double blend = blendRange.start;
    double fileNumber = fileNumberRange.start;
    double bandLow = 0.0, bandHigh = 0.0;
    double peakWidth = peakWidthRange.start;

    double& operator[] (Control control);
    double operator[] (Control control) const;
};

// What a load asks of each control (the band's upper thumb is held to its range, 2999), in the
// order it asks: master, the band's lower thumb, its upper one, the peak width, then after the
// rebuild the blend and the file number.
constexpr ControlValues valuesAfterLoad { 0.5, 0.0, 1.0, 40.0, 3000.0, 1.0 };

// The values after a load's resets, from these: each as asked, set by code, so that a thumb stops
// at the other one rather than pass it (as the first load's lower thumb does at 0).
ControlValues afterLoad (const ControlValues& before);

class Controls
{
public:
    // The controls as the window starts: each slider at its range's start, except the band, whose
    // two thumbs stand at 0 (below the range) until they are first set.
    Controls() = default;

    // A data-set load as the Load button does it, with the controls' resets and the notifications
    // they deliver afterwards, in order. Returns how many of the fifteen files were read.
    int load (const std::string& folder);

    // The same load again, of the folder the last load() read (nothing before one): a score's
    // "load" replays every load of a recording on the one folder a render is given.
    int reload();

    // The folder reload() reads, where no load() has named one (a render that starts where a
    // recording did).
    void useFolder (const std::string& folderToRead) { folder = folderToRead; }

    // The first thing a load makes heard, before its controls' resets are: configuration 1 at
    // position 0 blended from the loops as they stand (readDataSet's blend), and no control moves.
    // A recording's score says so where a load was heard over more than one buffer.
    void loadBegins();

    // Sets a control as it stood somewhere else, as it is and without a notification: nothing
    // reaches the engine.
    void place (Control control, double value);

    // A move by hand: the slider takes the value and, if it changed, its handler runs at once. A
    // band thumb dragged past the other pushes it along, and the two changes make one
    // notification. Returns whether anything changed.
    bool move (Control control, double value);

    double value (Control control) const { return current[control]; }
    const ControlValues& values() const noexcept { return current; }

    // Moves made between these two calls are heard only as they all leave the controls, as a
    // render's moves before one buffer are: their rebuilds and blends wait for endMoves(), which
    // makes what the last of them would have made and passes over the rest (Session.h). The sound
    // from then on is sample for sample that of making each move in full.
    void beginMoves();
    void endMoves();

private:
    ControlValues current;

    std::string folder;
    bool holdingMoves = false;
    int heldRebuilds = 0;
    bool heldBlend = false;

    bool set (Control control, double value, bool nudgeOtherThumb);
    void notify (Control control);
    void makeHeldRebuilds();
};
} // namespace velmora::session
