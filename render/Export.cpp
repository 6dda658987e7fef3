#include "Export.h"

#include "Renderer.h"

namespace velmora::render
{
AudioFileResult exportPlayingLoop (const std::string& path, int loopCount, int rate)
{
    AudioFileRequest request { path, fileFormatForPath (path), rate, true };
    return writeAudioFile (request, renderPlayingLoop (loopCount));
}

std::string suggestedRecordingPath (juce::Time now)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Velmora");
    return folder.getChildFile ("velmora-" + now.formatted ("%Y-%m-%d-%H%M%S") + ".wav")
        .getFullPathName()
        .toStdString();
}
} // namespace velmora::render
