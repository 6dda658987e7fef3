#include "SpectrumReader.h"

#include "view/MyOpenGLCanvas.h"

#include <algorithm>

namespace velmora::explore
{
namespace
{
// A move is spoken once the moves have paused this long, or at the latest this often while
// they go on (a controller swept slowly).
constexpr int pauseBeforeSpeaking = 300; // milliseconds
constexpr juce::uint32 speakAtLeastEvery = 1200;
constexpr int noteShownFor = 10000;
} // namespace

// The state in a box under the view, for the eyes; a click or ten seconds take it away. The
// screen reader has heard it already, so the note is not offered to it again.
class SpectrumReader::SummaryNote : public juce::Component, private juce::Timer
{
public:
    SummaryNote() { setAccessible (false); }

    void show (const juce::String& words, juce::Rectangle<int> area)
    {
        text = words;
        setBounds (area);
        setVisible (true);
        repaint();
        startTimer (noteShownFor);
    }

    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat().reduced (0.5f);
        g.setColour (juce::Colour (0xf0101820));
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (juce::Colours::orange);
        g.drawRoundedRectangle (area, 4.0f, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (14.0f);
        g.drawFittedText (text, getLocalBounds().reduced (8, 4), juce::Justification::centredLeft, 4);
    }

    void mouseDown (const juce::MouseEvent&) override { hide(); }

private:
    juce::String text;

    void timerCallback() override { hide(); }

    void hide()
    {
        stopTimer();
        setVisible (false);
    }
};

SpectrumReader::SpectrumReader (MyOpenGLCanvas& viewToRead, juce::Component& panelToShowOn,
                                Window windowToAsk)
    : view (viewToRead), panel (panelToShowOn), window (std::move (windowToAsk)),
      note (std::make_unique<SummaryNote>())
{
    // In front of the controls it covers for a while, behind the view, as every control is.
    panel.addChildComponent (*note, panel.getIndexOfChildComponent (&view));
    view.addKeyListener (this);
    view.onFocusChange = [this] (bool hasFocus) { focusChanged (hasFocus); };
    view.describeNow = [this] { return juce::String::fromUTF8 (summary().c_str()); };
}

SpectrumReader::~SpectrumReader()
{
    view.removeKeyListener (this);
    view.onFocusChange = nullptr;
    view.describeNow = nullptr;
    panel.removeChildComponent (note.get());
}

void SpectrumReader::dataMoved()
{
    if (! view.hasKeyboardFocus (false))
        return;

    readAgain();

    const auto now = juce::Time::getMillisecondCounter();

    if (firstMoveWaiting == 0)
        firstMoveWaiting = juce::jmax (now, (juce::uint32) 1);

    if (now - firstMoveWaiting >= speakAtLeastEvery)
        timerCallback();
    else
        startTimer (pauseBeforeSpeaking);
}

void SpectrumReader::timerCallback()
{
    stopTimer();
    firstMoveWaiting = 0;
    say (sayAfterMoves.empty() ? cursor.sayHere() : std::exchange (sayAfterMoves, {}));
}

void SpectrumReader::focusChanged (bool hasFocus)
{
    if (! hasFocus)
    {
        stopTimer();
        firstMoveWaiting = 0;
        sayAfterMoves.clear();
        view.showCursor (-1);
        return;
    }

    readAgain();
    say (cursor.sayHere());
}

void SpectrumReader::readAgain()
{
    cursor.read (window.dataInForce());
    view.showCursor (cursor.bin());
}

void SpectrumReader::say (const std::string& words)
{
    juce::AccessibilityHandler::postAnnouncement (juce::String::fromUTF8 (words.c_str()),
                                                  juce::AccessibilityHandler::AnnouncementPriority::high);
}

bool SpectrumReader::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    const bool plain = ! mods.isAnyModifierKeyDown();
    const bool ctrl = mods.isCtrlDown() && ! mods.isShiftDown() && ! mods.isAltDown();
    const auto code = key.getKeyCode();

