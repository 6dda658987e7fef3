// What the audio output does when the machine gives it nothing to play on: PortAudio that will
// not start, no output device at all, a device that refuses the stream. Each case is a real
// ALSA configuration; the program must keep running, say what happened on standard error, and
// keep every operation safe. ctest runs each test in a process of its own.
#include "AudioCapture.h"
#include "audio/AudioOutput.h"
#include "engine/EngineState.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velmora;
using namespace velmora::audiotest;

namespace
{
bool says (const std::string& text, const std::string& what)
{
    return text.find (what) != std::string::npos;
}

class AudioFailureTest : public ::testing::Test
{
protected:
    void useConfiguration (const std::string& text)
    {
        scratch.write ("asound.conf", text);
        useAlsaConfiguration (scratch.file ("asound.conf"));
    }

    void TearDown() override { closeAudio(); }

    ScratchFolder scratch;
};

TEST_F (AudioFailureTest, WithoutPortAudioEveryOperationIsASafeNoOp)
{
    useConfiguration ("pcm.!default {\n    type file\n"); // unreadable: PortAudio's ALSA set-up fails

    CapturedOutput out (1);
    CapturedOutput err (2);

    initialiseAudio();
    EXPECT_EQ (out.text(), "Outputting on 2 channels\n");
    EXPECT_TRUE (says (err.text(), "Velmora: PortAudio could not be initialised")) << err.text();
    EXPECT_EQ (outputParameters.device, paNoDevice);

    startPlayback();
    EXPECT_EQ (outputStream, nullptr);
    EXPECT_TRUE (says (err.text(), "Velmora: no audio")) << err.text();

    stopPlayback();
    closeAudio();
    closeAudio();
    EXPECT_EQ (outputStream, nullptr);
    EXPECT_EQ (out.text(), "Outputting on 2 channels\n") << "only the set-up line goes to standard output";
}

// ALSA configurations that give PortAudio no default output. The first ones define no default
// PCM at all, which PortAudio's own set-up cannot survive (it aborts the process), so Velmora
// must not let it try; the last names a card that does not exist.
struct NoDeviceCase
{
    const char* name;
    const char* configuration; // null: ALSA_CONFIG_PATH names a file that is not there
};

const NoDeviceCase noDeviceCases[] = {
    { "anEmptyConfiguration", "" },
    { "aMissingConfigurationFile", nullptr },
    { "onlyADeviceThatIsNotTheDefault", "pcm.quiet { type null }\n" },
    { "aDefaultOnACardThatIsNotThere", "pcm.!default { type hw card 99 }\n" },
};

void PrintTo (const NoDeviceCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoOutputDeviceTest : public AudioFailureTest, public ::testing::WithParamInterface<NoDeviceCase>
{
};

TEST_P (NoOutputDeviceTest, StartsSaysSoAndPlayDoesNothing)
{
    if (GetParam().configuration != nullptr)
        useConfiguration (GetParam().configuration);
    else
        useAlsaConfiguration (scratch.file ("absent.conf"));

    CapturedOutput out (1);
    CapturedOutput err (2);

    initialiseAudio();
    EXPECT_EQ (out.text(), "Outputting on 2 channels\n");
    EXPECT_EQ (outputParameters.device, paNoDevice);
    EXPECT_EQ (outputParameters.channelCount, 2);
    EXPECT_TRUE (says (err.text(), "Velmora: no audio output device; there will be no sound\n"))
        << err.text();

    startPlayback();
    EXPECT_EQ (outputStream, nullptr);
    EXPECT_TRUE (says (err.text(), "Velmora: no audio output device, so Play does nothing\n")) << err.text();

    stopPlayback();
    EXPECT_EQ (outputStream, nullptr);
    closeAudio();
    EXPECT_EQ (Pa_GetDeviceCount(), paNotInitialized) << "PortAudio is left ended";
    EXPECT_EQ (out.text(), "Outputting on 2 channels\n") << "only the set-up line goes to standard output";
}

INSTANTIATE_TEST_SUITE_P (AlsaConfigurations, NoOutputDeviceTest, ::testing::ValuesIn (noDeviceCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (AudioFailureTest, AStreamThatWillNotOpenIsNeverUsed)
{
    // A default device with a single channel: PortAudio refuses a two-channel stream on it.
    useConfiguration ("pcm.!default {\n"
                      "    type multi\n"
                      "    slaves.a.pcm { type null }\n"
                      "    slaves.a.channels 1\n"
                      "    bindings.0.slave a\n"
                      "    bindings.0.channel 0\n"
                      "}\n");

    CapturedOutput err (2);
    initialiseAudio();
    ASSERT_NE (outputParameters.device, paNoDevice);

    startPlayback();
    EXPECT_EQ (outputStream, nullptr);
    EXPECT_TRUE (says (err.text(), "Velmora: the audio stream could not be opened; Play does nothing"))
        << err.text();

    // Pressing Play again tries again rather than taking the failed stream for a running one.
    startPlayback();
    EXPECT_EQ (outputStream, nullptr);
    EXPECT_FALSE (says (err.text(), "already playing")) << err.text();

    stopPlayback();
    closeAudio();
    EXPECT_EQ (outputStream, nullptr);
    EXPECT_EQ (playPosition.load(), 0) << "no callback ever ran";
}
// What ALSA and JACK print for themselves stays off standard error unless VELMORA_AUDIO_DEBUG=1
// asks for it. The default device leads to a PCM that ALSA does not know, so ALSA complains each
// time PortAudio tries it, and with no JACK server running JACK's client complains too.
class LibraryMessagesTest : public AudioFailureTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (LibraryMessagesTest, ShowOnlyWhenDebuggingIsAskedFor)
{
    const bool debugging = GetParam();

    if (debugging)
        setenv ("VELMORA_AUDIO_DEBUG", "1", 1);
    else
        unsetenv ("VELMORA_AUDIO_DEBUG");

    useConfiguration ("pcm.!default { type plug slave.pcm \"nowhere\" }\n");

    CapturedOutput out (1);
    CapturedOutput err (2);
    initialiseAudio();
    startPlayback();
    closeAudio();

    EXPECT_EQ (out.text(), "Outputting on 2 channels\n");
    const auto velmorasLines = "Velmora: no audio output device; there will be no sound\n"
                               "Velmora: no audio output device, so Play does nothing\n";

    if (debugging)
    {
        EXPECT_TRUE (says (err.text(), "ALSA lib ")) << err.text();
        EXPECT_TRUE (says (err.text(), "jack server is not running")) << err.text();
        EXPECT_TRUE (says (err.text(), velmorasLines)) << err.text();
    }
    else
    {
        EXPECT_EQ (err.text(), velmorasLines);
    }
}

INSTANTIATE_TEST_SUITE_P (Debugging, LibraryMessagesTest, ::testing::Values (false, true),
                          [] (const auto& info) { return std::string (info.param ? "on" : "off"); });
} // namespace
