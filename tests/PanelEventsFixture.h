#pragma once

#include "EngineReset.h"
#include "EngineSnapshot.h"
#include "FolderBrowserSupport.h"
#include "GuiTestSupport.h"
#include "panel/CMBComponent.h"
#include "panel/DataSetLoading.h"
#include "panel/OldSchoolLook.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace velmora::eventtest
{
using namespace velmora::guitest;

// Counts the notifications each slider delivers to its listeners (the panel is one of them).
struct NotificationLog : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider* slider) override { ++counts[slider]; }

    int of (const std::unique_ptr<juce::Slider>& slider) const
    {
        const auto it = counts.find (slider.get());
        return it == counts.end() ? 0 : it->second;
    }

    int total() const
    {
        int n = 0;

        for (const auto& entry : counts)
            n += entry.second;

        return n;
    }

    std::map<juce::Slider*, int> counts;
};

// A real panel on the real message loop, started as a fresh process would start it, with a
// log of every notification its five sliders deliver.
class PanelEventsTest : public ::testing::Test
{
protected:
    void SetUp() override { startProgram(); }

    void TearDown() override
    {
        panel.reset();
        releaseOldSchoolLookAndFeel();
    }

    // As a freshly started process finds it: the engine in its start-up state, then the panel,
    // after drawsBeforePanel numbers have been taken from the generator (as a library might).
    void startProgram (int drawsBeforePanel = 0)
    {
        panel.reset();
        setParameters (startUpParameters);
        enginetest::clearDerivedState();

        for (auto& file : dataFiles)
            file = juce::File();

        for (int i = 0; i < drawsBeforePanel; ++i)
            std::rand();

        panel = std::make_unique<CMBComponent>();
        notifications = {};

        for (auto* slider :
             { panel->masterSlider.get(), panel->blendSlider.get(), panel->fileNumberSlider.get(),
               panel->bandSlider.get(), panel->peakWidthSlider.get() })
            slider->addListener (&notifications);
    }

    // Slider notifications arrive asynchronously. A message posted now is delivered after
    // every one already queued, so once it has run, they all have.
    void deliverNotifications()
    {
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        ASSERT_TRUE (runMessageLoopUntil ([delivered] { return *delivered; }));
    }

    // Presses Load and answers the folder browser with the folder, or with Cancel when the
    // folder is empty; returns when the click and every notification it caused are handled.
    void pressLoadAndChoose (const juce::File& folder)
    {
        statusWhileBrowsing = {};
        controlsEnabledWhileBrowsing = false;
        FolderBrowserAnswer answer (folder,
                                    [this]
                                    {
                                        statusWhileBrowsing = panel->statusLabel->getText();
                                        controlsEnabledWhileBrowsing = allControlsEnabled();
                                    });

        ::testing::internal::CaptureStdout();
        panel->loadButton->triggerClick();
        const bool handled = runMessageLoopUntil (
            [&] { return answer.isOver() && panel->statusLabel->getText() != "loading data files..."; },
            60000);
        deliverNotifications();
        ::testing::internal::GetCapturedStdout();

        ASSERT_EQ (answer.desktopBrowser(), juce::String())
            << "Load opened the desktop's file browser, not Velmora's own: set VELMORA_FILE_BROWSER=builtin, "
               "as tests/isolated.sh does";
        ASSERT_TRUE (handled) << "the folder browser was not answered";
        EXPECT_EQ (answer.browserTitle(), juce::String ("choose data folder..."));
        EXPECT_EQ (statusWhileBrowsing, juce::String ("loading data files..."));
        EXPECT_TRUE (controlsEnabledWhileBrowsing);
    }

    bool allControlsEnabled() const
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 panel->loadButton.get(), panel->playButton.get(), panel->stopButton.get(),
                 panel->masterSlider.get(), panel->blendSlider.get(), panel->fileNumberSlider.get(),
                 panel->bandSlider.get(), panel->peakWidthSlider.get() })
            if (! c->isEnabled())
                return false;

        return true;
    }

    std::vector<double> sliderValues() const
    {
        return { panel->masterSlider->getValue(),     panel->blendSlider->getValue(),
                 panel->fileNumberSlider->getValue(), panel->peakWidthSlider->getValue(),
                 panel->bandSlider->getMinValue(),    panel->bandSlider->getMaxValue() };
    }

    std::unique_ptr<CMBComponent> panel;
    NotificationLog notifications;
    juce::String statusWhileBrowsing;
    bool controlsEnabledWhileBrowsing = false;
};
} // namespace velmora::eventtest
