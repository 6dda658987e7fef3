#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// What is remembered across runs in the user's settings file (SettingsFile.h): the folder of the
// last load, the device chosen to play on, whether JACK's ports are connected for the user, and
// MIDI: the bindings and the sources chosen. The settings
// file is
// ~/.config/velmora/Velmora.settings. A missing, unreadable or damaged file, one that is not a
// regular file (a FIFO would block), or no home folder (HOME empty) only means that nothing is
// remembered, and one that cannot be written only that this is not. Message thread only.
namespace velmora
{
// The remembered folder, or File() when none is remembered or it is no longer a folder.
juce::File rememberedDataFolder();

void rememberDataFolder (const juce::File& folder);

// The line of the device chosen in the audio settings (audio/OutputDevices.h), or empty for the
// sound system's default.
std::string rememberedOutputDevice();
void rememberOutputDevice (const std::string& line);

// Whether Velmora's JACK ports are connected to the system's playback when they are made: true
// unless turned off in the audio settings.
bool rememberedJackConnection();
void rememberJackConnection (bool connect);

// The MIDI bindings (midi/MidiBindings.h's text) and the MIDI sources chosen in the audio settings.
std::string rememberedMidiBindings();
void rememberMidiBindings (const std::string& text);
std::vector<std::string> rememberedMidiSources();
void rememberMidiSources (const std::vector<std::string>& sources);
} // namespace velmora
