#pragma once

#include "score/ScoreStart.h"
#include "session/Session.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <string>

namespace velmora::record
{
// Records exactly what the audio callback plays (engine/RecordingTap) into a 32-bit float WAV file
// at 5996 Hz, on a writer thread of its own; the callback never waits for it. The file is written
// under its name with a header that is kept valid as it grows (see RecordingFile), under a name
// that no other file has. If the file system refuses the file (a full disk) or the file leaves its
// place (its folder removed or moved), the recording stops by itself, the unfinished file is
// removed where it still stands, and `whenStoppedByItself` is told why, on the message thread;
// the sound plays on.
//
// Message thread only (JUCE's message loop must exist), apart from the writer thread it owns. One recording
// at a time: the tap is the callback's one.
class Recording : private juce::AsyncUpdater
{
public:
    Recording();
    ~Recording() override; // stops a running recording as stop() does

    // Starts recording into the file, or, if a file of that name exists, into the first free name
    // after it (path() says which), with the controls at these values. Empty when it runs, else why not.
    std::string start (const std::string& path, const session::ControlValues& controls = {});

    // Stops and writes what is still on its way. Empty when the file is complete under its name,
    // else why not (the unfinished file is then gone). A complete file gets its score beside it
    // (scorePath()), unless scoreProblem() says why not.
    std::string stop();

    bool isRunning() const noexcept { return writer != nullptr; }
    const std::string& path() const noexcept { return target; }

    // The score of the last recording that stopped: the sound file's name with ".score" for its
    // extension.
    const std::string& scorePath() const noexcept { return scoreTarget; }
    const std::string& scoreProblem() const noexcept { return scoreWhyNot; }

    std::function<void (const std::string& why)> whenStoppedByItself;

private:
    class Writer;
    std::unique_ptr<Writer> writer;
    std::string target, scoreTarget, scoreWhyNot;
    score::ScoreStart beginning;
    std::vector<session::Step> steps;

    void writeScore();

    void handleAsyncUpdate() override;
};
} // namespace velmora::record
