#pragma once

#include <portaudio.h>

// PortAudio brought up as Velmora needs it: its libraries' messages quietened (LibraryMessages.h),
// never where its ALSA set-up would abort (AlsaDevices.h), and without its JACK host API.
//
// PortAudio 19.6 (Debian 12's) opens and activates a JACK client of its own in Pa_Initialize
// whenever a JACK server runs, and keeps it until Pa_Terminate; once that server has stopped,
// Pa_Terminate crashes in jack_deactivate on the dead client. Velmora plays JACK through a client
// of its own (JackClient.h), so PortAudio is shown a server name that no server has while it
// starts, and its JACK host API stays out. The name is put back before Pa_Initialize returns, so
// ALSA's devices, JACK's ALSA plug-in among them, open as they always did.
namespace velmora
{
enum class PortAudioStart
{
    up,
    failed,
    withoutDevices // ALSA has nothing PortAudio could list, and asking would end the process
};

// `error` gets PortAudio's error when it failed.
PortAudioStart startPortAudio (PaError& error);
} // namespace velmora
