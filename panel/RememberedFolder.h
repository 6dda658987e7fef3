#pragma once

#include <juce_core/juce_core.h>

// The folder of the last load, remembered across runs in the user's settings file,
// ~/.config/velmora/Velmora.settings. A missing, unreadable or damaged file, one that is not a
// regular file (a FIFO would block), or no home folder (HOME empty) only means that no folder is
// remembered, and one that cannot be written only that this one is not. Message thread only.
namespace velmora
{
// The remembered folder, or File() when none is remembered or it is no longer a folder.
juce::File rememberedDataFolder();

void rememberDataFolder (const juce::File& folder);
} // namespace velmora
