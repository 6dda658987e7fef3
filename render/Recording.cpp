#include "Recording.h"

#include "AudioFileOutput.h"
#include "AudioFileWriters.h"
#include "engine/RecordingTap.h"

#include <atomic>
#include <vector>

namespace velmora::render
{
// Empties the tap into the file, twenty times a second, until told to stop or the file fails.
class Recording::Writer : public juce::Thread
{
public:
    Writer (const juce::File& target, juce::AsyncUpdater& whenFailed)
        : juce::Thread ("velmora recording"), temporary (target), whenFailed (whenFailed),
          file (makeWavWriter (temporary.getFile(), nativeRate, 32))
    {
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            if (! drain())
            {
                failed.store (true);
                whenFailed.triggerAsyncUpdate();
                return;
            }

            wait (50);
        }
    }

    // With the tap closed and the thread stopped: what is left goes into the file, which is
    // completed and, if wanted, takes its name; otherwise the unfinished file goes.
    std::string finish (bool keep)
    {
        const bool written = ! failed.load() && drain();
        const auto reason = file->finish();

        if (! written || ! reason.empty())
            return whyNotWritten (temporary.getFile(), reason);

        if (keep && ! temporary.overwriteTargetFileWithTemporary())
            return "it could not be moved into place";

        return {};
    }

    std::atomic<bool> failed { false };

private:
    juce::TemporaryFile temporary;
    juce::AsyncUpdater& whenFailed;
    std::unique_ptr<SampleWriter> file;
    std::vector<float> piece = std::vector<float> (8192);

    bool drain()
    {
        for (size_t count; (count = recordingTap.take (piece.data(), piece.size())) > 0;)
            if (! file->write (piece.data(), count))
                return false;

        return true;
    }
};

Recording::Recording() = default;

Recording::~Recording()
{
    stop();
}

std::string Recording::start (const std::string& path)
{
    if (writer != nullptr)
        return "a recording is already running";

    if (auto problem = checkWritable (path); ! problem.empty())
        return problem;

    target = path;
    writer = std::make_unique<Writer> (
        juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str())),
        static_cast<juce::AsyncUpdater&> (*this));
    recordingTap.open();
    writer->startThread();
    return {};
}

std::string Recording::stop()
{
    if (writer == nullptr)
        return {};

    recordingTap.close();
    writer->stopThread (-1);
    auto problem = writer->finish (true);
    const auto lost = recordingTap.samplesDropped();
    writer.reset();
    cancelPendingUpdate();

    if (problem.empty() && lost > 0)
        problem = std::to_string (lost) + " samples were lost on the way to a slow disk";

    return problem;
}

void Recording::handleAsyncUpdate()
{
    if (writer == nullptr || ! writer->failed.load())
        return;

    recordingTap.close();
    writer->stopThread (-1);
    const auto why = writer->finish (false);
    writer.reset();

    if (whenStoppedByItself)
        whenStoppedByItself (why);
}
} // namespace velmora::render
