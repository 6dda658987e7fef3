// Every control at once while the sound plays: the band and the peak width moved by hand (each a
// rebuild of all fifteen loops on the message thread) while OSC messages move the blend and the
// file number from the OSC server's thread and the callback plays, and a recording takes every
// buffer. Run under ThreadSanitizer, this is the test of every hand-over at once; here it checks
// that the sound stays whole, ends on what the panel last blended, and that the recording holds it.
#include "AudioCapture.h"
#include "GuiTestSupport.h"
#include "OscEchoes.h"
#include "audio/AudioOutput.h"
#include "engine/EngineState.h"
#include "engine/OutputSample.h"
#include "osc/OscServer.h"
#include "panel/CMBComponent.h"
#include "panel/DataSetLoading.h"
#include "SoundFileSupport.h"

#include <gtest/gtest.h>
#include <lo/lo.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace velmora;
using namespace velmora::audiotest;

namespace
{
constexpr int oscRounds = 150;

// Frames played since it was made, however often the position wraps, as long as it is asked
// more often than once a loop.
struct PlayedFrames
{
    int32_t last = playPosition.load();
    long total = 0;

    bool atLeast (long frames)
    {
        const int32_t now = playPosition.load();
        total += (now - last + loopLength) % loopLength;
        last = now;
        return total >= frames;
    }
};
} // namespace

TEST (PanelLiveMoves, BandPeakWidthAndOscMovesWhilePlayingKeepTheSoundWhole)
{
    RecordingDevice device;
    ASSERT_TRUE (device.ready()) << device.serverLog();
    auto panel = std::make_unique<CMBComponent>();

    osctest::OscEchoes echoes; // the load's analysis lines go there too
    loadDataSet (*panel, juce::File (VELMORA_EXAMPLES_DIR "/cmb-tt"));
    guitest::drainMessageLoop (100);
    panel->masterSlider->setValue (0.8, juce::sendNotificationSync);

    const int32_t start = playPosition.load();
    panel->playButton->triggerClick();
    ASSERT_TRUE (guitest::runMessageLoopUntil ([] { return outputStream != nullptr; }));
    // Recording as Ctrl+R starts it, into the test's scratch home.
    ::testing::internal::CaptureStderr();
    panel->getExportAndRecord().startOrStopRecording();
    ASSERT_TRUE (panel->isRecording());

    std::atomic<bool> sending { true };
    std::thread sender (
        [&sending]
        {
            lo_address address = lo_address_new ("127.0.0.1", oscPort);

            for (int n = 0; n < oscRounds; ++n)
            {
                lo_send (address, "omegaB_DM", "fsf", (float) (n % 21) * 0.1f, "x", 1.0f);
                lo_send (address, "omegaVac", "fsf", (float) (1 + n % 5), "x", 1.0f);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }

            lo_send (address, "omegaB_DM", "fsf", 1.25f, "x", 1.0f);
            lo_send (address, "omegaVac", "fsf", 3.0f, "x", 1.0f);
            lo_address_free (address);
            sending = false;
        });

    // Moves by hand, on the message thread, as a drag delivers them, for as long as OSC arrives.
    for (int move = 0; sending.load() || move < 12; ++move)
    {
        panel->bandSlider->setMinValue (40.0 + 37.0 * (move % 9), juce::sendNotificationSync);
        panel->bandSlider->setMaxValue (2999.0 - 113.0 * (move % 7), juce::sendNotificationSync);
        panel->peakWidthSlider->setValue (0.2 + 0.07 * (move % 11), juce::sendNotificationSync);
        guitest::drainMessageLoop (20);
    }

    sender.join();
    ASSERT_TRUE (
        guitest::runMessageLoopUntil ([&echoes] { return echoes.count() == 2 * oscRounds + 2; }, 20000));
    ASSERT_TRUE (guitest::runMessageLoopUntil (
        [&]
        { return panel->blendSlider->getValue() == 1.25 && panel->fileNumberSlider->getValue() == 3.0; }));
    guitest::drainMessageLoop (50);

    // The last blend is in place; let it play for three whole buffers, then stop.
    PlayedFrames played;
    ASSERT_TRUE (
        guitest::runMessageLoopUntil ([&played] { return played.atLeast (3 * framesPerBuffer); }, 20000));
    panel->getExportAndRecord().startOrStopRecording();

    // Where the recording went, as the user learns it: standard error names the file and its score.
    const auto said = ::testing::internal::GetCapturedStderr();
    const std::string savedAs = "Velmora: recording saved as ";
    ASSERT_EQ (said.rfind (savedAs, 0), 0u) << said;
    const auto recordingPath = said.substr (savedAs.size(), said.find ('\n') - savedAs.size());
    ASSERT_GT (recordingPath.size(), 4u);
    EXPECT_EQ (recordingPath.substr (recordingPath.size() - 4), ".wav");
    EXPECT_EQ (said, savedAs + recordingPath + "\nVelmora: its score saved as " +
                         recordingPath.substr (0, recordingPath.size() - 4) + ".score\n");
    panel->stopButton->triggerClick();
    ASSERT_TRUE (guitest::runMessageLoopUntil ([] { return outputStream == nullptr; }));

    const auto rec = device.recording();
    const size_t frames = rec.size() / outputChannelCount;
    ASSERT_GE (frames, (size_t) (4 * framesPerBuffer));

    for (size_t k = 0; k < frames; ++k)
    {
        ASSERT_TRUE (std::fabs (rec[2 * k]) <= 1.0f) << "frame " << k;
        ASSERT_EQ (rec[2 * k], rec[2 * k + 1]) << "frame " << k;
    }

    // The last whole buffer is the panel's last blend (configuration 3 at 1.25) at gain 0.8.
    const size_t lastBuffer = (frames / framesPerBuffer - 1) * framesPerBuffer;

    for (size_t k = lastBuffer; k < lastBuffer + framesPerBuffer; ++k)
    {
        const auto position = (size_t) ((start + (long) k) % loopLength);
        ASSERT_EQ (rec[2 * k], outputSample ((double) 0.8f, playbackLoop[position])) << "frame " << k;
    }

    // The recording is what the device got while it ran: all but the last few buffers.
    const auto recorded = soundfiletest::readSoundFile (recordingPath);
    EXPECT_GE (recorded.info.frames, (sf_count_t) frames - 8 * framesPerBuffer);
    EXPECT_TRUE (soundfiletest::isRunOfBuffers (recorded.floats, rec, framesPerBuffer * outputChannelCount))
        << "the recording is not a run of the buffers the device received";

    panel.reset();
}
