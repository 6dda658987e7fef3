// Play and Stop on the real panel, heard through a recording device: the panel sets up audio
// when it is made, its buttons open and close the stream, and deleting it ends PortAudio, also
// while a stream plays.
#include "AudioCapture.h"
#include "GuiTestSupport.h"
#include "audio/AudioOutput.h"
#include "engine/EngineState.h"
#include "engine/PlaybackHandover.h"
#include "panel/CMBComponent.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;
using namespace velmora::audiotest;

namespace
{
// Publishes a known ramp as the loop to play, clicks the real panel's buttons and compares what
// the recording device received with that ramp, frame by frame. The stream, the play position and
// the gain are globals shared with the audio code, so the tests run the message loop until those
// show that a click has taken effect. The device has to be ready before the panel is made.
class PanelAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device must be in place before the panel initialises PortAudio.
        ASSERT_TRUE (device.ready()) << device.serverLog();
        panel = std::make_unique<CMBComponent>();

        // The values rise steadily from just above 0 to just below 1, so silence or a shifted
        // frame does not match.
        for (int i = 0; i < loopLength; ++i)
            loop[(size_t) i] = (i + 1) / (double) (loopLength + 1);

        playbackHandover.publish (loop.data());
        // Halving is exact in binary floating point, so the gain adds no rounding of its own.
        masterGain.store (0.5f);
    }

    // Members are destroyed in reverse order, which would free loop before the panel; deleting the
    // panel here ends playback while the samples still exist.
    void TearDown() override { panel.reset(); }

    static bool playedAtLeast (int32_t from, int frames)
    {
        // Adding loopLength keeps the dividend from going negative after a wrap: in a loop of 1000
        // frames, going from 990 to 20 counts as 30. The result stays below loopLength, so frames
        // must too.
        return (playPosition.load() - from + loopLength) % loopLength >= frames;
    }

    RecordingDevice device;
    std::unique_ptr<CMBComponent> panel;
    std::vector<double> loop = std::vector<double> (loopLength);
};

TEST_F (PanelAudioTest, PlayButtonStartsTheStreamAndStopButtonEndsIt)
{
    // Playback goes on from wherever the position stands, so it is noted before the click.
    const auto start = playPosition.load();
    panel->playButton->triggerClick();
    ASSERT_TRUE (guitest::runMessageLoopUntil ([] { return outputStream != nullptr; }));
    ASSERT_TRUE (
        guitest::runMessageLoopUntil ([start] { return playedAtLeast (start, 2 * framesPerBuffer); }, 20000));

    panel->stopButton->triggerClick();
    ASSERT_TRUE (guitest::runMessageLoopUntil ([] { return outputStream == nullptr; }));

    const auto rec = device.recording();
    ASSERT_GE (rec.size(), (size_t) (2 * framesPerBuffer * outputChannelCount));
    // Two samples make a frame, so the position must have advanced by exactly the frames recorded,
    // wrapped at the loop's end.
    EXPECT_EQ (playPosition.load(), (int32_t) ((start + (long) rec.size() / 2) % loopLength));

    for (size_t k = 0; k < rec.size() / 2; ++k)
    {
        const auto expected = (float) (0.5 * loop[(size_t) ((start + (long) k) % loopLength)]);
        ASSERT_EQ (rec[2 * k], expected) << "frame " << k;
        ASSERT_EQ (rec[2 * k + 1], expected) << "frame " << k;
    }
}

TEST_F (PanelAudioTest, DeletingThePanelWhilePlayingClosesTheStreamAndEndsPortAudio)
{
    panel->playButton->triggerClick();
    ASSERT_TRUE (guitest::runMessageLoopUntil ([] { return outputStream != nullptr; }));
    // Makes sure the stream is really running, so the deletion below happens during playback.
    ASSERT_EQ (Pa_IsStreamActive (outputStream), 1);

    panel.reset();

    EXPECT_EQ (outputStream, nullptr);
    // PortAudio returns this error in place of a count once it has been shut down.
    EXPECT_EQ (Pa_GetDeviceCount(), paNotInitialized);
}

TEST_F (PanelAudioTest, StopBeforeAnyPlayChangesNothing)
{
    const auto start = playPosition.load();
    panel->stopButton->triggerClick();
    // The click is delivered as a message, so without this the checks below would run before Stop
    // was handled.
    guitest::drainMessageLoop();

    EXPECT_EQ (outputStream, nullptr);
    EXPECT_EQ (playPosition.load(), start);
    EXPECT_GE (Pa_GetDeviceCount(), 1) << "PortAudio is set up while the panel lives";
}
} // namespace
