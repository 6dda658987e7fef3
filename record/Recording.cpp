#include "Recording.h"

#include "RecordingFile.h"
#include "engine/RecordingTap.h"
#include "score/RecordedScore.h"

#include <atomic>
#include <vector>

namespace velmora::record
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
    std::vector<BufferStamp> stamps; // what each buffer played from; read once the thread is joined

private:
    std::unique_ptr<RecordingFile> file;
    juce::AsyncUpdater& whenFailed;
    std::vector<float> piece = std::vector<float> (8192);
    std::vector<BufferStamp> stampPiece = std::vector<BufferStamp> (64);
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

        // Taken after the samples: every stamp whose buffer came is there by then.
        for (size_t count; (count = recordingTap.takeStamps (stampPiece.data(), stampPiece.size())) > 0;)
            stamps.insert (stamps.end(), stampPiece.begin(), stampPiece.begin() + (long) count);

        return true;
    }
};

Recording::Recording() = default;

Recording::~Recording()
{
    stop();
}

std::string Recording::start (const std::string& path, const session::ControlValues& controls)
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
    scoreTarget.clear();
    scoreWhyNot.clear();
    writer = std::make_unique<Writer> (std::move (file), static_cast<juce::AsyncUpdater&> (*this));
    // Every step from here on reaches a buffer that the tap, opened next, takes.
    beginning = score::startOfRecording (controls);
    steps.clear();
    session::listenToSteps ([this] (const session::Step& step) { steps.push_back (step); });
    recordingTap.open();
    writer->startThread();
    return {};
}

std::string Recording::stop()
{
    if (writer == nullptr)
        return {};

    recordingTap.close();
    session::listenToSteps ({});
    writer->stopThread (-1);
    auto problem = writer->finish (true);
    const auto lost = recordingTap.samplesDropped();

    if (problem.empty())
        writeScore();

    writer.reset();
    cancelPendingUpdate();

    if (problem.empty() && lost > 0)
        problem = std::to_string (lost) + " samples were lost on the way to a slow disk";

    return problem;
}

void Recording::writeScore()
{
    const auto dot = target.find_last_of ("./");
    scoreTarget =
        (dot != std::string::npos && target[dot] == '.' ? target.substr (0, dot) : target) + ".score";
    scoreWhyNot = writeNewTextFile (scoreTarget, score::recordedScore (beginning, steps, writer->stamps));
}

void Recording::handleAsyncUpdate()
{
    if (writer == nullptr || ! writer->failed.load())
        return;

    recordingTap.close();
    session::listenToSteps ({});
    writer->stopThread (-1);
    const auto why = writer->finish (false);
    writer.reset();

    if (whenStoppedByItself)
        whenStoppedByItself (why);
}
} // namespace velmora::record
