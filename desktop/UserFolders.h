#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Where the user's own files are, found without JUCE's File::getSpecialLocation: that reads
// ~/.config/user-dirs.dirs with a blocking read (a FIFO there stops the caller for ever), and
// with HOME empty it names folders at the root of the file system ("~/Music" becomes "/Music").
namespace velmora::desktop
{
// The home folder: HOME, or the account's home when HOME is not set. Empty when HOME is set but
// empty or not an absolute path: then there is no home to keep anything in.
std::string homeFolder();

// The desktop's music folder: XDG_MUSIC_DIR in ~/.config/user-dirs.dirs when that is a regular
// file and names a folder that exists, else ~/Music (as JUCE finds it). Empty without a home.
std::string musicFolder();

// The folder that recordings and exports go into: "Velmora" in the music folder. Empty without a
// home.
std::string velmoraMusicFolder();

// Makes the folder and any missing folders above it. Empty when it stands as a folder, else why
// not, naming the part in the way ("/home/ann/Music is not a folder").
std::string makeFolder (const std::string& path);

// Where a recording started at `now` goes unless the user says otherwise: the user's music folder,
// in a "Velmora" folder, named by the date and time, e.g. velmora-2026-12-16-131500.wav. Empty
// when there is no home folder (HOME empty): nothing is made at the root of the file system.
std::string suggestedRecordingPath (juce::Time now);
} // namespace velmora::desktop
