#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
class MidiControls;

// "Audio settings...": where Play sends the sound. The devices there now, listed afresh each time
// the dialog opens (a device plugged in or a server started since is there), grouped by sound
// system after the sound system's default, with the rate of the one selected. The choice is
// remembered in the settings file; while the sound plays it moves to the new device at once.
// A choice remembered but not there now stays listed, so that it can be kept or changed. Below the
// list, whether Velmora's JACK ports are connected to the system's playback when they are made;
// then MIDI: the sources there now, each taken from (remembered) when checked, and the controls
// bound, with a button that forgets them all.
//
// Runs modally; true when the choice changed. Message thread only.
bool showAudioSettings (juce::Component& panel, MidiControls& midi);
} // namespace velmora
