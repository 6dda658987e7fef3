#include "AudioOutput.h"

#include "EngineStep.h"
#include "JackClient.h"
#include "OutputDevices.h"
#include "PortAudioStart.h"
#include "ResampledFeed.h"
#include "engine/EngineConstants.h"

#include <algorithm>
#include <atomic>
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
bool jackChosen = false; // the device found is the JACK server: Velmora's client plays
bool connectJackPorts = true;
std::string chosenDevice;
std::string deviceNotice;

// Buffers PortAudio said came too late for the device, since the last Play.
std::atomic<uint64_t> portAudioUnderruns { 0 };

void countUnderrun (PaStreamCallbackFlags statusFlags) noexcept
{
    if ((statusFlags & paOutputUnderflow) != 0)
        portAudioUnderruns.fetch_add (1, std::memory_order_relaxed);
}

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
                       PaStreamCallbackFlags statusFlags, void*)
{
    countUnderrun (statusFlags);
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
    PaError error = paNoError;

    switch (startPortAudio (error))
    {
    case PortAudioStart::up:
        portAudio = PortAudioState::up;
        break;
    case PortAudioStart::failed:
        portAudio = PortAudioState::failed;
        break;
    case PortAudioStart::withoutDevices:
        portAudio = PortAudioState::withoutDevices;
        break;
    }

    return error;
}

// The default device, or the one chosen when it is there; a chosen device that is not there is
// said on standard error, and kept for when it comes back. A JACK server is looked for whether
// PortAudio is up or not.
void findOutputDevice()
{
    outputParameters.device = portAudio == PortAudioState::up ? Pa_GetDefaultOutputDevice() : paNoDevice;
    deviceNotice.clear();
    jackChosen = false;

    if (! chosenDevice.empty())
    {
        const auto devices = listOutputDevices();
        const auto found = std::find_if (devices.begin(), devices.end(),
                                         [] (const OutputDevice& d) { return d.line == chosenDevice; });

        if (found == devices.end())
            deviceNotice = "the sound device \"" + chosenDevice + "\" is not there; the default device plays";
        else if (found->jack)
            jackChosen = true;
        else
            outputParameters.device = found->index;
    }

    // JACK's output ports go with the choice of another device, their connections with them.
    if (! jackChosen)
        jackClient.removeOutputs();

    // Without a device PortAudio has no PaDeviceInfo to give, so the latency stays 0.
    const PaDeviceInfo* info =
        outputParameters.device != paNoDevice ? Pa_GetDeviceInfo (outputParameters.device) : nullptr;
    haveOutputDevice = info != nullptr || jackChosen;

    outputParameters.sampleFormat = paFloat32;
    outputParameters.suggestedLatency = info != nullptr ? info->defaultLowOutputLatency : 0.0;
    outputParameters.hostApiSpecificStreamInfo = nullptr;

    if (! deviceNotice.empty())
        sayOnStderr (deviceNotice.c_str());
}
} // namespace

void chooseOutputDevice (std::string line)
{
    chosenDevice = std::move (line);

    // Chosen once the sound is set up (the audio settings): the device is looked for at once.
    if (portAudio != PortAudioState::down && ! isPlaying())
        findOutputDevice();
}

void connectJackToPlayback (bool connect)
{
    connectJackPorts = connect;
}

bool isPlaying()
{
    return outputStream != nullptr || jackClient.isPlaying();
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
    }

    // A JACK server comes and goes whatever PortAudio does.
    if (portAudio != PortAudioState::down && ! isPlaying())
        findOutputDevice();

    return listOutputDevices();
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
    // The one handle must never lose a running stream, and a second stream would give
    // playPosition a second writer: Play while playing keeps what is playing.
    if (isPlaying())
    {
        sayOnStderr ("already playing; Play does nothing");
        return;
    }

    playProblem.clear();
    portAudioUnderruns.store (0, std::memory_order_relaxed);

    // A chosen device that was not there is looked for again: it may have come back.
    if (! deviceNotice.empty() && portAudio != PortAudioState::down)
        refreshOutputDevices();

    if (jackChosen)
    {
        const auto why = jackClient.start (connectJackPorts);

        if (why.empty())
            return;

        // The server went since it was found: the default device plays, as for any device gone.
        refreshOutputDevices();

        if (jackChosen)
        {
            refusePlay (("JACK does not play: " + why + "; Play does nothing").c_str());
            return;
        }
    }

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
    if (jackClient.isPlaying())
        jackClient.stop();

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

PlaybackCheck checkPlayback()
{
    PlaybackCheck check;

    if (jackClient.isPlaying())
    {
        if (const auto why = jackClient.takeShutdown(); ! why.empty())
        {
            refusePlay ((why + "; the sound stopped").c_str());
            check.stoppedByItself = true;
        }

        check.underruns = jackClient.isPlaying() ? jackClient.xruns() : 0;
        return check;
    }

    // PortAudio's stream ends by itself only when its device failed: Velmora's callbacks never end it.
    if (outputStream != nullptr && Pa_IsStreamActive (outputStream) != 1)
    {
        Pa_CloseStream (outputStream);
        outputStream = nullptr;
        refusePlay ("the sound device stopped playing; the sound stopped");
        check.stoppedByItself = true;
    }

    check.underruns = outputStream != nullptr ? portAudioUnderruns.load (std::memory_order_relaxed) : 0;
    return check;
}

void closeAudio()
{
    jackClient.close();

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
                   PaStreamCallbackFlags statusFlags, void*)
{
    countUnderrun (statusFlags);

    if (frameCount > 0)
        playEngineBuffer (static_cast<float*> (output), frameCount, outputParameters.channelCount);

    return paContinue;
}
} // namespace velmora
