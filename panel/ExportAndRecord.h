#pragma once

#include "render/Recording.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// Taking the sound away from the window: exporting the loop that plays now (Ctrl+E) and recording
// what plays (Ctrl+R), also offered by a right-click on the spectrum view. Neither changes the
// controls or the status line; a running recording shows in the window's title.
// Message thread only.
class ExportAndRecord : private juce::MouseListener
{
public:
    // `view` offers the two actions on a right-click, as the commands of `commands` (so that the
    // menu shows their keys); the title shown is that of the panel's window.
    ExportAndRecord (juce::Component& panel, juce::Component& view,
                     juce::ApplicationCommandManager& commands);
    ~ExportAndRecord() override;

    // Takes the loop that plays now, asks how many times over and at what rate, then where, and
    // writes it. Cancelling either question writes nothing.
    void exportPlayingLoop();

    // Starts a recording into the music folder's Velmora folder, or stops the running one.
    void startOrStopRecording();

    // The view's menu: export and record, with their keys beside them. Opened by a right click on
    // the view, or by a screen reader's "show menu".
    void showMenu (bool atMouse);

    bool isRecording() const noexcept { return recording.isRunning(); }

    // What the window's title says of recording after "Velmora - ": where the running recording
    // goes, or why the last one stopped by itself; empty otherwise.
    const juce::String& recordingStatus() const noexcept { return status; }
    const std::string& recordingPath() const noexcept { return recording.path(); }

    // What the export writes once its questions are answered: `loop` (taken when it was asked
    // for) `loopCount` times over at `rate`, into `file`. Returns why not, or empty.
    static std::string writeExport (const juce::File& file, const std::vector<float>& loop, int loopCount,
                                    int rate);

private:
    juce::Component& panel;
    juce::Component& view;
    juce::ApplicationCommandManager& commands;
    render::Recording recording;
    juce::String status;

    void mouseDown (const juce::MouseEvent& event) override;
    void showRecordingInTitle();
    void showStatusInTitle();
    void recordingStoppedByItself (const std::string& why);
};
} // namespace velmora
