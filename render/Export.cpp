#include "Export.h"

#include "engine/EngineState.h"
#include "UserFolders.h"
#include "engine/OutputSample.h"

#include <algorithm>

namespace velmora::render
{
std::vector<float> playingLoop()
{
    std::vector<float> loop (loopLength);
    playFrames (playbackLoop, (double) masterGain.load(), 0, loop.data(), loopLength, 1);
    return loop;
}

AudioFileResult exportLoop (const std::string& path, const std::vector<float>& loop, int loopCount, int rate)
{
    std::vector<float> samples;
    samples.reserve (loop.size() * (size_t) std::max (loopCount, 0));

    for (int n = 0; n < loopCount; ++n)
        samples.insert (samples.end(), loop.begin(), loop.end());

    return writeAudioFile ({ path, fileFormatForPath (path), rate, true }, samples);
}

std::string suggestedRecordingPath (juce::Time now)
{
    const auto folderPath = velmoraMusicFolder();

    if (folderPath.empty())
        return {};

    const juce::File folder (juce::String::fromUTF8 (folderPath.c_str()));
    return folder.getChildFile ("velmora-" + now.formatted ("%Y-%m-%d-%H%M%S") + ".wav")
        .getFullPathName()
        .toStdString();
}
} // namespace velmora::render
