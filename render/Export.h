#pragma once

#include "AudioFileOutput.h"

#include <juce_core/juce_core.h>

#include <string>

// What the window's export writes: the loop that plays now, at the gain that plays now, a number of
// times over, through the same writers as a render. Message thread only.
namespace velmora::render
{
AudioFileResult exportPlayingLoop (const std::string& path, int loopCount, int rate);

// Where a recording started at `now` goes unless the user says otherwise: the user's music folder,
// in a "Velmora" folder, named by the date and time, e.g. velmora-2026-12-16-131500.wav.
std::string suggestedRecordingPath (juce::Time now);
} // namespace velmora::render
