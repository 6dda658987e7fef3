#pragma once

#include "DataCursor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <string>

namespace velmora
{
class MyOpenGLCanvas;

namespace explore
{
// The spectrum view read by keyboard and speech. While the view has the focus a cursor stands on
// it (drawn by the view) and the keys move it, each move spoken:
//   Left, Right          a bin (with Shift ten)          Home, End   the band's ends
//   Ctrl+Left, Page Down the previous peak               Ctrl+Right, Page Up  the next peak
//   Return               the band closed to the troughs around the cursor's peak, so that peak
//                        sounds alone; Return again, or Escape, puts the band back
//   i                    the window's state, spoken and shown (Ctrl+I anywhere does the same)
// When what sounds changes under the focused view (a controller, remote control, a load) the
// cursor keeps to its peak and its new place is spoken once the moves pause. Nothing runs while
// the view is not focused and nothing moves: the one timer waits only for a move to pause.
// Message thread only.
class SpectrumReader : private juce::KeyListener, private juce::Timer
{
public:
    // What the reader asks of the window.
    struct Window
    {
        std::function<DataInForce()> dataInForce;
        // The window's state; the reader fills in the peaks.
        std::function<WindowState()> state;
        // The band's thumbs as they stand, and a move of both as a hand makes it.
        std::function<std::pair<int, int>()> band;
        std::function<void (int low, int high)> moveBand;
    };

    // The summary's note is shown on `panel`, under the view.
    SpectrumReader (MyOpenGLCanvas& view, juce::Component& panel, Window window);
    ~SpectrumReader() override;

    // Something that sounds may have changed: a control moved, or a load completed.
    void dataMoved();

    // Speaks the window's state and shows it under the view for a while.
    void saySummary();

    // The window's state in words, as the view's description carries it.
    std::string summary() const;

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void timerCallback() override;
    void focusChanged (bool hasFocus);
    void readAgain();
    void say (const std::string& words);
    void isolateOrRestore();
    bool restore();

    class SummaryNote;

    MyOpenGLCanvas& view;
    juce::Component& panel;
    const Window window;
    DataCursor cursor;
    std::unique_ptr<SummaryNote> note;

    // A peak heard alone: the band it closed, and the band before it.
    struct Isolation
    {
        std::pair<int, int> before, closed;
    };
    std::optional<Isolation> isolation;

    std::string sayAfterMoves;         // said when the moves pause instead of the cursor's place
    juce::uint32 firstMoveWaiting = 0; // when the first move not yet spoken came; 0: none

    JUCE_DECLARE_NON_COPYABLE (SpectrumReader)
};
} // namespace explore
} // namespace velmora
