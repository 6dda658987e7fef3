#include "ExportAndRecord.h"

#include "FileBrowserChoice.h"
#include "PanelCommands.h"
#include "engine/EngineState.h"
#include "desktop/UserFolders.h"
#include "output/Output.h"
#include "render/Renderer.h"

#include <cstdio>

namespace velmora
{
namespace
{
void printOnStandardError (const juce::String& text)
{
    std::fprintf (stderr, "Velmora: %s\n", text.toRawUTF8());
    std::fflush (stderr);
}

// What became of a recording or an export: on standard error, and spoken by a screen reader.
void tellOnStandardError (const juce::String& text)
{
    printOnStandardError (text);
    juce::AccessibilityHandler::postAnnouncement (text,
                                                  juce::AccessibilityHandler::AnnouncementPriority::high);
}

juce::String fromUTF8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str(), (int) text.size());
}
} // namespace

ExportAndRecord::ExportAndRecord (juce::Component& panelToServe, juce::Component& viewToWatch,
                                  juce::ApplicationCommandManager& commandsToOffer,
                                  WindowTitle& titleToShowIn)
    : panel (panelToServe), view (viewToWatch), commands (commandsToOffer), title (titleToShowIn)
{
    view.addMouseListener (this, false);
    recording.whenStoppedByItself = [this] (const std::string& why) { recordingStoppedByItself (why); };
}

ExportAndRecord::~ExportAndRecord()
{
    view.removeMouseListener (this);
    recording.whenStoppedByItself = nullptr;

    if (exportJob.isRunning())
        printOnStandardError ("the export to " + exportName +
                              " was stopped as the window closed; no file is left");

    if (recording.isRunning())
    {
        const auto problem = recording.stop();
        tellOnStandardError (problem.empty()
                                 ? "recording saved as " + juce::String (recording.path())
                                 : "the recording could not be completed: " + juce::String (problem));

        if (problem.empty())
            tellOfScore();
    }
}

void ExportAndRecord::exportPlayingLoop()
{
    if (exportJob.isRunning())
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, "Export",
                                           "The export to " + juce::File (exportName).getFileName() +
                                               " is still being written; export again once it is done.",
                                           "OK", &panel);
        return;
    }

    // What plays and shows at this moment is exported, whatever moves while the questions are open.
    const auto loop = render::playingLoop();
    const std::vector<double> spectrum (displaySpectrum, displaySpectrum + binCount);
    const auto controls = controlValues != nullptr ? controlValues() : session::ControlValues {};
    const auto folderName = folderNameNow != nullptr ? folderNameNow() : std::string();

    juce::AlertWindow question ("Export the playing loop",
                                "The loop that plays now, at the gain that plays now, repeated seamlessly.",
                                juce::MessageBoxIconType::NoIcon, &panel);
    question.addTextEditor ("loops", "1", "Times over (1 to 200):");
    question.addComboBox ("rate", { "5996 Hz, as played", "44100 Hz", "48000 Hz" }, "Sample rate:");
    question.addButton ("Export...", 1, juce::KeyPress (juce::KeyPress::returnKey));
    question.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The alert draws the two labels itself; a screen reader has them as the fields' names.
    question.getTextEditor ("loops")->setTitle ("Times over (1 to 200)");
    question.getComboBoxComponent ("rate")->setTitle ("Sample rate");

    // Typing goes straight into the number, replacing it.
    juce::Component::SafePointer<juce::TextEditor> loops (question.getTextEditor ("loops"));
    loops->setSelectAllWhenFocused (true);
    juce::MessageManager::callAsync (
        [loops]
        {
            if (loops != nullptr && loops->isShowing())
                loops->grabKeyboardFocus();
        });

    if (question.runModalLoop() != 1)
        return;

    const int loopCount = juce::jlimit (1, 200, question.getTextEditorContents ("loops").getIntValue());
    const int rates[] = { output::nativeRate, 44100, 48000 };
    const int rate =
        rates[juce::jlimit (0, 2, question.getComboBoxComponent ("rate")->getSelectedItemIndex())];

    // The chooser opens in the music folder's Velmora folder where there is one to be made; without a
    // home it opens where JUCE opens it, and nothing is made at the root.
    const auto folder = desktop::velmoraMusicFolder();
    const auto suggested = ! folder.empty() && desktop::makeFolder (folder).empty()
                               ? juce::File (fromUTF8 (folder)).getChildFile ("velmora-loop.wav")
                               : juce::File();
    const bool desktopBrowser = useDesktopFileBrowser();
    juce::FileChooser chooser ("Export the playing loop as...", suggested, "*.wav;*.flac;*.mp4;*.mkv",
                               desktopBrowser);
    bool chosen = false;
    {
        const DesktopBrowserWait wait (desktopBrowser);
        chosen = chooser.browseForFileToSave (true);
    }

    if (! chosen)
        return;

    auto file = chooser.getResult();

    if (! file.hasFileExtension ("wav;flac;mp4;mkv"))
        file = file.withFileExtension ("wav");

    // The name's extension is one of the four by now.
    const auto path = file.getFullPathName().toStdString();
    auto request = output::requestFor (path).value_or (output::Request { path });
    request.rate = rate;
    request.folderName = folderName;
    exportName = file.getFullPathName();
    showActivities();

    exportJob.start (
        [=] (const output::Progress& keepGoing) mutable
        {
            request.progress = keepGoing;
            return output::exportLoop (request, loop, loopCount, spectrum, controls);
        },
        [this] (const ExportJob::Result& result) { exportDone (result); });
}

