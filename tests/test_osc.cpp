// Remote control through real UDP packets on port 7770, with the real panel and message loop.
#include "GuiTestSupport.h"
#include "OscEchoes.h"
#include "ScreenCapture.h"
#include "app/HelloWorldWindow.h"
#include "audio/AudioOutput.h"
#include "engine/EngineState.h"
#include "engine/PlaybackHandover.h"
#include "osc/OscServer.h"
#include "panel/CMBComponent.h"
#include "panel/OldSchoolLook.h"

#include <gtest/gtest.h>
#include <lo/lo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace velmora;
using namespace velmora::guitest;
using velmora::osctest::OscEchoes;
using velmora::osctest::oscPortTaken;

namespace
{
struct NotificationCounter : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider* slider) override
    {
        ++calls;
        lastValue = slider->getValue();
    }

    int calls = 0;
    double lastValue = -1.0;
};

class OscTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel = std::make_unique<CMBComponent>();
        ASSERT_TRUE (oscPortTaken());
        panel->fileNumberSlider->addListener (&fileNumberCalls);
        panel->blendSlider->addListener (&blendCalls);
        address = lo_address_new ("127.0.0.1", oscPort);
    }

    void TearDown() override
    {
        lo_address_free (address);
        panel.reset();
        releaseOldSchoolLookAndFeel();
    }

    void send (const char* path, float value) { lo_send (address, path, "fsf", value, "x", 1.0f); }

    // Waits until the OSC server's thread has handled everything sent so far and the message thread
    // has delivered it: liblo handles messages in order, so once a marker sent last has
    // moved the blend slider, everything before it has been handled too. The marker
    // alternates, so it always differs from the previous one.
    void settle()
    {
        lo_send (address, "omegaB_DM", "fsf", markerValue, "marker", 0.0f);
        const double snapped = markerValue == 0.123f ? 0.123 : 0.456; // the slider snaps to 0.001
        ASSERT_TRUE (runMessageLoopUntil (
            [&] { return std::abs (panel->blendSlider->getValue() - snapped) < 1e-12; }));
        drainMessageLoop();
        markerValue = markerValue == 0.123f ? 0.456f : 0.123f;
    }

    std::unique_ptr<CMBComponent> panel;
    NotificationCounter fileNumberCalls, blendCalls;
    lo_address address = nullptr;
    float markerValue = 0.123f;
};
} // namespace

