#pragma once

#include "ExportJob.h"
#include "WindowTitle.h"
#include "record/Recording.h"
#include "video/PictureTimeline.h"
#include "video/VideoFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// Taking the sound away from the window: exporting the loop that plays now (Ctrl+E) and recording
// what plays (Ctrl+R), also offered by a right-click on the spectrum view. Neither changes the
// controls or the status line; a running recording or export shows in the window's title, and so
// does a recording that could not start, could not be completed or stopped by itself (an export
// that cannot be written says so in an alert). An export is written on a thread of its own
// (ExportJob), so the window answers while it is written; one that runs when the window closes
// is stopped, and leaves no file.
// Message thread only.
class ExportAndRecord : private juce::MouseListener
{
public:
    // `view` offers the two actions on a right-click, as the commands of `commands` (so that the
    // menu shows their keys); `title` is the panel's window's.
    ExportAndRecord (juce::Component& panel, juce::Component& view, juce::ApplicationCommandManager& commands,
                     WindowTitle& title);
    ~ExportAndRecord() override;

    // Takes the loop that plays now, asks how many times over and at what rate, then where, and
    // starts writing it: an audio file, or for a name ending in .mp4 or .mkv a video of the view's
    // picture and the controls as they stood when it was asked for (its sound always at 48 kHz).
    // Cancelling either question writes nothing; while an export is written, another is refused.
    void exportPlayingLoop();

    // The loaded data set's folder name, which a video's caption tells. Set by the panel.
    std::function<std::string()> folderNameNow;

    // Starts a recording into the music folder's Velmora folder, or stops the running one.
    void startOrStopRecording();

    // The view's menu: export and record, with their keys beside them. Opened by a right click on
    // the view, or by a screen reader's "show menu".
    void showMenu (bool atMouse);

    bool isRecording() const noexcept { return recording.isRunning(); }

    // The sliders as they stand, which a recording's score starts from and a video's caption tells;
    // the panel sets it.
    std::function<session::ControlValues()> controlValues;

private:
    juce::Component& panel;
    juce::Component& view;
    juce::ApplicationCommandManager& commands;
    WindowTitle& title;
    record::Recording recording;
    ExportJob exportJob;
    juce::String exportName; // the file the running export writes

    void mouseDown (const juce::MouseEvent& event) override;
    void startRecording();
    void stopRecording();
    void recordingStoppedByItself (const std::string& why);
    void tellOfScore();
    void showActivities();
    void exportDone (const ExportJob::Result& result);
};
} // namespace velmora
