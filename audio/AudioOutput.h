#pragma once

#include <portaudio.h>

// Plays the published loop through PortAudio: one output-only stream on the default device,
// two channels carrying the same signal, interleaved 32-bit float. The stream runs at the engine's
// 5996 Hz where the device takes that rate; otherwise at the device's own rate, resampled in real
// time (audio/ResampledFeed), with the engine stepped on the same buffers either way.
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

void initialiseAudio();
void startPlayback();
void stopPlayback();
void closeAudio();

int audioCallback (const void* input, void* output, unsigned long frameCount,
                   const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
                   void* userData);
} // namespace velmora
