/*
 * Renders one pass of the playing loop into memory, writes a given loop repeated through the
 * shared audio file writer, and builds a time-stamped default path for recordings.
 */
#include "Export.h"

#include "engine/EngineState.h"
#include "UserFolders.h"
#include "engine/OutputSample.h"

namespace velmora::render
{
std::vector<float> playingLoop()
{
    std::vector<float> loop (loopLength);
    // The gain is read once, so a change during the call cannot split the loop between two gains.
    playFrames (playbackLoop, (double) masterGain.load(), 0, loop.data(), loopLength, 1);
    return loop;
}

AudioFileResult exportLoop (const std::string& path, const std::vector<float>& loop, int loopCount, int rate,
                            const Progress& progress)
{
    AudioFileRequest request { path, fileFormatForPath (path), rate, true };
    request.progress = progress;
    return writeAudioFile (request, SoundInMemory (loop, loopCount));
}

std::string suggestedRecordingPath (juce::Time now)
{
    const auto folderPath = velmoraMusicFolder();

    if (folderPath.empty())
        return {};

    const juce::File folder (juce::String::fromUTF8 (folderPath.c_str()));
    // The name is exact to the second: two calls within one second give the same path.
    return folder.getChildFile ("velmora-" + now.formatted ("%Y-%m-%d-%H%M%S") + ".wav")
        .getFullPathName()
        .toStdString();
}
} // namespace velmora::render
