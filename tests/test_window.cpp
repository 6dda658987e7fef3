// The main window around the panel: title, size, colour, buttons, and the old-school look.
#include "GuiTestSupport.h"
#include "app/HelloWorldWindow.h"
#include "panel/CMBComponent.h"
#include "panel/OldSchoolLook.h"

#include <gtest/gtest.h>

using namespace velmora;

// Each ASSERT_NE on the panel ends the test at once, as the lines after it dereference the
// pointer; dynamic_cast gives null when the window holds some other content component.
TEST (MainWindow, IsTitledVelmoraHoldsThePanelAndIsShownCentred)
{
    auto window = std::make_unique<HelloWorldWindow>();

    EXPECT_EQ (window->getName(), juce::String ("Velmora"));
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getBackgroundColour().getARGB(), 0xffd3d3d3u);

    auto* panel = dynamic_cast<CMBComponent*> (window->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 700);
    EXPECT_EQ (panel->getHeight(), 340);
    EXPECT_EQ (panel->statusLabel->getText(), juce::String ("< - load data set"));

    // The window wraps its own title bar and border around the panel.
    EXPECT_GT (window->getWidth(), 700);
    EXPECT_GT (window->getHeight(), 340);
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());
    EXPECT_NE (window->getMinimiseButton(), nullptr);
    EXPECT_NE (window->getMaximiseButton(), nullptr);
    EXPECT_NE (window->getCloseButton(), nullptr);
    EXPECT_EQ (window->getMenuBarComponent(), nullptr);

    // The centre is held against the primary display's user area, which leaves out task bars and
    // the like. One pixel of slack covers the halving of odd sizes in whole numbers.
    auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_NEAR (window->getBounds().getCentreX(), screen.getCentreX(), 1);
    EXPECT_NEAR (window->getBounds().getCentreY(), screen.getCentreY(), 1);

    // The window and its controls go first, because a JUCE component must not outlive the
    // look-and-feel it uses.
    window.reset();
    releaseOldSchoolLookAndFeel();
}

TEST (MainWindow, MaximisingGrowsThePanelButKeepsEveryControlInPlace)
{
    auto window = std::make_unique<HelloWorldWindow>();
    auto* panel = dynamic_cast<CMBComponent*> (window->getContentComponent());
    ASSERT_NE (panel, nullptr);
    // A copy taken before the resize, so the later comparison is with the old position.
    const auto playBounds = panel->playButton->getBounds();

    window->setFullScreen (true);
    // The window system may report the new size through messages, so these are handled before the
    // panel is measured.
    guitest::drainMessageLoop();

    EXPECT_GT (panel->getWidth(), 700);
    EXPECT_EQ (panel->playButton->getBounds(), playBounds);

    window.reset();
    releaseOldSchoolLookAndFeel();
}
