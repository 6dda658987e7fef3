// The control panel as a person sees it: every child's kind, name, text, font, colour and
// place, the sliders' configuration and start values, and the panel's own background.
#include "GuiTestSupport.h"
#include "engine/EngineState.h"
#include "panel/CMBComponent.h"
#include "panel/OldSchoolLook.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace
{
// Builds a fresh panel for each test and compares it with fixed expectations: a table of its first
// 35 children, the sliders' settings, what tooltips and assistive technology are told, the look,
// the drawn labels and the globals that live and die with the panel. Kind tells expectChildMatches
// which JUCE class a child must cast to and so which further checks apply to it. A row's position
// in the table is also the child's index in the panel, so the rows must stay in order of creation.
// The fixture deletes the panel before it releases the shared look.
enum class Kind
{
    button,
    label,
    slider
};

// One row of the table. Name, bounds and visibility are checked for every kind; text only for
// buttons and labels.
struct ExpectedChild
{
    Kind kind;
    const char* name;
    const char* text; // button or label text; unused for sliders
    // Compared for labels only, as is textColour; button and slider rows hold 0 in both.
    float fontHeight;
    juce::uint32 textColour;
    int x, y, w, h;
};

// Colours are written as ARGB with alpha first: 0xfff0ffff is opaque, with red f0 and green and
// blue ff.
constexpr juce::uint32 azure = 0xfff0ffff;
constexpr juce::uint32 white = 0xffffffff;

// The panel's children in order of creation, as the user guide's layout describes them.
const ExpectedChild expectedChildren[] = {
    { Kind::button, "play button", "Play", 0, 0, 282, 310, 71, 24 },
    { Kind::button, "stop button", "Stop", 0, 0, 362, 310, 71, 24 },
    { Kind::label, "new label", "< - load data set", 15.0f, azure, 85, 310, 187, 24 },
    { Kind::slider, "new slider", nullptr, 0, 0, 536, 40, 47, 168 },
    { Kind::label, "new label", "master", 14.3f, azure, 536, 16, 55, 24 },
    { Kind::slider, "osc slider", nullptr, 0, 0, 50, 278, 384, 24 },
    { Kind::slider, "osd omv", nullptr, 0, 0, 442, 278, 150, 24 },
    { Kind::label, "omV label", "omega vacuum\nfile number", 15.0f, azure, 439, 302, 150, 32 },
    { Kind::label, "new label", "omega baryon\nconfig:", 15.0f, azure, 0, 245, 96, 32 },
    { Kind::label, "new label", "1", 15.0f, azure, 50, 263, 23, 24 },
    { Kind::label, "new label", "2", 15.0f, azure, 239, 265, 23, 24 },
    { Kind::label, "new label", "3", 15.0f, azure, 416, 264, 23, 24 },
    { Kind::slider, "new slider", nullptr, 0, 0, 649, 56, 31, 136 },
    { Kind::label, "new label", "bpf", 14.3f, azure, 652, 17, 32, 24 },
    { Kind::slider, "db slider", nullptr, 0, 0, 592, 56, 40, 131 },
    { Kind::label, "new label", "peak bw", 14.3f, azure, 585, 16, 56, 24 },
    { Kind::label, "new label", "small", 14.3f, azure, 595, 40, 40, 24 },
    { Kind::label, "new label", "large", 14.3f, azure, 596, 186, 40, 24 },
    { Kind::label, "new label", "3kz", 14.3f, azure, 652, 39, 40, 24 },
    { Kind::label, "new label", "40hz", 14.3f, azure, 649, 187, 40, 24 },
    { Kind::label, "new label", "0", 15.0f, white, 5, 219, 16, 25 },
    { Kind::label, "new label", "1000", 15.0f, white, 142, 219, 40, 25 },
    { Kind::label, "new label", "2000", 15.0f, white, 307, 219, 40, 25 },
    { Kind::label, "new label", "3000", 15.0f, white, 464, 219, 40, 25 },
    { Kind::label, "new label", "Hz", 15.0f, white, 499, 219, 32, 25 },
    { Kind::label, "new label", "|", 15.0f, white, 156, 203, 18, 25 },
    { Kind::label, "new label", "|", 15.0f, white, 321, 203, 13, 25 },
    { Kind::label, "new label", "|", 15.0f, white, 483, 203, 16, 25 },
    { Kind::label, "new label", "1500", 15.0f, white, 220, 219, 40, 25 },
    { Kind::label, "new label", "|", 15.0f, white, 232, 203, 18, 25 },
    { Kind::label, "new label", "2500", 15.0f, white, 388, 219, 40, 25 },
    { Kind::label, "new label", "|", 15.0f, white, 400, 203, 18, 25 },
    { Kind::label, "new label", "500", 15.0f, white, 68, 219, 40, 25 },
    { Kind::label, "new label", "|", 15.0f, white, 78, 203, 18, 25 },
    { Kind::button, "play button", "Load", 0, 0, 5, 310, 71, 24 },
};

class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override { panel = std::make_unique<CMBComponent>(); }

    void TearDown() override
    {
        // The panel goes first, so that none of its controls is still there when the look is
        // released. A test that has already deleted the panel leaves the pointer null, and this
        // reset then does nothing.
        panel.reset();
        releaseOldSchoolLookAndFeel();
    }

    std::unique_ptr<CMBComponent> panel;
};