TEST_F (OscTest, FileNumberTakesTheTruncatedValueHeldInItsRangeAndEchoesTheSentOne)
{
    struct Case
    {
        float sent;
        double fileNumber;
        const char* echo;
    };

    const Case cases[] = {
        { 3.7f, 3, "omegaVac <- f:3.700000 \n\n" },   { 0.5f, 1, "omegaVac <- f:0.500000 \n\n" },
        { 12.0f, 5, "omegaVac <- f:12.000000 \n\n" }, { 2.0f, 2, "omegaVac <- f:2.000000 \n\n" },
        { -7.5f, 1, "omegaVac <- f:-7.500000 \n\n" }, { 4.999f, 4, "omegaVac <- f:4.999000 \n\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sent);
        ::testing::internal::CaptureStdout();
        send ("omegaVac", c.sent);
        settle();
        const auto out = ::testing::internal::GetCapturedStdout();

        EXPECT_EQ (panel->fileNumberSlider->getValue(), c.fileNumber);
        EXPECT_EQ (out.substr (0, std::strlen (c.echo)), c.echo);
    }
}

TEST_F (OscTest, BlendSnapsToItsStepsAndIsHeldBetweenNoughtAndTwo)
{
    struct Case
    {
        float sent;
        double blend;
    };

    const Case cases[] = {
        { 1.5f, 1.5 }, { 2.5f, 2.0 }, { -1.0f, 0.0 }, { 0.0016f, 0.002 }, { 1.2344f, 1.234 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sent);
        ::testing::internal::CaptureStdout();
        send ("omegaB_DM", c.sent);
        ASSERT_TRUE (runMessageLoopUntil (
            [&] { return std::abs (panel->blendSlider->getValue() - c.blend) < 1e-12; }));
        const auto out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ (out, juce::String::formatted ("omegaB_DM <- f:%f \n\n", (double) c.sent).toStdString());
    }
}

TEST_F (OscTest, AnUnchangedValueEchoesButNotifiesNobody)
{
    send ("omegaVac", 3.0f);
    settle();
    const int callsBefore = fileNumberCalls.calls;

    ::testing::internal::CaptureStdout();
    send ("omegaVac", 3.9f); // truncates to the value the slider already holds
    settle();
    const auto out = ::testing::internal::GetCapturedStdout();

    EXPECT_NE (out.find ("omegaVac <- f:3.900000 \n\n"), std::string::npos);
    EXPECT_EQ (fileNumberCalls.calls, callsBefore);
    EXPECT_EQ (panel->fileNumberSlider->getValue(), 3.0);
}

TEST_F (OscTest, ABurstBeforeDeliveryReachesThePanelOnceWithItsLastValue)
{
    // The message thread is busy (here: not running its loop) while the burst arrives, a short one
    // and one of thousands to both sliders: each slider moves once, to the burst's last value, so
    // nothing queues up for the message thread however much arrives.
    for (const int burst : { 4, 3001 })
    {
        SCOPED_TRACE (burst);
        OscEchoes echoes;

        for (int n = 1; n <= burst; ++n)
        {
            send ("omegaVac", (float) (n % 5) + 1.25f);
            send ("omegaB_DM", (float) (n % 7) * 0.25f);

            if (n % 32 == 0) // no more unanswered at once than loopback keeps
            {
                ASSERT_TRUE (echoes.waitFor (2 * n));
            }
        }

        ASSERT_TRUE (echoes.waitFor (2 * burst)); // the OSC server's thread takes them all
        const int fileNumberCallsBefore = fileNumberCalls.calls, blendCallsBefore = blendCalls.calls;
        drainMessageLoop (200);

        EXPECT_EQ (fileNumberCalls.calls, fileNumberCallsBefore + 1);
        EXPECT_EQ (fileNumberCalls.lastValue, (double) (burst % 5 + 1));
        EXPECT_EQ (blendCalls.calls, blendCallsBefore + 1);
        EXPECT_EQ (blendCalls.lastValue, (burst % 7) * 0.25);
    }
}

TEST_F (OscTest, MessagesOfOtherShapesReachNoHandlerAndPrintNothing)
{
    ::testing::internal::CaptureStdout();
    lo_send (address, "omegaVac", "f", 4.0f);               // one float
    lo_send (address, "omegaVac", "fs", 4.0f, "x");         // two arguments
    lo_send (address, "/omegaVac", "fsf", 4.0f, "x", 1.0f); // a different path
    lo_send (address, "omegaBaryon", "fsf", 4.0f, "x", 1.0f);
    settle();
    const auto out = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ (panel->fileNumberSlider->getValue(), 1.0);
    EXPECT_EQ (out.find ("omegaVac"), std::string::npos) << out;
}

TEST_F (OscTest, NotANumberMovesNothingAndInfinitiesLandOnTheEnds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    send ("omegaVac", 3.0f);
    send ("omegaB_DM", 1.0f);
    settle();

    {
        OscEchoes echoes;
        send ("omegaVac", nan);
        send ("omegaB_DM", nan);
        ASSERT_TRUE (echoes.waitFor (2));
    }
    drainMessageLoop();
    EXPECT_EQ (panel->fileNumberSlider->getValue(), 3.0);

    const struct
    {
        float sent;
        double fileNumber, blend;
    } cases[] = { { inf, 5, 2 }, { -inf, 1, 0 }, { 3.0e9f, 5, 2 }, { -3.0e9f, 1, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sent);
        send ("omegaVac", c.sent);
        settle();
        EXPECT_EQ (panel->fileNumberSlider->getValue(), c.fileNumber);
        send ("omegaB_DM", c.sent);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->blendSlider->getValue() == c.blend; }));
    }
}

