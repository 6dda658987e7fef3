// The spectrum view on a real X display with a real OpenGL context: what is drawn is read
// back from the screen, and held against the video's drawing of the same picture.
#include "MainWindowFixture.h"
#include "ScreenCapture.h"
#include "engine/EngineState.h"
#include "video/FrameDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace velmora;
using namespace velmora::guitest;

namespace
{
class SpectrumViewTest : public MainWindowTest
{
protected:
    // The view on the screen once the last picture handed over has been drawn and swapped on.
    juce::Image viewOnScreen()
    {
        auto image = captureDrawnView (*canvas);
        EXPECT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 500);
        EXPECT_EQ (image.getHeight(), 200);
        return image;
    }
};

constexpr int columnOfBin (int bin)
{
    return (int) (bin / 1499.5 * 250.0);
}
} // namespace

TEST_F (SpectrumViewTest, SitsAboveTheControlsAndIsTheEnginesView)
{
    EXPECT_EQ (canvas->getBounds(), juce::Rectangle<int> (10, 10, 500, 200));
    EXPECT_EQ (panel->getChildComponent (panel->getNumChildComponents() - 1), canvas); // frontmost
    EXPECT_EQ (spectrumView, canvas);

    window.reset();
    EXPECT_EQ (spectrumView, nullptr);
}

TEST_F (SpectrumViewTest, IsPlainBlackBeforeAnySpectrum)
{
    auto image = viewOnScreen();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (countWhite (image, image.getBounds()), 0);
    EXPECT_EQ (image.getPixelAt (250, 100).getARGB(), 0xff000000u);
}

TEST_F (SpectrumViewTest, LargestBinTouchesTheTopAndZeroBinsLeaveNoVertex)
{
    std::vector<double> spectrum (transformSize, 0.0);
    spectrum[500] = 1.0;
    spectrum[1000] = 2.0; // the largest: drawn at the top edge
    spectrum[2000] = 1.0;
    spectrum[4000] = 1.0e9; // beyond bin 2998: never read
    canvas->setSpectrum (spectrum.data());

    EXPECT_EQ (canvas->plotValues[1000], 1.0);
    EXPECT_EQ (canvas->plotValues[500], 0.5);
    EXPECT_EQ (canvas->plotValues[1500], 0.0);

    auto image = viewOnScreen();
    ASSERT_TRUE (image.isValid());

    // The peak: white in the top rows at bin 1000's column, nowhere else up there.
    const int peakColumn = columnOfBin (1000);
    EXPECT_GT (countWhite (image, { peakColumn - 3, 0, 7, 3 }), 0);
    EXPECT_EQ (countWhite (image, { 0, 0, peakColumn - 20, 3 }), 0);
    EXPECT_EQ (countWhite (image, { peakColumn + 20, 0, 500 - peakColumn - 20, 3 }), 0);

    // Bins 500 and 2000 sit at mid-height; the line runs straight between the drawn bins,
    // so half-way from 500 to 1000 it is at three quarters of the height.
    EXPECT_GT (countWhite (image, { columnOfBin (500) - 2, 97, 5, 6 }), 0);
    EXPECT_GT (countWhite (image, { columnOfBin (2000) - 2, 97, 5, 6 }), 0);
    EXPECT_GT (countWhite (image, { columnOfBin (750) - 2, 47, 5, 6 }), 0);

    // Had the zero bins made vertices, the line would run along the bottom edge.
    EXPECT_EQ (countWhite (image, { 0, 150, 500, 50 }), 0);
}

TEST_F (SpectrumViewTest, DrawsEachNewPictureByItselfAndNoUnchangedOne)
{
    std::vector<double> first (transformSize, 0.0);
    first[1000] = 1.0;
    first[1500] = 0.5;
    std::vector<double> scaled (first); // scaled to the top like the first: the same picture
    scaled[1000] = 3.0;
    scaled[1500] = 1.5;
    std::vector<double> second (transformSize, 0.0);
    second[2000] = 1.0;
    second[2500] = 0.5;

    const int before = canvas->getPicturesHandedOver();
    canvas->setSpectrum (std::vector<double> (transformSize, 0.0).data()); // the black it shows already
    EXPECT_EQ (canvas->getPicturesHandedOver(), before);
    canvas->setSpectrum (first.data());
    canvas->setSpectrum (first.data());
    canvas->setSpectrum (scaled.data());
    EXPECT_EQ (canvas->getPicturesHandedOver(), before + 1);
    canvas->setSpectrum (second.data());
    EXPECT_EQ (canvas->getPicturesHandedOver(), before + 2);

    // Nothing else asks for a frame here: the hand-over alone gets the new picture drawn.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return canvas->getNewestPictureDrawn() == before + 2; }, 60000));

    auto image = viewOnScreen();
    EXPECT_GT (countWhite (image, { columnOfBin (2000) - 3, 0, 7, 3 }), 0);
    EXPECT_EQ (countWhite (image, { columnOfBin (1000) - 3, 0, 7, 3 }), 0);
}