// An ASSERT that fails in here returns from this helper only, so the calling loop still goes on to
// the remaining rows. The ASSERT macros also need the function to return void.
void expectChildMatches (juce::Component& child, const ExpectedChild& expected, int row)
{
    // Failures inside the helper would not say which child they concern, so the trace names it. It
    // counts from 1: child index 0 is reported as row 1.
    SCOPED_TRACE ("child row " + std::to_string (row + 1));
    EXPECT_EQ (child.getName(), juce::String (expected.name));
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (expected.x, expected.y, expected.w, expected.h));
    EXPECT_TRUE (child.isVisible());

    switch (expected.kind)
    {
    case Kind::button:
    {
        auto* button = dynamic_cast<juce::TextButton*> (&child);
        // The cast gives null for any other class, so the check must stop the helper before the
        // pointer is used.
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getButtonText(), juce::String (expected.text));
        break;
    }
    case Kind::label:
    {
        auto* label = dynamic_cast<juce::Label*> (&child);
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getText(), juce::String (expected.text));
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), expected.fontHeight);
        // Plain is the absence of every style flag, so a bold, italic or underlined font fails
        // here.
        EXPECT_EQ (label->getFont().getStyleFlags(), (int) juce::Font::plain);
        EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), expected.textColour);
        // A label also carries colours for the text editor it can open: opaque black text on a
        // fully transparent ground.
        EXPECT_EQ (label->findColour (juce::TextEditor::textColourId).getARGB(), 0xff000000u);
        EXPECT_EQ (label->findColour (juce::TextEditor::backgroundColourId).getARGB(), 0x00000000u);
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
        EXPECT_FALSE (label->isEditableOnSingleClick());
        EXPECT_FALSE (label->isEditableOnDoubleClick());
        EXPECT_FALSE (label->doesLossOfFocusDiscardChanges());
        break;
    }
    case Kind::slider:
        // Only the class is checked here; ranges, styles and start values of the five sliders have
        // a test of their own.
        ASSERT_NE (dynamic_cast<juce::Slider*> (&child), nullptr);
        break;
    }
}
} // namespace

TEST_F (PanelTest, EveryChildHasItsKindNameTextFontColourAndPlaceInOrder)
{
    constexpr int rows = (int) std::size (expectedChildren);
    // The count comes from the array's type, so it is known at compile time, and a row added or
    // removed without changing this number does not build.
    static_assert (rows == 35);

    // The 35 controls come first, in order of creation; anything after them (the view) is extra.
    ASSERT_GE (panel->getNumChildComponents(), rows);

    // getChildComponent returns null past the last child, so the count has to be asserted before
    // this loop dereferences the result.
    for (int i = 0; i < rows; ++i)
        expectChildMatches (*panel->getChildComponent (i), expectedChildren[i], i);

    EXPECT_EQ (panel->getWidth(), 700);
    EXPECT_EQ (panel->getHeight(), 340);
}

