#pragma once

#include "GuiTestSupport.h"
#include "app/HelloWorldWindow.h"
#include "panel/CMBComponent.h"
#include "panel/OldSchoolLook.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora::guitest
{
// The program's main window on the test's display, with its panel and spectrum view, gone again
// after each test together with the look it installed.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<HelloWorldWindow>();
        panel = dynamic_cast<CMBComponent*> (window->getContentComponent());
        ASSERT_NE (panel, nullptr);
        canvas = panel->getSpectrumCanvas();
        ASSERT_NE (canvas, nullptr);
    }

    void TearDown() override
    {
        window.reset();
        releaseOldSchoolLookAndFeel();
    }

    std::unique_ptr<HelloWorldWindow> window;
    CMBComponent* panel = nullptr;
    MyOpenGLCanvas* canvas = nullptr;
};
} // namespace velmora::guitest
