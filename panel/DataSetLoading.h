#pragma once

#include "engine/EngineConstants.h"

#include <juce_core/juce_core.h>

namespace velmora
{
class CMBComponent;

// The fifteen files of the last folder that was loaded (empty paths before the first load).
extern juce::File dataFiles[fileCount];

// Reads the fifteen files of the folder into the engine, analyses and resynthesises them,
// and resets the panel's controls; the resets' notifications, delivered later on the message
// thread, bring the new loops into play. An empty folder (a cancelled chooser) only restores
// the status line. Message thread only.
void loadDataSet (CMBComponent& panel, const juce::File& folder);

// The same for a folder named by its bytes, which need not be UTF-8 (a name from the command line
// or a drop): the files are opened by exactly those bytes, as `velmora render` opens them.
void loadDataSet (CMBComponent& panel, const std::string& folder);
} // namespace velmora