// Names cannot tell the children apart, since Play and Load are both called "play button" and two
// sliders are both "new slider". Only the index ties a member to its row: 0 is Play, 34 is Load.
TEST_F (PanelTest, MembersPointAtTheChildrenOfTheirRows)
{
    EXPECT_EQ (panel->getChildComponent (0), panel->playButton.get());
    EXPECT_EQ (panel->getChildComponent (2), panel->statusLabel.get());
    EXPECT_EQ (panel->getChildComponent (3), panel->masterSlider.get());
    EXPECT_EQ (panel->getChildComponent (5), panel->blendSlider.get());
    EXPECT_EQ (panel->getChildComponent (6), panel->fileNumberSlider.get());
    EXPECT_EQ (panel->getChildComponent (12), panel->bandSlider.get());
    EXPECT_EQ (panel->getChildComponent (14), panel->peakWidthSlider.get());
    EXPECT_EQ (panel->getChildComponent (34), panel->loadButton.get());
    // These two pointers are not members of the panel, yet they must lead to this panel's own
    // sliders and not to those of a panel from an earlier test.
    EXPECT_EQ (remoteFileNumberSlider, panel->fileNumberSlider.get());
    EXPECT_EQ (remoteBlendSlider, panel->blendSlider.get());
}

TEST_F (PanelTest, SlidersHaveTheirRangesStylesTextBoxesAndStartValues)
{
    struct ExpectedSlider
    {
        juce::Slider* slider;
        double minimum, maximum, interval;
        juce::Slider::SliderStyle style;
        juce::Slider::TextEntryBoxPosition textBox;
    };

    // The raw pointers are borrowed from the panel's members and stay valid because the fixture
    // keeps the panel until TearDown.
    const ExpectedSlider sliders[] = {
        { panel->masterSlider.get(), 0, 1, 0.01, juce::Slider::LinearVertical, juce::Slider::NoTextBox },
        { panel->blendSlider.get(), 0, 2, 0.001, juce::Slider::LinearHorizontal, juce::Slider::NoTextBox },
        { panel->fileNumberSlider.get(), 1, 5, 1, juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft },
        { panel->bandSlider.get(), 40, 2999, 1, juce::Slider::TwoValueVertical, juce::Slider::NoTextBox },
        { panel->peakWidthSlider.get(), 0.01, 1, 0.0001, juce::Slider::LinearVertical,
          juce::Slider::NoTextBox },
    };

    for (const auto& expected : sliders)
    {
        // Two of these sliders share the name "new slider", so the trace alone does not separate
        // the master from the band; the compared values do.
        SCOPED_TRACE (expected.slider->getName().toStdString());
        EXPECT_DOUBLE_EQ (expected.slider->getMinimum(), expected.minimum);
        EXPECT_DOUBLE_EQ (expected.slider->getMaximum(), expected.maximum);
        EXPECT_DOUBLE_EQ (expected.slider->getInterval(), expected.interval);
        EXPECT_EQ (expected.slider->getSliderStyle(), expected.style);
        EXPECT_EQ (expected.slider->getTextBoxPosition(), expected.textBox);
        EXPECT_TRUE (expected.slider->isEnabled());
    }

    EXPECT_TRUE (panel->fileNumberSlider->isTextBoxEditable()); // the one place a user can type
    EXPECT_EQ (panel->fileNumberSlider->getTextBoxWidth(), 80);
    EXPECT_EQ (panel->fileNumberSlider->getTextBoxHeight(), 20);

    EXPECT_EQ (panel->masterSlider->getValue(), 0.0);
    EXPECT_EQ (panel->blendSlider->getValue(), 0.0);
    // Neither this slider nor the peak width has 0 in its range, so each starts at its minimum, 1
    // and 0.01.
    EXPECT_EQ (panel->fileNumberSlider->getValue(), 1.0);
    EXPECT_EQ (panel->peakWidthSlider->getValue(), 0.01);
    // The band got its range before its two-value style, so both thumbs still stand at 0.
    EXPECT_EQ (panel->bandSlider->getMinValue(), 0.0);
    // Both zeros lie below the band's minimum of 40, which shows that neither thumb has been
    // clamped into the range yet.
    EXPECT_EQ (panel->bandSlider->getMaxValue(), 0.0);
}

