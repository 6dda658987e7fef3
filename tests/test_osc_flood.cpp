// A flood of valid and malformed OSC datagrams from real sockets at the real panel, while its
// message loop runs: every valid message is taken and echoed in order, no more than one delivery
// per slider ever waits in the message queue, the message thread keeps getting its turn, and the
// sliders end on the last values sent.
#include "GuiTestSupport.h"
#include "OscEchoes.h"
#include "osc/OscServer.h"
#include "panel/CMBComponent.h"
#include "panel/OldSchoolLook.h"
#include "tools/OscFlood.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

// The sanitizer builds run the flood at a smaller size (see tests/CMakeLists.txt).
#ifndef VELMORA_OSC_FLOOD_MESSAGES
#define VELMORA_OSC_FLOOD_MESSAGES 100000
#endif

using namespace velmora;
using namespace velmora::guitest;
using velmora::osctest::oscPortTaken;

namespace
{
constexpr long long floodSize = VELMORA_OSC_FLOOD_MESSAGES;
constexpr int probeCount = 10;
constexpr long long probeSpacing = floodSize / probeCount;
static_assert (floodSize % 2 == 0, "the flood ends on a file number, then a blend");

struct SliderMoves : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++count; }
    long long count = 0;
};

// Shared with callbacks that may outlive the test's frame if a probe never runs.
struct Progress
{
    std::atomic<long long> validSent { 0 };
    std::atomic<long long> probePostedAt[probeCount] {};
    std::atomic<long long> probeRanAt[probeCount] {};
};

std::vector<std::string> echoLines (const std::string& out, int& errorLines)
{
    std::vector<std::string> echoes;
    std::istringstream lines (out);
    errorLines = 0;

    for (std::string line; std::getline (lines, line);)
    {
        if (line.rfind ("omegaVac <- f:", 0) == 0 || line.rfind ("omegaB_DM <- f:", 0) == 0)
            echoes.push_back (line);
        else if (line.rfind ("liblo server error ", 0) == 0)
            ++errorLines;
    }

    return echoes;
}

std::string expectedEcho (long long n)
{
    char line[64];
    std::snprintf (line, sizeof line, "%s <- f:%f ", flood::validPath (n), (double) flood::validValue (n));
    return line;
}
} // namespace

TEST (OscFlood, EveryValidMessageIsEchoedTheQueueStaysBoundedAndTheMessageThreadKeepsItsTurn)
{
    auto panel = std::make_unique<CMBComponent>();
    ASSERT_TRUE (oscPortTaken());
    SliderMoves fileNumberMoves, blendMoves;
    panel->fileNumberSlider->addListener (&fileNumberMoves);
    panel->blendSlider->addListener (&blendMoves);
    std::optional<osctest::OscEchoes> standardOutput;
    standardOutput.emplace();
    auto progress = std::make_shared<Progress>();

    for (auto& at : progress->probeRanAt)
        at = -1;

    flood::Plan plan;
    plan.validMessages = floodSize;
    plan.acknowledged = [&standardOutput]
    { return standardOutput->count(); }; // on the sender's thread, joined below
    plan.afterEach = [progress] (long long sent)
    {
        progress->validSent = sent;

        // Every tenth of the way, a probe joins the message queue behind whatever waits there.
        if ((sent - 1) % probeSpacing == 0 && (sent - 1) / probeSpacing < probeCount)
        {
            const auto p = (size_t) ((sent - 1) / probeSpacing);
            progress->probePostedAt[p] = sent;
            juce::MessageManager::callAsync ([progress, p]
                                             { progress->probeRanAt[p] = progress->validSent.load(); });
        }
    };

    flood::Figures figures;
    std::atomic<bool> done { false };
    std::thread sender (
        [&]
        {
            figures = flood::send (plan);
            done = true;
        });

    const bool finished = runMessageLoopUntil ([&] { return done.load(); }, 600000);
    sender.join();
    ASSERT_TRUE (finished);

    // Let the last deliveries reach the sliders.
    const float lastFileNumber = flood::validValue (floodSize - 2);
    const float lastBlend = flood::validValue (floodSize - 1);
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            return panel->fileNumberSlider->getValue() == flood::fileNumberFor (lastFileNumber) &&
                   std::abs (panel->blendSlider->getValue() - flood::blendFor (lastBlend)) < 1e-9;
        }));
    drainMessageLoop();
    const auto out = standardOutput->text();
    standardOutput.reset(); // standard output is the test's again
    panel->fileNumberSlider->removeListener (&fileNumberMoves);
    panel->blendSlider->removeListener (&blendMoves);

    // Nothing was lost: every valid message sent was taken, and echoed once, in order.
    EXPECT_FALSE (figures.stalled);
    EXPECT_EQ (figures.validSent, floodSize);
    int errorLines = 0;
    const auto echoes = echoLines (out, errorLines);
    ASSERT_EQ ((long long) echoes.size(), floodSize);
    long long outOfPlace = 0;

    for (long long n = 0; n < floodSize; ++n)
        outOfPlace += echoes[(size_t) n] == expectedEcho (n) ? 0 : 1;

    EXPECT_EQ (outOfPlace, 0);

    // The message thread got its turn all through the flood: each probe ran before another tenth
    // of the flood was sent, which it could not behind a queue of deliveries that grew with it.

    for (int p = 0; p < probeCount; ++p)
    {
        SCOPED_TRACE (p);
        const long long postedAt = progress->probePostedAt[p];
        EXPECT_GE (progress->probeRanAt[p].load(), postedAt);
        EXPECT_LT (progress->probeRanAt[p].load(), std::min (postedAt + probeSpacing, floodSize));
    }

    // The sliders hold the last values sent.
    EXPECT_EQ (panel->fileNumberSlider->getValue(), flood::fileNumberFor (lastFileNumber));
    EXPECT_NEAR (panel->blendSlider->getValue(), flood::blendFor (lastBlend), 1e-9);

    std::cout << "flood: " << figures.validSent << " valid messages and " << figures.junkSent
              << " malformed datagrams (" << figures.junkBytes << " bytes) in " << figures.seconds << " s, "
              << (double) figures.validSent / figures.seconds << " valid messages/s; " << echoes.size()
              << " echoes, " << errorLines << " liblo error lines; the sliders moved "
              << fileNumberMoves.count << " (file number) and " << blendMoves.count << " (blend) times\n";

    for (int kind = 0; kind < 6; ++kind)
        std::cout << "  " << flood::junkName ((flood::Junk) kind) << ": " << figures.junkOfKind[kind] << "\n";

    panel.reset();
    releaseOldSchoolLookAndFeel();
}
