#include "AudioOutput.h"

#include "AlsaDevices.h"
#include "EngineStep.h"
#include "LibraryMessages.h"
#include "OutputDevices.h"
#include "ResampledFeed.h"
#include "engine/EngineConstants.h"

#include <algorithm>
#include <cstdio>

namespace velmora
{
PaStreamParameters outputParameters {};
PaStream* outputStream = nullptr;

namespace
{
// Whether Pa_Initialize has run, and how it went. A failed start-up is remembered so that
// nothing later calls into an uninitialised PortAudio, and Pa_Terminate is only ever paired
// with a successful Pa_Initialize. withoutDevices: ALSA has nothing PortAudio could list, and
// asking it anyway would end the process, so PortAudio was left alone.
enum class PortAudioState
{
    down,
    up,
    failed,
    withoutDevices
};

PortAudioState portAudio = PortAudioState::down;
bool haveOutputDevice = false;
std::string chosenDevice;
std::string deviceNotice;

void sayOnStderr (const char* what)
{
    std::fprintf (stderr, "Velmora: %s\n", what);
    std::fflush (stderr);
}

void sayOnStderr (const char* what, PaError error)
{
    std::fprintf (stderr, "Velmora: %s (%s)\n", what, Pa_GetErrorText (error));
    std::fflush (stderr);
}

// Why the last Play did nothing, as standard error says it.
std::string playProblem;

void refusePlay (const char* what)
{
    playProblem = what;
    sayOnStderr (what);
}

void refusePlay (const char* what, PaError error)
{
    playProblem = std::string (what) + " (" + Pa_GetErrorText (error) + ")";
    sayOnStderr (what, error);
}

// The feed of a stream at the device's own rate. Prepared on the message thread while no stream
// exists; from Pa_StartStream until stopPlayback has joined the callback, only the callback uses it.
ResampledFeed resampledFeed;

int resampledCallback (const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo*,
                       PaStreamCallbackFlags, void*)
{
    resampledFeed.fill (static_cast<float*> (output), frameCount);
    return paContinue;
}

// Opens outputStream on the device: at 5996 Hz straight from the engine, as always, unless
// PortAudio says that the device refuses that rate; then at the device's own rate, through the
// resampled feed. Any other answer (a busy device, say) is left for Pa_OpenStream to give again.
PaError openOutputStream (PaDeviceIndex device)
{
    PaStreamParameters parameters = outputParameters;
    parameters.device = device;

    if (Pa_IsFormatSupported (nullptr, &parameters, sampleRate) != paInvalidSampleRate)
        return Pa_OpenStream (&outputStream, nullptr, &parameters, sampleRate,
                              (unsigned long) framesPerBuffer, paNoFlag, audioCallback, nullptr);

    const PaDeviceInfo* info = Pa_GetDeviceInfo (device);

    if (info == nullptr)
        return paInvalidDevice;

    // libsoxr fails to make a resampler only for want of memory, the rates being PortAudio's.
    if (! resampledFeed.prepare (info->defaultSampleRate, parameters.channelCount))
        return paInsufficientMemory;

    return Pa_OpenStream (&outputStream, nullptr, &parameters, info->defaultSampleRate,
                          paFramesPerBufferUnspecified, paNoFlag, resampledCallback, nullptr);
}

PaError bringUpPortAudio()
{
    quietenSoundLibraries();
    PaError error = paNoError;

    if (! alsaCanListDevicesSafely())
    {
        portAudio = PortAudioState::withoutDevices;
    }
    else
    {
        error = Pa_Initialize();
        portAudio = error == paNoError ? PortAudioState::up : PortAudioState::failed;
    }

    return error;
}

// The default device, or the one chosen when it is there; a chosen device that is not there is
// said on standard error, and kept for when it comes back.
void findOutputDevice()
{
    outputParameters.device = portAudio == PortAudioState::up ? Pa_GetDefaultOutputDevice() : paNoDevice;
    deviceNotice.clear();

    if (! chosenDevice.empty() && portAudio == PortAudioState::up)
    {
        const auto devices = listOutputDevices();
        const auto found = std::find_if (devices.begin(), devices.end(),
                                         [] (const OutputDevice& d) { return d.line == chosenDevice; });

        if (found != devices.end())
            outputParameters.device = found->index;
        else
            deviceNotice = "the sound device \"" + chosenDevice + "\" is not there; the default device plays";
    }

    // Without a device PortAudio has no PaDeviceInfo to give, so the latency stays 0.
    const PaDeviceInfo* info =
        outputParameters.device != paNoDevice ? Pa_GetDeviceInfo (outputParameters.device) : nullptr;
    haveOutputDevice = info != nullptr;

    outputParameters.sampleFormat = paFloat32;
    outputParameters.suggestedLatency = haveOutputDevice ? info->defaultLowOutputLatency : 0.0;
    outputParameters.hostApiSpecificStreamInfo = nullptr;

    if (! deviceNotice.empty())
        sayOnStderr (deviceNotice.c_str());
}
} // namespace

void chooseOutputDevice (std::string line)
{
    chosenDevice = std::move (line);

    // Chosen while PortAudio is up (the audio settings): the device is looked for at once.
    if (portAudio == PortAudioState::up && outputStream == nullptr)
        findOutputDevice();
}

const std::string& outputDeviceNotice()
{
    return deviceNotice;
}

void initialiseAudio()
{
    // A second set-up while the first still stands would unbalance Pa_Initialize and
    // Pa_Terminate; the first one's parameters remain in force.
    if (portAudio != PortAudioState::down)
        return;

    const auto error = bringUpPortAudio();
    outputParameters.channelCount = outputChannelCount;

    std::printf ("Outputting on %d channels\n", outputParameters.channelCount);
    std::fflush (stdout);

    findOutputDevice();

    if (portAudio == PortAudioState::failed)
        sayOnStderr ("PortAudio could not be initialised; there will be no sound", error);
    else if (! haveOutputDevice)
        sayOnStderr ("no audio output device; there will be no sound");
}

std::vector<OutputDevice> refreshOutputDevices()
{
    // PortAudio lists devices once, when it comes up: brought down and up again, it sees what came
    // since. Never under a playing stream, and never where it was not up to begin with.
    if (portAudio == PortAudioState::up && outputStream == nullptr)
    {
        Pa_Terminate();
        portAudio = PortAudioState::down;

        if (const auto error = bringUpPortAudio(); portAudio == PortAudioState::failed)
            sayOnStderr ("PortAudio could not be initialised again; there will be no sound", error);

        findOutputDevice();
    }

    return portAudio == PortAudioState::up ? listOutputDevices() : std::vector<OutputDevice>();
}

const std::string& chosenOutputDevice()
{
    return chosenDevice;
}

const std::string& playbackProblem()
{
    return playProblem;
}

void startPlayback()
{
    if (outputStream == nullptr)
        playProblem.clear();

    if (portAudio == PortAudioState::withoutDevices)
    {
        refusePlay ("no audio output device, so Play does nothing");
        return;
    }

    if (portAudio != PortAudioState::up)
    {
        refusePlay ("no audio: PortAudio is not initialised, so Play does nothing");
        return;
    }

    // The one handle must never lose a running stream, and a second stream would give
    // playPosition a second writer: Play while playing keeps what is playing.
    if (outputStream != nullptr)
    {
        sayOnStderr ("already playing; Play does nothing");
        return;
    }

    // A chosen device that was not there is looked for again: it may have come back.
    if (! deviceNotice.empty())
        refreshOutputDevices();

    if (! haveOutputDevice)
    {
        refusePlay ("no audio output device, so Play does nothing");
        return;
    }

    auto error = openOutputStream (outputParameters.device);

    if (error != paNoError)
    {
        outputStream = nullptr; // whatever PortAudio left there is not a usable stream
        refusePlay ("the audio stream could not be opened; Play does nothing", error);
        return;
    }

    error = Pa_StartStream (outputStream);

    if (error != paNoError)
    {
        Pa_CloseStream (outputStream);
        outputStream = nullptr;
        refusePlay ("the audio stream could not be started; Play does nothing", error);
    }
}

void stopPlayback()
{
    if (outputStream == nullptr)
        return;

    // Abort, not Pa_StopStream. PortAudio's ALSA code (19.6) drops what the device still holds
    // either way, but a stop request is only seen by its callback thread between two waits for
    // device space, and a pulse-backed device frees none for about a second after it starts:
    // Pa_StopStream right after Play held the message thread that long. Abort cancels that
    // thread inside its wait, which it only enters after handing the callback's last buffer
    // whole to ALSA, and joins it. So no callback runs once this returns, playPosition holds
    // the sample after the last one written, and the next Play goes on from there.
    auto error = Pa_AbortStream (outputStream);

    if (error != paNoError)
        sayOnStderr ("the audio stream did not stop cleanly", error);

    error = Pa_CloseStream (outputStream);
    outputStream = nullptr;

    if (error != paNoError)
        sayOnStderr ("the audio stream did not close cleanly", error);
}

void closeAudio()
{
    // Shutdown does not wait for a running stream to drain: closing aborts it.
    if (outputStream != nullptr)
    {
        const auto error = Pa_CloseStream (outputStream);
        outputStream = nullptr;

        if (error != paNoError)
            sayOnStderr ("the audio stream did not close cleanly", error);
    }

    if (portAudio == PortAudioState::up)
    {
        const auto error = Pa_Terminate();

        if (error != paNoError)
            sayOnStderr ("PortAudio did not shut down cleanly", error);
    }

    portAudio = PortAudioState::down;
    haveOutputDevice = false;
}

int audioCallback (const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void*)
{
    if (frameCount > 0)
        playEngineBuffer (static_cast<float*> (output), frameCount, outputParameters.channelCount);

    return paContinue;
}
} // namespace velmora