TEST_F (PanelTest, EveryControlSaysWhatItDoesInATooltipAndToAssistiveTechnology)
{
    struct ExpectedControl
    {
        juce::Component* control;
        const char* title;
        const char* describes; // a phrase of the user guide's description
    };

    // The order of the rows matters: it is the expected visual order and, counted from 1, the
    // expected keyboard focus order.
    const ExpectedControl controls[] = {
        { panel->masterSlider.get(), "master", "Loudness, 0 to 1." },
        { panel->peakWidthSlider.get(), "peak bw", "How wide a band around each spectral peak is kept" },
        { panel->bandSlider.get(), "bpf", "only bins between the lower and the upper thumb sound" },
        { panel->blendSlider.get(), "omega baryon config", "The blend position, 0 to 2." },
        { panel->fileNumberSlider.get(), "omega vacuum file number", "The configuration, 1 to 5." },
        { panel->getSpectrumCanvas(), "spectrum view", "reads the data that sounds with a cursor" },
        { panel->loadButton.get(), "Load", "Opens a folder browser" },
        { panel->playButton.get(), "Play", "Starts the sound" },
        { panel->stopButton.get(), "Stop", "Stops the sound at once" },
    };

    // JUCE gives a component its accessibility handler once it is on the screen.
    panel->addToDesktop (0);
    panel->setVisible (true);

    // The same controls, in the same order, are the ones the keyboard visits.
    ASSERT_EQ (panel->controlsInVisualOrder().size(), std::size (controls));

    // The sizes were asserted equal just above, so i is a valid index into both lists.
    for (size_t i = 0; i < std::size (controls); ++i)
    {
        const auto& expected = controls[i];
        auto& control = *expected.control;
        SCOPED_TRACE (expected.title);

        EXPECT_EQ (panel->controlsInVisualOrder()[i], &control);
        // JUCE reads a focus order of 0 as none given, so the numbers start at 1: the master
        // slider has 1 and the Stop button, ninth in the table, has 9.
        EXPECT_EQ (control.getExplicitFocusOrder(), (int) i + 1);
        EXPECT_TRUE (control.getWantsKeyboardFocus());

        EXPECT_TRUE (control.getDescription().contains (expected.describes));
        // The spectrum view follows different rules from the other controls twice below: it is
        // excused from the tooltip check, and its accessible description is a state text rather
        // than its fixed description.
        const bool view = &control == panel->getSpectrumCanvas();

        // The view shows no tooltip: it would stand over the picture.
        if (! view)
        {
            auto* tooltipClient = dynamic_cast<juce::TooltipClient*> (&control);
            ASSERT_NE (tooltipClient, nullptr);
            // The tooltip may say more than the description, but it has to begin with it.
            EXPECT_TRUE (tooltipClient->getTooltip().startsWith (control.getDescription()));
        }

        auto* accessibility = control.getAccessibilityHandler();
        ASSERT_NE (accessibility, nullptr);
        EXPECT_FALSE (accessibility->isIgnored());
        EXPECT_EQ (accessibility->getTitle(), juce::String (expected.title));
        EXPECT_TRUE (accessibility->getHelp().isNotEmpty());

        // The view's description for assistive technology is the window's state, kept current.
        if (view)
            EXPECT_TRUE (
                accessibility->getDescription().startsWith ("No data set loaded: omega vacuum file number 1"))
                << accessibility->getDescription();
        else
            EXPECT_EQ (accessibility->getDescription(), control.getDescription());
    }

    // The file number's box and buttons show their slider's tooltip too.
    int parts = 0;

    // Not every child of a slider need offer tooltips, so the cast picks out those that do.
    for (auto* part : panel->fileNumberSlider->getChildren())
        if (auto* tooltipClient = dynamic_cast<juce::TooltipClient*> (part))
        {
            EXPECT_EQ (tooltipClient->getTooltip(), panel->fileNumberSlider->getTooltip());
            ++parts;
        }

    // The text box and the two step buttons make three. Without this count the loop would also
    // pass if it had found no part at all.
    EXPECT_EQ (parts, 3);

    auto* view = panel->getSpectrumCanvas()->getAccessibilityHandler();
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getTitle(), juce::String ("spectrum view"));
}

TEST_F (PanelTest, OldSchoolLookIsTheDefaultLook)
{
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V1*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    // A component without a look of its own takes its parent's and in the end the default, so this
    // shows that nothing between the button and the default puts another kind of look in the way.
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V1*> (&panel->playButton->getLookAndFeel()), nullptr);
}

TEST_F (PanelTest, BackgroundIsDeepBlueAndControlsStayPutWhenThePanelGrows)
{
    auto pixelAt = [this] (int x, int y) {
        // Draws an area of one pixel at scale 1, so pixel (0, 0) of the image is the panel's pixel
        // (x, y), with any child that covers it included.
        return panel->createComponentSnapshot ({ x, y, 1, 1 }, false, 1.0f).getPixelAt (0, 0).getARGB();
    };

    // This point and the next are clear of every control in the table: the rightmost one ends at x
    // = 692 and the topmost starts at y = 16.
    EXPECT_EQ (pixelAt (695, 300), 0xff003650u);
    EXPECT_EQ (pixelAt (520, 5), 0xff003650u);

    // The bounds are copied before the resize, so the later comparison is with the old places.
    const auto loadBounds = panel->loadButton->getBounds();
    const auto bandBounds = panel->bandSlider->getBounds();
    panel->setSize (1000, 600);

    EXPECT_EQ (panel->loadButton->getBounds(), loadBounds);
    EXPECT_EQ (panel->bandSlider->getBounds(), bandBounds);
    // The point lies outside the former 700 by 340 area, so the background must have been painted
    // over the added space as well.
    EXPECT_EQ (pixelAt (990, 590), 0xff003650u);
}