TEST_F (SpectrumViewTest, NegativeValuesDipOutOfSight)
{
    std::vector<double> spectrum (transformSize, 0.0);
    spectrum[1000] = 1.0;
    spectrum[1500] = -1.0; // y = -3: far below the bottom edge
    spectrum[2000] = 1.0;
    canvas->setSpectrum (spectrum.data());

    auto image = viewOnScreen();
    ASSERT_TRUE (image.isValid());
    EXPECT_GT (countWhite (image, { 0, 195, 500, 5 }), 0); // the line leaves through the bottom
    EXPECT_GT (countWhite (image, { columnOfBin (1000) - 3, 0, 7, 3 }), 0);
    EXPECT_GT (countWhite (image, { columnOfBin (2000) - 3, 0, 7, 3 }), 0);
}

TEST_F (SpectrumViewTest, SpectraWithNothingAboveZeroDrawNothingAndFailNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    const std::vector<std::vector<double>> cases = {
        std::vector<double> (transformSize, 0.0),
        std::vector<double> (transformSize, -1.0),
        std::vector<double> (transformSize, nan),
        std::vector<double> (transformSize, -inf),
    };

    for (const auto& spectrum : cases)
    {
        canvas->setSpectrum (spectrum.data());

        for (double v : canvas->plotValues)
            ASSERT_EQ (v, 0.0);

        auto image = viewOnScreen();
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (countWhite (image, image.getBounds()), 0);
    }
}

TEST_F (SpectrumViewTest, NonFiniteValuesAmongGoodOnesNeverReachTheScreenAsGarbage)
{
    std::vector<double> spectrum (transformSize, 0.0);
    spectrum[1000] = 1.0;
    spectrum[1200] = std::numeric_limits<double>::quiet_NaN();
    spectrum[2000] = 0.5;
    canvas->setSpectrum (spectrum.data());
    EXPECT_EQ (canvas->plotValues[1000], 1.0);

    auto image = viewOnScreen();
    EXPECT_GT (countWhite (image, { columnOfBin (1000) - 3, 0, 7, 3 }), 0);

    // An infinite value cannot be scaled: nothing is drawn rather than a broken line.
    spectrum[1500] = std::numeric_limits<double>::infinity();
    canvas->setSpectrum (spectrum.data());
    image = viewOnScreen();
    EXPECT_EQ (countWhite (image, image.getBounds()), 0);
}

TEST_F (SpectrumViewTest, SurvivesBeingHiddenShownMinimisedAndClosedWhileRendering)
{
    std::vector<double> spectrum (transformSize, 0.0);
    for (int i = 0; i < binCount; ++i)
        spectrum[i] = std::sin (i * 0.01);

    for (int round = 0; round < 5; ++round)
    {
        canvas->setSpectrum (spectrum.data());
        window->setVisible (false);
        drainMessageLoop (30);
        window->setVisible (true);
        drainMessageLoop (30);
        window->setMinimised (true);
        drainMessageLoop (30);
        window->setMinimised (false);
        drainMessageLoop (250);
    }

    auto image = viewOnScreen();
    EXPECT_GT (countWhite (image, image.getBounds()), 0);

    window.reset(); // closes while the timer and the renderer are live
    EXPECT_EQ (spectrumView, nullptr);

    // The closed view gave its context back whole: a new window's view renders and draws again.
    SetUp();
    canvas->setSpectrum (spectrum.data());
    auto reopened = viewOnScreen();
    EXPECT_GT (countWhite (reopened, reopened.getBounds()), 0);
}

