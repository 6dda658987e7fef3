#pragma once

// The sound libraries under PortAudio print their own diagnostics on standard error: JACK's
// client says on every start that no JACK server runs, and ALSA lists each device it could not
// open. None of it is something a Velmora user can act on, and it buried Velmora's own lines.
namespace velmora
{
// Sends ALSA's and JACK's messages to handlers that drop them, unless the environment sets
// VELMORA_AUDIO_DEBUG=1, in which case the libraries keep printing them as they always do.
// Call before PortAudio or ALSA is first asked anything; safe to call again. Each library
// keeps one handler per process, so this holds for the whole process.
void quietenSoundLibraries();
} // namespace velmora