    // Each key reads what sounds now, so that nothing said is stale.
    readAgain();
    const int here = cursor.bin();

    if ((code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) &&
        (plain || mods == juce::ModifierKeys::shiftModifier))
    {
        cursor.step ((code == juce::KeyPress::leftKey ? -1 : 1) * (plain ? 1 : 10));
    }
    else if (plain && code == juce::KeyPress::homeKey)
    {
        cursor.toLow();
    }
    else if (plain && code == juce::KeyPress::endKey)
    {
        cursor.toHigh();
    }
    else if ((ctrl && code == juce::KeyPress::rightKey) || (plain && code == juce::KeyPress::pageUpKey))
    {
        if (! cursor.toNextPeak())
        {
            say ("no peak above " + std::to_string (here) + " Hz");
            return true;
        }
    }
    else if ((ctrl && code == juce::KeyPress::leftKey) || (plain && code == juce::KeyPress::pageDownKey))
    {
        if (! cursor.toPreviousPeak())
        {
            say ("no peak below " + std::to_string (here) + " Hz");
            return true;
        }
    }
    else if (plain && code == juce::KeyPress::returnKey)
    {
        isolateOrRestore();
        return true;
    }
    else if (plain && code == juce::KeyPress::escapeKey)
    {
        return restore(); // otherwise Escape goes on to the window
    }
    else if (key == juce::KeyPress ('i'))
    {
        saySummary();
        return true;
    }
    else
    {
        return false;
    }

    view.showCursor (cursor.bin());
    say (cursor.sayHere());
    return true;
}

// The peak around the cursor alone: the band closed to its troughs. The band moves as a hand moves
// it, so the sound, the picture and a recording follow; what is said waits for the move.
void SpectrumReader::isolateOrRestore()
{
    if (restore())
        return;

    const auto peak = cursor.peakAround();

    if (! peak)
    {
        say (cursor.sayHere());
        return;
    }

    const auto before = window.band();
    window.moveBand (peak->troughBefore, peak->troughAfter);
    isolation = Isolation { before, window.band() };

    const auto index = std::find_if (cursor.peaks().begin(), cursor.peaks().end(),
                                     [&] (const DataPeak& p) { return p.bin == peak->bin; }) -
                       cursor.peaks().begin();
    sayAfterMoves = "peak " + std::to_string (index + 1) + " alone, " +
                    std::to_string (isolation->closed.first) + " to " +
                    std::to_string (isolation->closed.second) + " Hz; Return puts the band back";
    dataMoved();
}

// The band as it was before a peak was heard alone, if it still stands where the isolation put it
// (a band moved since is the user's new choice).
bool SpectrumReader::restore()
{
    if (! isolation)
        return false;

    const auto isolated = std::exchange (isolation, std::nullopt);

    if (window.band() != isolated->closed)
        return false;

    // A thumb below the slider's range (where the first load leaves the lower one) comes back to
    // the range's start, the nearest place the slider holds.
    window.moveBand (isolated->before.first, isolated->before.second);
    const auto band = window.band();
    sayAfterMoves =
        "band back to " + std::to_string (band.first) + " to " + std::to_string (band.second) + " Hz";
    dataMoved();
    return true;
}

void SpectrumReader::saySummary()
{
    const auto words = summary();
    say (words);
    note->show (juce::String::fromUTF8 (words.c_str()),
                juce::Rectangle<int> (view.getX(), view.getBottom() + 4, view.getWidth(), 64));
}

std::string SpectrumReader::summary() const
{
    auto state = window.state();
    const auto data = window.dataInForce();
    const auto peaks = dataPeaks (data.configuration, data.position, data.low, data.high);
    state.peaks = peaks.size();

    if (const auto* highest = highestOf (peaks))
        state.highestPeak = highest->bin;

    return describeState (state);
}
} // namespace velmora::explore
