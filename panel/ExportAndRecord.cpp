#include "ExportAndRecord.h"

#include "FileBrowserChoice.h"
#include "PanelCommands.h"
#include "render/Export.h"

#include <cstdio>

namespace velmora
{
namespace
{
const juce::String windowTitle = "Velmora";

juce::File exportFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Velmora");
}

// What became of a recording or an export: on standard error, and spoken by a screen reader.
void tellOnStandardError (const juce::String& text)
{
    std::fprintf (stderr, "Velmora: %s\n", text.toRawUTF8());
    std::fflush (stderr);
    juce::AccessibilityHandler::postAnnouncement (text,
                                                  juce::AccessibilityHandler::AnnouncementPriority::high);
}
} // namespace

ExportAndRecord::ExportAndRecord (juce::Component& panelToServe, juce::Component& viewToWatch,
                                  juce::ApplicationCommandManager& commandsToOffer)
    : panel (panelToServe), view (viewToWatch), commands (commandsToOffer)
{
    view.addMouseListener (this, false);
    recording.whenStoppedByItself = [this] (const std::string& why) { recordingStoppedByItself (why); };
}

ExportAndRecord::~ExportAndRecord()
{
    view.removeMouseListener (this);
    recording.whenStoppedByItself = nullptr;

    if (recording.isRunning())
    {
        const auto problem = recording.stop();
        tellOnStandardError (problem.empty()
                                 ? "recording saved as " + juce::String (recording.path())
                                 : "the recording could not be completed: " + juce::String (problem));
    }
}

void ExportAndRecord::exportPlayingLoop()
{
    // What plays at this moment is exported, whatever moves while the questions are open.
    const auto loop = render::playingLoop();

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
    const int rates[] = { render::nativeRate, 44100, 48000 };
    const int rate =
        rates[juce::jlimit (0, 2, question.getComboBoxComponent ("rate")->getSelectedItemIndex())];

    exportFolder().createDirectory();
    juce::FileChooser chooser ("Export the playing loop as...",
                               exportFolder().getChildFile ("velmora-loop.wav"), "*.wav;*.flac",
                               useDesktopFileBrowser());

    if (! chooser.browseForFileToSave (true))
        return;

    auto file = chooser.getResult();

    if (! file.hasFileExtension ("wav;flac"))
        file = file.withFileExtension ("wav");

    if (const auto problem = writeExport (file, loop, loopCount, rate); ! problem.empty())
    {
        tellOnStandardError ("the export could not be written: " + juce::String (problem));
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, "Export",
                                           "The export could not be written: " + juce::String (problem), "OK",
                                           &panel);
    }
}

std::string ExportAndRecord::writeExport (const juce::File& file, const std::vector<float>& loop,
                                          int loopCount, int rate)
{
    const auto result = render::exportLoop (file.getFullPathName().toStdString(), loop, loopCount, rate);

    if (! result.notice.empty())
        tellOnStandardError (result.notice);

    return result.error;
}

void ExportAndRecord::startOrStopRecording()
{
    if (recording.isRunning())
    {
        const auto problem = recording.stop();
        tellOnStandardError (problem.empty()
                                 ? "recording saved as " + juce::String (recording.path())
                                 : "the recording could not be completed: " + juce::String (problem));
    }
    else
    {
        const auto path = render::suggestedRecordingPath (juce::Time::getCurrentTime());
        juce::File (path).getParentDirectory().createDirectory();

        if (const auto problem = recording.start (path); ! problem.empty())
            tellOnStandardError ("cannot record to " + juce::String (path) + ": " + juce::String (problem));
    }

    showRecordingInTitle();
}

void ExportAndRecord::recordingStoppedByItself (const std::string& why)
{
    tellOnStandardError ("the recording stopped: cannot write " + juce::String (recording.path()) + ": " +
                         juce::String (why) + "; the sound plays on");
    status = "recording stopped: " + juce::String (why);
    showStatusInTitle();
}

void ExportAndRecord::showRecordingInTitle()
{
    status = recording.isRunning() ? "recording to " + juce::File (recording.path()).getFileName()
                                   : juce::String();
    showStatusInTitle();
}

void ExportAndRecord::showStatusInTitle()
{
    if (auto* window = panel.getTopLevelComponent(); window != nullptr && window != &panel)
    {
        window->setName (status.isEmpty() ? windowTitle : windowTitle + " - " + status);

        if (auto* handler = window->getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);
    }

    if (status.isNotEmpty())
        juce::AccessibilityHandler::postAnnouncement (status,
                                                      juce::AccessibilityHandler::AnnouncementPriority::high);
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
    auto options = juce::PopupMenu::Options().withTargetComponent (&view);
    menu.showMenuAsync (atMouse ? options.withMousePosition() : options);
}
} // namespace velmora
