// Loading a data set and using every control of the real panel the way a person does: the Load
// button and JUCE's folder browser, slider moves with the notification that a hand gesture
// gives, and the message loop delivering what the sliders report. What the panel leaves in the
// engine is checked bit for bit against the engine's own functions run again on the same data
// from the same state of the random generator.
#include "PanelEventsFixture.h"
#include "session/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace velmora;
using namespace velmora::eventtest;

namespace
{
const juce::File exampleFolder { VELMORA_EXAMPLES_DIR "/cmb-tt" };

// A data folder whose files are shorter than the example's: file f holds the first lines of
// the example file at the mirrored index, so every bin it names gets a different value.
class ShortDataFolder
{
public:
    static constexpr int linesPerFile = 1500;

    ShortDataFolder()
    {
        folder.createDirectory();

        for (int f = 0; f < fileCount; ++f)
        {
            const auto text = exampleFolder.getChildFile (mirroredName (f)).loadFileAsString();
            int end = 0;

            for (int line = 0; line < linesPerFile; ++line)
                end = text.indexOfChar (end, '\n') + 1;

            folder.getChildFile (juce::String (dataFileSuffixes[f]).substring (1))
                .replaceWithText (text.substring (0, end), false, false, nullptr);
        }
    }

    ~ShortDataFolder() { folder.deleteRecursively(); }

