#pragma once

#include "AudioFileOutput.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// What the window's export writes: the loop that plays now, at the gain that plays now, a number of
// times over, through the same writers as a render. Message thread only.
namespace velmora::render
{
// One loop of what plays now, as the device gets it.
std::vector<float> playingLoop();

// The loop `loopCount` times over, in the format its name asks for, at the rate; resampled as a
// loop, so that the file loops seamlessly too. `progress` is told how far it is, and may stop it.
AudioFileResult exportLoop (const std::string& path, const std::vector<float>& loop, int loopCount, int rate,
                            const Progress& progress = {});

// Where a recording started at `now` goes unless the user says otherwise: the user's music folder,
// in a "Velmora" folder, named by the date and time, e.g. velmora-2026-12-16-131500.wav. Empty
// when there is no home folder (HOME empty): nothing is made at the root of the file system.
std::string suggestedRecordingPath (juce::Time now);
} // namespace velmora::render
