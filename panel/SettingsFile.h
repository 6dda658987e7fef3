#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace velmora
{
// The user's settings file, ~/.config/velmora/Velmora.settings, opened afresh for each question or
// change. Null when there is no home (HOME empty), or when something other than a regular file
// stands under its name (a FIFO would block the read, and the save would replace it). Message
// thread only.
std::unique_ptr<juce::PropertiesFile> openSettings();
} // namespace velmora
