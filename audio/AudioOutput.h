#pragma once

#include "OutputDevices.h"

#include <portaudio.h>

#include <cstdint>
#include <string>
#include <vector>

// Plays the published loop through PortAudio: one output-only stream on the default device, or on
// the one chosen, two channels carrying the same signal, interleaved 32-bit float. The stream runs
// at the engine's 5996 Hz where the device takes that rate; otherwise at the device's own rate,
// resampled in real time (audio/ResampledFeed), with the engine stepped on the same buffers either
// way. A JACK server chosen as the device plays through Velmora's own client (audio/JackClient)
// instead, resampled the same way.
//
// Everything but the callbacks runs on the message thread, one call at a time. The callback
// runs on PortAudio's thread; it reads the loop from playbackHandover, masterGain and the
// channel count, and is the only writer of playPosition. stopPlayback ends the stream at once
// (what the device still holds is dropped) and returns after the callback's last run, so two
// streams' callbacks never overlap and Play goes on from the sample after the last one written.
//
// A failure (no PortAudio, no output device, a stream that will not open or start) is told
// in one line on standard error and leaves the program running silently; every operation
// stays safe to call afterwards.
namespace velmora
{
extern PaStreamParameters outputParameters;
extern PaStream* outputStream; // the one open stream, or null

// The device to play on, by its line (OutputDevices.h); empty, as without a choice, for
// PortAudio's default device. Taken by initialiseAudio, or at once while PortAudio is up and
// nothing plays: a device that is not there then leaves the default device playing, and says so
// on standard error and in outputDeviceNotice().
void chooseOutputDevice (std::string line);
const std::string& chosenOutputDevice();
const std::string& outputDeviceNotice();

// The devices there now. While nothing plays, PortAudio is brought down and up again first, so
// that a device plugged in or a server started since is seen, and the choice looked for again (a
// chosen device that was not there is also looked for again at Play). While a stream plays, the
// devices as they were.
std::vector<OutputDevice> refreshOutputDevices();

// Whether Velmora's JACK client, when JACK plays, connects its ports to the system's playback
// ports when it makes them (the default), or leaves them for a patchbay.
void connectJackToPlayback (bool connect);

void initialiseAudio();
void startPlayback();
// Why the last Play did nothing (no device, a stream that would not open or start), as standard
// error said it; empty when it plays, or plays already.
const std::string& playbackProblem();
void stopPlayback();
bool isPlaying();

// A look at the sound while it plays (message thread, a few times a second): a stream that
// stopped by itself (its device gone, its JACK server stopped) is closed here, and
// playbackProblem() says why; and the underruns since Play (buffers the device waited for).
struct PlaybackCheck
{
    bool stoppedByItself = false;
    uint64_t underruns = 0;
};
PlaybackCheck checkPlayback();

void closeAudio();

int audioCallback (const void* input, void* output, unsigned long frameCount,
                   const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
                   void* userData);
} // namespace velmora