    static juce::String mirroredName (int f)
    {
        return juce::String (dataFileSuffixes[fileCount - 1 - f]).substring (1);
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("velmora-short-data", {}, false);
};

} // namespace

TEST_F (PanelEventsTest, FirstLoadResetsTheControlsAndPlaysWhatTheEngineMakesOfTheData)
{
    std::vector<double> firstRunLoops;

    // Whatever a library draws from the generator before the panel exists, a load draws the
    // same numbers as in a process where nothing did.
    for (const int drawsBeforePanel : { 0, 3, 12 })
    {
        SCOPED_TRACE ("numbers drawn before the panel: " + std::to_string (drawsBeforePanel));
        startProgram (drawsBeforePanel);
        const auto before = EngineSnapshot::take();

        pressLoadAndChoose (exampleFolder);

        EXPECT_EQ (panel->statusLabel->getText(), juce::String ("ready, push play ->"));
        // Master, blend, file number, peak width, band. Both thumbs stood at 0, so the lower one
        // could not rise above the upper one: the band is 0..2999 after the first load.
        EXPECT_EQ (sliderValues(), (std::vector<double> { 0.5, 0.0, 1.0, 1.0, 0.0, 2999.0 }));
        // Only values that really changed notify, each slider once however often it was set.
        EXPECT_EQ (notifications.of (panel->masterSlider), 1);
        EXPECT_EQ (notifications.of (panel->bandSlider), 1);
        EXPECT_EQ (notifications.total(), 2);
        EXPECT_TRUE (allControlsEnabled());

        EXPECT_EQ (masterGain.load(), 0.5f);
        EXPECT_EQ (bandLow, 0);
        EXPECT_EQ (bandHigh, 2999);
        EXPECT_EQ (peakWidthFactor, startUpParameters.width); // its slider was set without notification

        for (int f = 0; f < fileCount; ++f)
            EXPECT_EQ (dataFiles[f].getFullPathName(), exampleFolder.getFullPathName() + dataFileSuffixes[f]);

        const auto loaded = EngineSnapshot::take();
        EXPECT_EQ (firstDifference (latestPublishedLoop(), loaded.playing), -1)
            << "the audio side plays another loop";

        // The same load by the session's steps: read from an untouched generator and analyse, the
        // load's rebuild with the parameters as they stood, then the band's notification (rebuild
        // at 0..2999, blend), with no other notification making a difference.
        before.restoreSpectra();
        std::srand (1);
        setParameters (before.parameters);
        readAndAnalyseQuietly (exampleFolder);
        session::rebuildLoops();
        session::moveBand (0.0, 2999.0, 1.0, 0.0);
        const auto replayed = EngineSnapshot::take();

        EXPECT_EQ (firstDifference (loaded.spectra, replayed.spectra), -1);
        EXPECT_EQ (loaded.peakTables, replayed.peakTables);
        EXPECT_EQ (firstDifference (loaded.loopSamples, replayed.loopSamples), -1);
        EXPECT_EQ (firstDifference (loaded.playing, replayed.playing), -1);
        EXPECT_EQ (firstDifference (loaded.display, replayed.display), -1);
        EXPECT_EQ (firstDifference (loaded.loop (0), loaded.playing), -1);

        if (firstRunLoops.empty())
            firstRunLoops = loaded.loopSamples;
        else
            EXPECT_EQ (firstDifference (loaded.loopSamples, firstRunLoops), -1);
    }
}

TEST_F (PanelEventsTest, LaterLoadsMoveTheBandToFortyAndKeepTheBinsTheirFilesDoNotName)
{
    pressLoadAndChoose (exampleFolder);
    panel->peakWidthSlider->setValue (0.5, juce::sendNotificationSync); // as a drag reports it
    deliverNotifications();
    ASSERT_EQ (peakWidthFactor, panel->peakWidthSlider->getValue());

    const ShortDataFolder shortData;
    const auto before = EngineSnapshot::take();
    notifications = {};
    std::srand (4242);

    pressLoadAndChoose (shortData.folder);

    EXPECT_EQ (panel->statusLabel->getText(), juce::String ("ready, push play ->"));
    EXPECT_EQ (sliderValues(), (std::vector<double> { 0.5, 0.0, 1.0, 1.0, 40.0, 2999.0 }));
    EXPECT_EQ (notifications.of (panel->bandSlider), 1); // the lower value, 0 -> 40
    EXPECT_EQ (notifications.total(), 1);
    EXPECT_EQ (bandLow, 40);
    EXPECT_EQ (bandHigh, 2999);
    EXPECT_EQ (peakWidthFactor, before.parameters.width) << "the peak-width reset must not notify";

    const auto loaded = EngineSnapshot::take();

    for (int f = 0; f < fileCount; ++f)
    {
        SCOPED_TRACE (dataFileSuffixes[f]);
        const auto mirrored =
            exampleFolder.getChildFile (ShortDataFolder::mirroredName (f)).loadFileAsString();
        const auto lines = juce::StringArray::fromLines (mirrored);

        for (int b = 0; b < binCount; ++b)
        {
            const double* now = loaded.spectra.data() + ((size_t) f * binCount + (size_t) b) * 2;
            const double* old = before.spectra.data() + ((size_t) f * binCount + (size_t) b) * 2;

            if (b < ShortDataFolder::linesPerFile)
            {
                const double value = lines[b].fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
                ASSERT_NEAR (std::hypot (now[0], now[1]), std::abs (value), 1e-9 * std::abs (value))
                    << "bin " << b;
            }
            else
            {
                ASSERT_EQ (std::memcmp (now, old, sizeof (fftw_complex)), 0) << "bin " << b << " was cleared";
            }
        }
    }

    // The same load by the session's steps, from the same generator state.
    before.restoreSpectra();
    std::srand (4242);
    setParameters (before.parameters);
    readAndAnalyseQuietly (shortData.folder);
    session::rebuildLoops();
    session::moveBand (40.0, 2999.0, 1.0, 0.0);
    const auto replayed = EngineSnapshot::take();

    EXPECT_EQ (firstDifference (loaded.spectra, replayed.spectra), -1);
    EXPECT_EQ (firstDifference (loaded.loopSamples, replayed.loopSamples), -1);
    EXPECT_EQ (firstDifference (loaded.playing, replayed.playing), -1);
    EXPECT_EQ (firstDifference (latestPublishedLoop(), loaded.playing), -1);

    // A load in which no reset changes a value notifies nobody: what plays is still the load's
    // own first blend, made from the loops as they were before it.
    const auto beforeThird = EngineSnapshot::take();
    notifications = {};
    pressLoadAndChoose (shortData.folder);
    const auto third = EngineSnapshot::take();

    EXPECT_EQ (notifications.total(), 0);
    EXPECT_EQ (firstDifference (beforeThird.loop (0), third.playing), -1);
    EXPECT_NE (firstDifference (third.loopSamples, beforeThird.loopSamples), -1)
        << "the load did not resynthesise";
    EXPECT_EQ (firstDifference (latestPublishedLoop(), third.playing), -1);
}

namespace
{
enum class Effect
{
    gainOnly, // masterGain alone
    blend,    // a new blend of the loops as they are
    rebuild   // all fifteen loops resynthesised, then a new blend
};

juce::Button& fileNumberButton (CMBComponent& panel, bool up)
{
    // The look names its increment and decrement buttons by their arrow or sign.
    auto* button = findDescendant<juce::Button> (*panel.fileNumberSlider,
                                                 [up] (juce::Button& b)
                                                 {
                                                     const auto name = b.getName();
                                                     return up ? (name == "u" || name == "+")
                                                               : (name == "d" || name == "-");
                                                 });
    jassert (button != nullptr);
    return *button;
}

// Types into the file number's text box and presses Return, as at the keyboard.
void typeIntoFileNumberBox (CMBComponent& panel, const juce::String& text)
{
    auto* box = findDescendant<juce::Label> (*panel.fileNumberSlider);
    jassert (box != nullptr);
    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    jassert (editor != nullptr);
    editor->setText (text);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

using SliderMember = std::unique_ptr<juce::Slider> CMBComponent::*;
using Move = std::function<void (CMBComponent&)>;

// The notification kinds are those of JUCE's own gestures: dragging a one-value slider, clicking
// an increment button and typing a value notify at once; dragging a band thumb asynchronously.
Move drag (SliderMember slider, double value)
{
    return [=] (CMBComponent& p) { (p.*slider)->setValue (value, juce::sendNotificationSync); };
}

Move dragBandThumb (bool lower, double value)
{
    return [=] (CMBComponent& p)
    {
        if (lower)
            p.bandSlider->setMinValue (value, juce::sendNotificationAsync, true);
        else
            p.bandSlider->setMaxValue (value, juce::sendNotificationAsync, true);
    };
}

Move clickFileNumberButton (bool up)
{
    return [=] (CMBComponent& p) { fileNumberButton (p, up).triggerClick(); };
}

Move typeFileNumber (const char* text)
{
    return [=] (CMBComponent& p) { typeIntoFileNumberBox (p, text); };
}

struct ControlMove
{
    const char* what;
    SliderMember control;
    Move move;
    Effect effect;
    Parameters after; // the engine's parameters once the move is handled
    int configuration;
    float position;
};

// Each move starts where the one before it left the panel, just after the first load.
// clang-format off
const ControlMove controlMoves[] = {
    { "master to 0.8", &CMBComponent::masterSlider, drag (&CMBComponent::masterSlider, 0.8),
      Effect::gainOnly, { 0.8f, 0, 2999, 1.0 }, 1, 0.0f },
    { "blend to 0.5", &CMBComponent::blendSlider, drag (&CMBComponent::blendSlider, 0.5),
      Effect::blend, { 0.8f, 0, 2999, 1.0 }, 1, 0.5f },
    { "blend to 1.5", &CMBComponent::blendSlider, drag (&CMBComponent::blendSlider, 1.5),
      Effect::blend, { 0.8f, 0, 2999, 1.0 }, 1, 1.5f },
    { "file number up with its button", &CMBComponent::fileNumberSlider, clickFileNumberButton (true),
      Effect::blend, { 0.8f, 0, 2999, 1.0 }, 2, 1.5f },
    { "3 typed into the file-number box", &CMBComponent::fileNumberSlider, typeFileNumber ("3"),
      Effect::blend, { 0.8f, 0, 2999, 1.0 }, 3, 1.5f },
    { "9 typed into the file-number box is held at 5", &CMBComponent::fileNumberSlider, typeFileNumber ("9"),
      Effect::blend, { 0.8f, 0, 2999, 1.0 }, 5, 1.5f },
    { "file number down with its button", &CMBComponent::fileNumberSlider, clickFileNumberButton (false),
      Effect::blend, { 0.8f, 0, 2999, 1.0 }, 4, 1.5f },
    { "blend to 2", &CMBComponent::blendSlider, drag (&CMBComponent::blendSlider, 2.0),
      Effect::blend, { 0.8f, 0, 2999, 1.0 }, 4, 2.0f },
    { "lower band thumb to 100", &CMBComponent::bandSlider, dragBandThumb (true, 100.0),
      Effect::rebuild, { 0.8f, 100, 2999, 1.0 }, 4, 2.0f },
    { "upper band thumb to 200", &CMBComponent::bandSlider, dragBandThumb (false, 200.0),
      Effect::rebuild, { 0.8f, 100, 200, 1.0 }, 4, 2.0f },
    { "peak width to 0.5", &CMBComponent::peakWidthSlider, drag (&CMBComponent::peakWidthSlider, 0.5),
      Effect::rebuild, { 0.8f, 100, 200, 0.5 }, 4, 2.0f },
    { "master to 0.25", &CMBComponent::masterSlider, drag (&CMBComponent::masterSlider, 0.25),
      Effect::gainOnly, { 0.25f, 100, 200, 0.5 }, 4, 2.0f },
    { "blend to 0.25", &CMBComponent::blendSlider, drag (&CMBComponent::blendSlider, 0.25),
      Effect::blend, { 0.25f, 100, 200, 0.5 }, 4, 0.25f },
};
// clang-format on
} // namespace

TEST_F (PanelEventsTest, EveryControlActsAsItsEventTableSays)
{
    pressLoadAndChoose (exampleFolder);
    unsigned seed = 7000;

    for (const auto& row : controlMoves)
    {
        SCOPED_TRACE (row.what);
        const auto before = EngineSnapshot::take();
        const std::vector<double> plottedBefore (panel->getSpectrumCanvas()->plotValues,
                                                 panel->getSpectrumCanvas()->plotValues + binCount);
        notifications = {};
        const int nextDraw = firstDrawAfterSeeding (++seed);

        row.move (*panel);
        deliverNotifications();

        const auto after = EngineSnapshot::take();
        const std::vector<double> plottedAfter (panel->getSpectrumCanvas()->plotValues,
                                                panel->getSpectrumCanvas()->plotValues + binCount);

        EXPECT_EQ (notifications.of (panel.get()->*row.control), 1);
        EXPECT_EQ (notifications.total(), 1);
        EXPECT_TRUE (allControlsEnabled());
        EXPECT_EQ ((int) panel->fileNumberSlider->getValue(), row.configuration);
        EXPECT_EQ ((float) panel->blendSlider->getValue(), row.position);
        EXPECT_EQ (after.parameters.gain, (float) panel->masterSlider->getValue());
        EXPECT_NEAR (after.parameters.gain, row.after.gain, 1e-6);
        EXPECT_EQ (after.parameters.low, row.after.low);
        EXPECT_EQ (after.parameters.high, row.after.high);
        EXPECT_NEAR (after.parameters.width, row.after.width, 1e-12);
        EXPECT_EQ (firstDifference (latestPublishedLoop(), after.playing), -1)
            << "the audio side plays another loop";

        switch (row.effect)
        {
        case Effect::gainOnly:
            EXPECT_EQ (std::rand(), nextDraw) << "the generator moved";
            EXPECT_EQ (firstDifference (after.loopSamples, before.loopSamples), -1);
            EXPECT_EQ (firstDifference (after.playing, before.playing), -1);
            EXPECT_EQ (firstDifference (after.display, before.display), -1);
            EXPECT_EQ (plottedAfter, plottedBefore);
            break;

        case Effect::blend:
            EXPECT_EQ (std::rand(), nextDraw) << "the generator moved";
            EXPECT_EQ (firstDifference (after.loopSamples, before.loopSamples), -1);
            EXPECT_NE (firstDifference (after.playing, before.playing), -1);
            EXPECT_NE (plottedAfter, plottedBefore);
            session::moveSelection (row.configuration, row.position);
            EXPECT_EQ (firstDifference (playbackLoop, after.playing), -1);
            EXPECT_EQ (firstDifference (EngineSnapshot::take().display, after.display), -1);
            break;

        case Effect::rebuild:
            EXPECT_NE (firstDifference (after.loopSamples, before.loopSamples), -1);
            EXPECT_NE (plottedAfter, plottedBefore);
            std::srand (seed);
            session::rebuildLoops();
            session::moveSelection (row.configuration, row.position);
            EXPECT_EQ (firstDifference (EngineSnapshot::take().loopSamples, after.loopSamples), -1);
            EXPECT_EQ (firstDifference (playbackLoop, after.playing), -1);
            break;
        }
    }
}

TEST_F (PanelEventsTest, CancellingTheFolderBrowserRestoresTheStatusAndChangesNothingElse)
{
    struct Case
    {
        const char* when;
        std::function<void()> prepare;
    };

    const Case cases[] = {
        { "before any load", [] {} },
        { "after a load and some moves",
          [this]
          {
              pressLoadAndChoose (exampleFolder);
              panel->blendSlider->setValue (1.25, juce::sendNotificationSync);
              panel->bandSlider->setMaxValue (1500.0, juce::sendNotificationAsync, true);
              deliverNotifications();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.when);
        startProgram();
        c.prepare();

        const auto before = EngineSnapshot::take();
        const auto slidersBefore = sliderValues();
        std::vector<juce::File> filesBefore (std::begin (dataFiles), std::end (dataFiles));
        notifications = {};
        const int nextDraw = firstDrawAfterSeeding (99);

        pressLoadAndChoose (juce::File());
        const auto after = EngineSnapshot::take();

        EXPECT_EQ (panel->statusLabel->getText(), juce::String ("< - load data set"));
        EXPECT_EQ (sliderValues(), slidersBefore);
        EXPECT_EQ (notifications.total(), 0);
        EXPECT_TRUE (allControlsEnabled());
        EXPECT_EQ (std::rand(), nextDraw) << "the generator moved";
        EXPECT_EQ (firstDifference (after.spectra, before.spectra), -1);
        EXPECT_EQ (after.peakTables, before.peakTables);
        EXPECT_EQ (firstDifference (after.loopSamples, before.loopSamples), -1);
        EXPECT_EQ (firstDifference (after.playing, before.playing), -1);
        EXPECT_EQ (after.parameters.gain, before.parameters.gain);
        EXPECT_EQ (after.parameters.low, before.parameters.low);
        EXPECT_EQ (after.parameters.high, before.parameters.high);
        EXPECT_EQ (after.parameters.width, before.parameters.width);
        EXPECT_EQ (std::vector<juce::File> (std::begin (dataFiles), std::end (dataFiles)), filesBefore);
    }
}

// The headless controls (session/Controls.h), which the command line's render and the replay tool
// use, against the real panel's JUCE sliders: the same load and hand moves must change the same
// values, notify at the same moves and leave the engine in the same state, bit for bit.
TEST_F (PanelEventsTest, TheHeadlessControlsKeepTheValuesAndNotificationsOfThePanelsSliders)
{
    using session::Control;
    struct HandMove
    {
        Control control;
        double value;
    };
    // Off-grid values, values beyond the ranges, moves that change nothing, thumbs pushed past
    // each other from both sides.
    const HandMove moves[] = {
        { Control::peakWidth, 0.37773 }, { Control::peakWidth, 0.37769 }, { Control::bandLow, 5.0 },
        { Control::bandLow, 1234.4 },    { Control::bandHigh, 800.0 },    { Control::bandLow, 2500.0 },
        { Control::bandHigh, 3100.0 },   { Control::blend, 1.23456 },     { Control::blend, 1.2349 },
        { Control::fileNumber, 3.4 },    { Control::fileNumber, 9.0 },    { Control::master, 0.333 },
        { Control::master, -1.0 },       { Control::peakWidth, 0.0 },
    };

    // What a mouse drag does to each slider: a single-value slider notifies at once, a band thumb
    // pushes the other along and notifies later, once for both.
    const auto moveSlider = [this] (const HandMove& move)
    {
        switch (move.control)
        {
        case Control::master:
            panel->masterSlider->setValue (move.value, juce::sendNotificationSync);
            break;
        case Control::blend:
            panel->blendSlider->setValue (move.value, juce::sendNotificationSync);
            break;
        case Control::fileNumber:
            panel->fileNumberSlider->setValue (move.value, juce::sendNotificationSync);
            break;
        case Control::peakWidth:
            panel->peakWidthSlider->setValue (move.value, juce::sendNotificationSync);
            break;
        case Control::bandLow:
            panel->bandSlider->setMinValue (move.value, juce::sendNotificationAsync, true);
            break;
        case Control::bandHigh:
            panel->bandSlider->setMaxValue (move.value, juce::sendNotificationAsync, true);
            break;
        }
        deliverNotifications();
    };

    pressLoadAndChoose (exampleFolder);
    std::vector<bool> panelNotified;
    std::vector<std::vector<double>> panelValues;

    for (const auto& move : moves)
    {
        notifications = {};
        moveSlider (move);
        panelNotified.push_back (notifications.total() == 1);
        panelValues.push_back (sliderValues());
        ASSERT_LE (notifications.total(), 1);
    }

    const auto byPanel = EngineSnapshot::take();
    panel.reset(); // its transforms go with it

    // The same, headless, in a process started afresh.
    ASSERT_TRUE (tryAllocateTransforms());
    setParameters (startUpParameters);
    std::fill (&loops[0][0], &loops[0][0] + fileCount * loopLength, 0.0);
    std::srand (1);
    session::Controls controls;
    ::testing::internal::CaptureStdout();
    const int read = controls.load (exampleFolder.getFullPathName().toStdString());
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ (read, fileCount);

    for (size_t m = 0; m < std::size (moves); ++m)
    {
        SCOPED_TRACE ("move " + std::to_string (m));
        EXPECT_EQ (controls.move (moves[m].control, moves[m].value), panelNotified[m]);
        const std::vector<double> values {
            controls.value (Control::master),     controls.value (Control::blend),
            controls.value (Control::fileNumber), controls.value (Control::peakWidth),
            controls.value (Control::bandLow),    controls.value (Control::bandHigh)
        };
        EXPECT_EQ (values, panelValues[m]);
    }

    const auto headless = EngineSnapshot::take();
    releaseTransforms();

    EXPECT_EQ (headless.parameters.gain, byPanel.parameters.gain);
    EXPECT_EQ (headless.parameters.low, byPanel.parameters.low);
    EXPECT_EQ (headless.parameters.high, byPanel.parameters.high);
    EXPECT_EQ (headless.parameters.width, byPanel.parameters.width);
    EXPECT_EQ (firstDifference (headless.loopSamples, byPanel.loopSamples), -1);
    EXPECT_EQ (firstDifference (headless.playing, byPanel.playing), -1);
    EXPECT_EQ (firstDifference (headless.display, byPanel.display), -1);
    // Every kind of notification happened, and some moves changed nothing.
    EXPECT_NE (std::count (panelNotified.begin(), panelNotified.end(), true), 0);
    EXPECT_NE (std::count (panelNotified.begin(), panelNotified.end(), false), 0);
}
