// The spectrum view read with the keys, on the real window: the keys go through the window's peer as
// the X server's do, and what they move is read back from the band slider and the view's cursor.
// What is spoken is the Orca test's (program.viewReadsThePeaksAndPlaysOneAlone).
#include "MainWindowFixture.h"
#include "data/DataPeaks.h"
#include "engine/EngineState.h"
#include "panel/BandThumbs.h"
#include "panel/DataSetLoading.h"

#include <gtest/gtest.h>

#include <utility>

using namespace velmora;
using namespace velmora::guitest;

namespace
{
class SpectrumReaderTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        loadDataSet (*panel, juce::File (VELMORA_EXAMPLES_DIR "/cmb-tt"));
        drainMessageLoop (200); // the load's resets arrive through the message loop
        canvas->grabKeyboardFocus();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return canvas->getCursor() >= 0; }, 10000));
    }

    bool press (const juce::KeyPress& key)
    {
        const bool used = window->getPeer()->handleKeyPress (key);
        drainMessageLoop (50);
        return used;
    }

    static juce::KeyPress key (int code, juce::ModifierKeys mods = {})
    {
        return juce::KeyPress (code, mods, 0);
    }

    std::pair<double, double> band() const
    {
        return { panel->bandSlider->getMinValue(), panel->bandSlider->getMaxValue() };
    }

    std::vector<DataPeak> peaksNow() const { return dataPeaks (1, 0.0f, bandLow, bandHigh); }
};
} // namespace

TEST_F (SpectrumReaderTest, KeysMoveTheCursorByBinsAndPeaksInsideTheBand)
{
    const auto peaks = peaksNow();
    ASSERT_GE (peaks.size(), 3u);
    EXPECT_EQ (canvas->getCursor(), peaks[0].bin);

    struct Step
    {
        juce::KeyPress key;
        int expected;
    };
    const std::vector<Step> steps {
        { key (juce::KeyPress::rightKey), peaks[0].bin + 1 },
        { key (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier), peaks[0].bin + 11 },
        { key (juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier), peaks[1].bin },
        { key (juce::KeyPress::pageUpKey), peaks[2].bin },
        { key (juce::KeyPress::pageDownKey), peaks[1].bin },
        { key (juce::KeyPress::leftKey, juce::ModifierKeys::ctrlModifier), peaks[0].bin },
        { key (juce::KeyPress::leftKey, juce::ModifierKeys::ctrlModifier),
          peaks[0].bin }, // none below: stays
        { key (juce::KeyPress::homeKey), bandLow },
        { key (juce::KeyPress::leftKey), bandLow },
        { key (juce::KeyPress::endKey), juce::jmin (bandHigh, binCount - 1) },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.key.getTextDescription());
        EXPECT_TRUE (press (step.key));
        EXPECT_EQ (canvas->getCursor(), step.expected);
    }

    // Keys the view does not read go on to the window: Tab moves the focus on, and the cursor goes.
    EXPECT_TRUE (press (key (juce::KeyPress::tabKey)));
    EXPECT_TRUE (panel->loadButton->hasKeyboardFocus (false));
    EXPECT_EQ (canvas->getCursor(), -1);
}

TEST_F (SpectrumReaderTest, ReturnHearsAPeakAloneAndReturnOrEscapePutTheBandBack)
{
    const auto peaks = peaksNow();
    ASSERT_GE (peaks.size(), 2u);
    press (key (juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier));
    const auto& second = peaks[1];
    const auto before = band();

    EXPECT_FALSE (press (key (juce::KeyPress::escapeKey)))
        << "Escape with nothing to put back is the window's";

    EXPECT_TRUE (press (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (band(), (std::pair<double, double> (second.troughBefore, second.troughAfter)));
    EXPECT_EQ (bandLow, second.troughBefore) << "the move reached the engine";
    EXPECT_EQ (bandHigh, second.troughAfter);
    EXPECT_EQ (canvas->getCursor(), second.bin) << "the cursor stays on its peak";

    // Return again: the band as it was, the lower thumb at the slider's start if it stood below.
    EXPECT_TRUE (press (key (juce::KeyPress::returnKey)));
    const std::pair<double, double> putBack { juce::jmax (before.first, panel->bandSlider->getMinimum()),
                                              before.second };
    EXPECT_EQ (band(), putBack);

    // Escape puts it back too.
    press (key (juce::KeyPress::returnKey));
    EXPECT_EQ (band().first, second.troughBefore);
    EXPECT_TRUE (press (key (juce::KeyPress::escapeKey)));
    EXPECT_EQ (band(), putBack);

    // A band moved by hand after the isolation is the user's: Return closes the band anew around
    // the peak, and puts back nothing.
    press (key (juce::KeyPress::returnKey));
    moveBandThumb (*panel->bandSlider, BandThumbKind::upper, second.troughAfter + 20);
    drainMessageLoop (50);
    press (key (juce::KeyPress::returnKey));
    EXPECT_EQ (band(), (std::pair<double, double> (second.troughBefore, second.troughAfter)));
}

TEST_F (SpectrumReaderTest, TheStateIsTheViewsDescriptionAndIShowsIt)
{
    auto* handler = canvas->getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    const auto described = handler->getDescription();
    EXPECT_TRUE (described.startsWith ("cmb-tt: omega vacuum file number 1, omega baryon config 1. "))
        << described;
    EXPECT_TRUE (described.contains (juce::String (peaksNow().size()) + " peaks sound")) << described;
    EXPECT_TRUE (described.endsWith ("Stopped.")) << described;

    panel->blendSlider->setValue (0.5, juce::sendNotificationSync);
    EXPECT_TRUE (handler->getDescription().contains ("omega baryon config 1.5.")) << "not kept current";

    const auto shownBefore = panel->getNumChildComponents();
    juce::Component* note = nullptr;

    EXPECT_TRUE (press (juce::KeyPress ('i')));

    for (auto* child : panel->getChildren())
        if (child->isVisible() && child->getY() > canvas->getBottom() &&
            child->getWidth() == canvas->getWidth())
            note = child;

    ASSERT_NE (note, nullptr) << "no note of the state under the view";
    EXPECT_EQ (panel->getNumChildComponents(), shownBefore);
    EXPECT_LT (panel->getIndexOfChildComponent (note), panel->getIndexOfChildComponent (canvas));
}