// The video's software drawing of the same heights, at the view's size, against the view on the
// screen: a white pixel of either that the other has no white pixel next to is a difference. Both
// take the heights and places from picture/; this holds the two ways of drawing a line together.
TEST_F (SpectrumViewTest, TheVideosDrawingOfAPictureIsTheViewsOnTheScreen)
{
    // A real spectrum (the example data's first file, its zero bins leaving no vertex), and one that
    // swings below zero out of sight and back.
    std::vector<double> measured (transformSize, 0.0), swinging (transformSize, 0.0);
    const auto lines = juce::StringArray::fromLines (
        juce::File (VELMORA_EXAMPLES_DIR "/cmb-tt/conf1_min.dat").loadFileAsString());

    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        const int bin = fields[0].getIntValue();

        if (fields.size() == 2 && bin >= 0 && bin < binCount)
            measured[(size_t) bin] = fields[1].getDoubleValue();
    }

    for (int i = 0; i < binCount; ++i)
        swinging[(size_t) i] = std::sin (i * 0.013) * (1.0 + i % 7);

    for (const auto* spectrum : { &measured, &swinging })
    {
        canvas->setSpectrum (spectrum->data());
        const auto onScreen = viewOnScreen();
        ASSERT_TRUE (onScreen.isValid());

        video::GreyImage drawn (500, 200);
        video::drawSpectrumLine (drawn, { 0, 0, 500, 200 }, canvas->plotValues);

        const auto whiteOnScreen = [&] (int x, int y)
        { return x >= 0 && x < 500 && y >= 0 && y < 200 && isWhite (onScreen.getPixelAt (x, y)); };
        const auto whiteDrawn = [&] (int x, int y)
        { return x >= 0 && x < 500 && y >= 0 && y < 200 && drawn.row (y)[x] > 127; };
        const auto near = [] (auto&& white, int x, int y)
        {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (white (x + dx, y + dy))
                        return true;

            return false;
        };

        int white = 0, onlyOnScreen = 0, onlyDrawn = 0;

        for (int y = 0; y < 200; ++y)
        {
            for (int x = 0; x < 500; ++x)
            {
                white += whiteOnScreen (x, y) ? 1 : 0;
                onlyOnScreen += whiteOnScreen (x, y) && ! near (whiteDrawn, x, y) ? 1 : 0;
                onlyDrawn += whiteDrawn (x, y) && ! near (whiteOnScreen, x, y) ? 1 : 0;
            }
        }

        std::printf (
            "%d white pixels on the screen; %d of them not drawn by the video, %d drawn only there\n", white,
            onlyOnScreen, onlyDrawn);
        EXPECT_GT (white, 500);
        EXPECT_EQ (onlyOnScreen, 0);
        EXPECT_EQ (onlyDrawn, 0);
    }
}

// The keyboard's cursor: drawn only while the view has the focus, a line in its own colour at the
// cursor's bin with the frequency beside it; with the focus gone the view is, pixel for pixel,
// what it was before.
TEST_F (SpectrumViewTest, TheCursorIsDrawnOnlyWhileTheViewHasTheFocus)
{
    std::vector<double> spectrum (transformSize, 0.0);
    spectrum[700] = 1.0;
    spectrum[1800] = 0.4;
    canvas->setSpectrum (spectrum.data());
    const auto before = viewOnScreen();
    ASSERT_TRUE (before.isValid());

    canvas->grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return canvas->getCursor() >= 0; }, 10000))
        << "the view did not take the focus";
    const int bin = canvas->getCursor();
    const auto focused = viewOnScreen();
    ASSERT_TRUE (focused.isValid());

    const auto isCursorColour = [] (juce::Colour c)
    { return c.getFloatRed() > 0.8f && c.getFloatGreen() > 0.5f && c.getFloatBlue() < 0.3f; };
    const int column = juce::jlimit (0, 499, (int) std::lround (bin / 2999.0 * 500.0));
    int lineRows = 0, labelPixels = 0;

    for (int y = 0; y < 200; ++y)
        for (int x = juce::jmax (0, column - 1); x <= juce::jmin (499, column + 1); ++x)
            if (isCursorColour (focused.getPixelAt (x, y)))
            {
                ++lineRows;
                break;
            }

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 500; ++x)
            if (std::abs (x - column) > 2 && isCursorColour (focused.getPixelAt (x, y)))
                ++labelPixels;

    EXPECT_GT (lineRows, 190) << "no line from the bottom to the top at column " << column;
    EXPECT_GT (labelPixels, 20) << "no frequency written beside the line";

    panel->loadButton->grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return canvas->getCursor() < 0; }, 10000));
    const auto after = viewOnScreen();
    ASSERT_TRUE (after.isValid());
    int differing = 0;

    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 500; ++x)
            differing += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0) << "the view without the focus is not the picture it was";
}