// The rows of a label's drawing that hold ink, as runs of adjacent rows: one run for each line
// of text that is drawn whole.
std::vector<juce::Range<int>> inkedRows (juce::Label& label)
{
    // The label is drawn alone on a transparent image, so alpha separates text from ground. Only
    // pixels more than about half opaque count as ink, which leaves out faint smoothed edges.
    const auto image = label.createComponentSnapshot (label.getLocalBounds(), false, 1.0f);
    std::vector<juce::Range<int>> runs;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        bool inked = false;

        // Stops at the first inked pixel, as one is enough to mark the row.
        for (int x = 0; x < image.getWidth() && ! inked; ++x)
            inked = image.getPixelAt (x, y).getAlpha() > 128;

        // A run's end is exclusive, so an end equal to y means the row above was inked and the run
        // grows. With ink in rows 4 to 12 and 17 to 25, the result is the runs 4 to 13 and 17 to
        // 26. A line made only of characters with a gap in them, such as "=", would count as two
        // runs.
        if (inked && ! runs.empty() && runs.back().getEnd() == y)
            runs.back().setEnd (y + 1);
        else if (inked)
            runs.emplace_back (y, y + 1);
    }

    return runs;
}

TEST_F (PanelTest, EveryLabelShowsEachOfItsLinesWholeAndInsideItsBounds)
{
    for (auto* child : panel->getChildren())
    {
        auto* label = dynamic_cast<juce::Label*> (child);

        // A label without visible text would give no runs, and there would be no first or last run
        // to look at.
        if (label == nullptr || label->getText().trim().isEmpty())
            continue;

        SCOPED_TRACE (label->getText().toStdString());
        const auto lines = juce::StringArray::fromLines (label->getText()).size();
        const auto runs = inkedRows (*label);

        // It has to be an ASSERT: the text has at least one line, so equal counts also guarantee
        // that front() and back() below have a run to return.
        ASSERT_EQ ((int) runs.size(), lines);
        // Ink in row 0 may be a letter cut off by the edge, so one blank row is required above the
        // text and, by the next check, one below. In a label 24 high the last row that may hold
        // ink is 22, which gives an end of 23.
        EXPECT_GT (runs.front().getStart(), 0) << "the top line is cut";
        EXPECT_LT (runs.back().getEnd(), label->getHeight()) << "the bottom line is cut";
    }
}

TEST_F (PanelTest, TransformsLiveAsLongAsThePanel)
{
    EXPECT_NE (sourceSpectra[0], nullptr);
    EXPECT_NE (displayPlan, nullptr);
    // The last plan of the last file stands for the far end of the table, as sourceSpectra[0] does
    // for the near end of its own.
    EXPECT_NE (segmentPlans[fileCount - 1][segmentCount - 1], nullptr);

    // Deleted inside the test because the globals have to be looked at after the panel is gone but
    // before the fixture ends.
    panel.reset();

    EXPECT_EQ (displayPlan, nullptr);
    EXPECT_EQ (sourceSpectra[0], nullptr);
}

TEST_F (PanelTest, ClickingALabelOpensNoEditor)
{
    auto* label = panel->masterLabel.get();
    juce::ModifierKeys noKeys;
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The position is inside the label, which is 55 by 24, and the final false says the mouse was
    // not dragged, so a label that allowed editing would take this as a proper click.
    juce::MouseEvent click (source, { 5.0f, 5.0f }, noKeys, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, label, label,
                            juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1,
                            false);
    // The handlers are called through the base class, where they are public; being virtual, they
    // still run the label's own versions.
    juce::Component& asComponent = *label;
    asComponent.mouseUp (click);
    asComponent.mouseDoubleClick (click);

    EXPECT_FALSE (label->isBeingEdited());
    EXPECT_EQ (label->getCurrentTextEditor(), nullptr);
}
