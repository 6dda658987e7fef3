#include "Recording.h"

#include "RecordingFile.h"
#include "engine/RecordingTap.h"

#include <atomic>
#include <vector>

namespace velmora::render
{
// Empties the tap into the file twenty times a second, and looks each time that the file still
// stands where it was made: a removed folder leaves the file writable but gone, and a recording
// that went on into it would be lost without a word. Runs until told to stop or the file fails.
class Recording::Writer : public juce::Thread
{
public:
    Writer (std::unique_ptr<RecordingFile> fileToWrite, juce::AsyncUpdater& whenFailed)
        : juce::Thread ("velmora recording"), file (std::move (fileToWrite)), whenFailed (whenFailed)
    {
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            if (! drain())
                return fail ({});

            if (auto gone = file->whyNotInPlace(); ! gone.empty())
                return fail (std::move (gone));

            wait (50);
        }
    }

    // With the tap closed and the thread stopped: what is left goes into the file, which is
    // completed under its name if wanted; a file that failed, or is no longer where it was made,
    // goes instead.
    std::string finish (bool keep)
    {
        if (! failed.load() && drain())
        {
            if (why = file->whyNotInPlace(); why.empty() && keep)
                return file->finish();
        }

        const auto problem = file->discard();

        if (! why.empty())
            return why;

        return problem.empty() ? "it could not be written" : problem;
    }

    std::atomic<bool> failed { false };

private:
    std::unique_ptr<RecordingFile> file;
    juce::AsyncUpdater& whenFailed;
    std::vector<float> piece = std::vector<float> (8192);
    std::string why; // written by the thread before `failed`, read once it is joined

    void fail (std::string reason)
    {
        why = std::move (reason);
        failed.store (true);
        whenFailed.triggerAsyncUpdate();
    }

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

    std::string why;
    auto file = RecordingFile::create (juce::File::getCurrentWorkingDirectory()
                                           .getChildFile (juce::String::fromUTF8 (path.c_str()))
                                           .getFullPathName()
                                           .toStdString(),
                                       why);

    if (file == nullptr)
        return why;

    target = file->path();
    writer = std::make_unique<Writer> (std::move (file), static_cast<juce::AsyncUpdater&> (*this));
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
