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

// libpulse (under ALSA's pulse plugin) looks for its cookie in ~/.config/pulse. Where the home
// offers no such folder (~/.config a file, or HOME empty), it printed "Failed to load cookie file
// from cookie" for every connection, although the sound plays without one. In those cases this
// points PULSE_COOKIE at a file in the session's runtime folder (XDG_RUNTIME_DIR), where libpulse
// makes its cookie instead; never where the user set PULSE_COOKIE or keeps ~/.pulse-cookie, and
// not without a runtime folder. Sets an environment variable: call before any other thread starts.
void keepPulseAudioCookieOutOfAMissingHome();

// Makes sure that JACK_DEFAULT_SERVER is in the environment (as "default", JACK's own default,
// when it was not), so that PortAudioStart.h only ever changes a value in place and never moves
// the environment under a thread that reads it. Call before any other thread starts.
void keepJackServerNameInTheEnvironment();
} // namespace velmora