TEST_F (OscTest, LiblosCommandLineSenderMovesTheFileNumber)
{
    juce::ChildProcess oscsend;
    ASSERT_TRUE (oscsend.start (
        juce::StringArray { "oscsend", "localhost", oscPort, "omegaVac", "fsf", "3.7", "x", "1.0" }));
    ASSERT_TRUE (oscsend.waitForProcessToFinish (10000));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return panel->fileNumberSlider->getValue() == 3.0; }));
}

TEST_F (OscTest, MessagesAfterThePanelIsGoneReachNoSlider)
{
    for (int n = 0; n < 50; ++n)
    {
        send ("omegaVac", 2.0f + (float) (n % 3));
        send ("omegaB_DM", 0.01f * (float) n);
    }

    // Deliveries are still queued when the panel and its sliders go.
    panel->fileNumberSlider->removeListener (&fileNumberCalls);
    panel->blendSlider->removeListener (&blendCalls);
    panel.reset();
    EXPECT_FALSE (oscPortTaken()) << "the server still holds the port";

    {
        OscEchoes echoes;

        for (int n = 0; n < 50; ++n)
            send ("omegaVac", 4.0f);

        // Whatever was still queued for the old sliders is dropped (under AddressSanitizer a stale
        // slider would be caught here), and nothing is taken any more: nothing is echoed.
        drainMessageLoop (300);
        EXPECT_EQ (echoes.count(), 0);
    }

    // A new panel's sliders start where a new panel's sliders start, and nothing left over from
    // the old ones reaches them.
    panel = std::make_unique<CMBComponent>();
    NotificationCounter newFileNumberCalls, newBlendCalls;
    panel->fileNumberSlider->addListener (&newFileNumberCalls);
    panel->blendSlider->addListener (&newBlendCalls);
    drainMessageLoop (100);
    EXPECT_EQ (newFileNumberCalls.calls, 0);
    EXPECT_EQ (newBlendCalls.calls, 0);
    panel->fileNumberSlider->removeListener (&newFileNumberCalls);
    panel->blendSlider->removeListener (&newBlendCalls);
    EXPECT_EQ (panel->fileNumberSlider->getValue(), 1.0);
    EXPECT_EQ (panel->blendSlider->getValue(), 0.0);
}

TEST_F (OscTest, BundlesAreHandledAtOnceWhateverTheirTimeTagsSoNoneWaitsInMemory)
{
    // liblo keeps a bundle whose time tag lies ahead in memory until that time: a sender could
    // grow the program without bound with bundles tagged far in the future.
    struct Case
    {
        const char* name;
        lo_timetag tag;
        int bundles;
    };

    lo_timetag now;
    lo_timetag_now (&now);
    const Case cases[] = {
        { "immediately", LO_TT_IMMEDIATE, 100 },
        { "a minute ago", { now.sec - 60, now.frac }, 100 },
        { "in an hour", { now.sec + 3600, now.frac }, 100 },
        { "at the end of the time tags' era", { 0xffffffffu, 0xfffffffeu }, 5000 },
    };
    constexpr int window = 32; // unanswered bundles at most, so that loopback drops none

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::string out;
        bool allHandled = true;
        long long handled = 0;
        {
            OscEchoes echoes;

            for (int sent = 0; sent < c.bundles && allHandled;)
            {
                for (const int end = std::min (sent + window, c.bundles); sent < end; ++sent)
                {
                    lo_bundle bundle = lo_bundle_new (c.tag);
                    lo_message message = lo_message_new();
                    lo_message_add (message, "fsf", 1.0f + (float) (sent % 5), "x", 1.0f);
                    lo_bundle_add_message (bundle, "omegaVac", message);
                    lo_send_bundle (address, bundle);
                    lo_bundle_free_recursive (bundle);
                }

                allHandled = echoes.waitFor (sent);
            }

            handled = echoes.count();
            settle();
            out = echoes.text();
        }
        EXPECT_TRUE (allHandled) << "waited for the OSC server to handle each bundle as it came; " << handled
                                 << " of " << c.bundles << " were handled";
        long long echoes = 0;

        for (size_t at = 0; (at = out.find ("omegaVac <- f:", at)) != std::string::npos; ++at)
            ++echoes;

        EXPECT_EQ (echoes, c.bundles) << "each bundled message is echoed once";
    }
}