void ExportAndRecord::exportDone (const ExportJob::Result& result)
{
    const auto name = juce::File (exportName).getFileName();
    exportName.clear();
    showActivities();

    if (! result.notice.empty())
        tellOnStandardError (fromUTF8 (result.notice));

    if (result.error.empty())
    {
        juce::AccessibilityHandler::postAnnouncement ("the export to " + name + " is written",
                                                      juce::AccessibilityHandler::AnnouncementPriority::high);
        return;
    }

    tellOnStandardError ("the export could not be written: " + fromUTF8 (result.error));
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Export",
                                            "The export could not be written: " + fromUTF8 (result.error),
                                            "OK", &panel);
}

void ExportAndRecord::showActivities()
{
    juce::StringArray running;

    if (recording.isRunning())
        running.add ("recording to " + juce::File (fromUTF8 (recording.path())).getFileName());

    if (exportName.isNotEmpty())
        running.add ("exporting to " + juce::File (exportName).getFileName());

    title.showActivity (running.joinIntoString (", "));
}

void ExportAndRecord::startOrStopRecording()
{
    if (recording.isRunning())
        stopRecording();
    else
        startRecording();
}

void ExportAndRecord::startRecording()
{
    const auto path = desktop::suggestedRecordingPath (juce::Time::getCurrentTime());
    std::string problem;

    if (path.empty())
        problem = "there is no home folder to keep it in (HOME is empty)";
    else
        problem =
            desktop::makeFolder (fromUTF8 (path).upToLastOccurrenceOf ("/", false, false).toStdString());

    if (problem.empty())
        problem = recording.start (path, controlValues ? controlValues() : session::ControlValues {});

    if (! problem.empty())
    {
        // The title says it, and the screen reader speaks it from there.
        printOnStandardError ((path.empty() ? "cannot record" : "cannot record to " + fromUTF8 (path)) +
                              ": " + fromUTF8 (problem));
        title.showProblem ("cannot record: " + fromUTF8 (problem));
        return;
    }

    title.showProblem ({});
    showActivities();
}

void ExportAndRecord::stopRecording()
{
    const auto problem = recording.stop();
    showActivities();

    if (problem.empty())
    {
        tellOnStandardError ("recording saved as " + fromUTF8 (recording.path()));
        tellOfScore();
        return;
    }

    printOnStandardError ("the recording could not be completed: " + fromUTF8 (problem));
    title.showProblem ("the recording could not be completed: " + fromUTF8 (problem));
}

void ExportAndRecord::tellOfScore()
{
    // The sound stands whatever became of its score.
    if (recording.scoreProblem().empty())
    {
        printOnStandardError ("its score saved as " + fromUTF8 (recording.scorePath()));
        return;
    }

    const auto why = "the recording's score could not be written: " + fromUTF8 (recording.scoreProblem());
    printOnStandardError (why + " (" + fromUTF8 (recording.scorePath()) + ")");
    title.showProblem (why);
}

void ExportAndRecord::recordingStoppedByItself (const std::string& why)
{
    printOnStandardError ("the recording stopped: cannot write " + fromUTF8 (recording.path()) + ": " +
                          fromUTF8 (why) + "; the sound plays on");
    showActivities();
    title.showProblem ("recording stopped: " + fromUTF8 (why));
}

void ExportAndRecord::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        showMenu (true);
}

void ExportAndRecord::showMenu (bool atMouse)
{
    // The panel's own commands, with their keys beside them.
    juce::PopupMenu menu;
    menu.addCommandItem (&commands, exportCommand);
    menu.addCommandItem (&commands, recordCommand);
    menu.addSeparator();
    menu.addCommandItem (&commands, audioSettingsCommand);
    auto options = juce::PopupMenu::Options().withTargetComponent (&view);
    menu.showMenuAsync (atMouse ? options.withMousePosition() : options);
}
} // namespace velmora
