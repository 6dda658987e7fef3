#pragma once

// What ALSA itself says before PortAudio is asked anything.
namespace velmora
{
// Whether PortAudio's ALSA set-up can safely list ALSA's devices.
//
// PortAudio 19.6 as Debian ships it aborts the whole process inside Pa_Initialize (an
// assertion while it builds its device list) whenever ALSA's configuration defines neither a
// "default" nor a "dmix" PCM: an empty or missing configuration file, or one that names only
// other devices. Only those two names are set aside for a second pass, and the assertion
// counts on at least one entry being set aside. So this asks ALSA's configuration, the same
// one PortAudio reads, for either name. A configuration that ALSA cannot read at all answers
// true: PortAudio then fails cleanly on its own and says why.
bool alsaCanListDevicesSafely();
} // namespace velmora