TEST (OscBeforeAnyLoad, MovesTheSlidersButPlaysSilenceAndLeavesTheViewBlack)
{
    // Each test runs in a process of its own, so nothing has been loaded here yet.
    auto isZero = [] (double v) { return v == 0.0; };
    ASSERT_TRUE (std::all_of (&loops[0][0], &loops[0][0] + fileCount * loopLength, isZero));

    auto window = std::make_unique<HelloWorldWindow>();
    auto* panel = dynamic_cast<CMBComponent*> (window->getContentComponent());
    ASSERT_NE (panel, nullptr);
    NotificationCounter fileNumberCalls, blendCalls;
    panel->fileNumberSlider->addListener (&fileNumberCalls);
    panel->blendSlider->addListener (&blendCalls);

    lo_address address = lo_address_new ("127.0.0.1", oscPort);
    lo_send (address, "omegaVac", "fsf", 3.7f, "x", 1.0f);
    lo_send (address, "omegaB_DM", "fsf", 1.5f, "x", 1.0f);
    lo_address_free (address);

    // Both moves reached the panel, so both blends ran, on loops that are still all zero.
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return fileNumberCalls.lastValue == 3.0 && blendCalls.lastValue == 1.5; }));
    drainMessageLoop();

    EXPECT_TRUE (std::all_of (playbackLoop, playbackLoop + loopLength, isZero));
    EXPECT_TRUE (std::all_of (displaySpectrum, displaySpectrum + transformSize, isZero));

    // What the callback plays, at full gain, for a whole loop: silence.
    const float gainBefore = masterGain.load();
    masterGain.store (1.0f);
    std::vector<float> out ((size_t) loopLength * (size_t) outputParameters.channelCount, -1.0f);
    audioCallback (nullptr, out.data(), (unsigned long) loopLength, nullptr, 0, nullptr);
    masterGain.store (gainBefore);
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return v == 0.0f; }));

    // A frame begun after the blends is on the screen, and it is black.
    const auto view = captureDrawnView (*panel->getSpectrumCanvas());
    ASSERT_TRUE (view.isValid());
    EXPECT_EQ (countWhite (view, view.getBounds()), 0);

    panel->fileNumberSlider->removeListener (&fileNumberCalls);
    panel->blendSlider->removeListener (&blendCalls);
    window.reset();
    releaseOldSchoolLookAndFeel();
}

TEST (OscPortTaken, TheProgramRunsOnWithoutRemoteControlAndSaysWhy)
{
    lo_server squatter = lo_server_new (oscPort, nullptr);
    ASSERT_NE (squatter, nullptr);

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    auto panel = std::make_unique<CMBComponent>();
    const auto out = ::testing::internal::GetCapturedStdout();
    const auto err = ::testing::internal::GetCapturedStderr();

    EXPECT_NE (out.find ("liblo server error 9904 in path (null): cannot find free port\n"),
               std::string::npos)
        << out;
    EXPECT_NE (err.find ("remote control is off"), std::string::npos) << err;
    EXPECT_EQ (panel->statusLabel->getText(), juce::String ("< - load data set"));

    // The panel holds no port of its own: with the squatter gone, the port is free.
    lo_server_free (squatter);
    EXPECT_FALSE (oscPortTaken());
    panel.reset(); // stopping a server that never started is harmless
    releaseOldSchoolLookAndFeel();
}

TEST (OscErrorHandler, PrintsItsLineEvenWithoutAPath)
{
    ::testing::internal::CaptureStdout();
    oscErrorHandler (9912, "invalid message", "omegaVac");
    oscErrorHandler (9904, "cannot find free port", nullptr);
    EXPECT_EQ (::testing::internal::GetCapturedStdout(),
               "liblo server error 9912 in path omegaVac: invalid message\n"
               "liblo server error 9904 in path (null): cannot find free port\n");
}
