/*
 * Gives the panel its keyboard commands and keeps the keyboard focus where Tab can go on from it.
 * The command manager asks this target for its commands and default keys, then calls perform,
 * which passes the work to the panel, its MIDI controls or its export and recording. Tab order is
 * handled here, starting from the control that the focus mark reports. The file-number slider is
 * watched too, because each text editor it opens must be given the key mappings and its focus
 * taken back afterwards.
 */
#include "PanelCommands.h"

#include "CMBComponent.h"
#include "FocusMark.h"
#include "MidiControls.h"

#include <algorithm>

namespace velmora
{
PanelCommands::PanelCommands (CMBComponent& panelToCommand, std::vector<juce::Component*> controlsInTabOrder,
                              FocusMark& mark)
    : panel (panelToCommand), tabOrder (std::move (controlsInTabOrder)), focusMark (mark)
{
    // Registering calls getAllCommands and getCommandInfo at once, and the latter asks the panel
    // about recording and MIDI learning, so the panel must be able to answer both before this
    // object is made.
    commandManager.registerAllCommandsForTarget (this);
    // Whatever has the focus, the panel's commands are looked up here first.
    commandManager.setFirstCommandTarget (this);

    panel.fileNumberSlider->addComponentListener (this);
    // The box that exists already will cause no childrenChanged call, so it is picked up here.
    listenToTextBoxes();
}

PanelCommands::~PanelCommands()
{
    // The slider must still exist at this point, so the panel has to destroy this object before
    // its slider.
    panel.fileNumberSlider->removeComponentListener (this);
    commandManager.setFirstCommandTarget (nullptr);
}

juce::ApplicationCommandTarget* PanelCommands::getNextCommandTarget()
{
    return nullptr; // then the application
}

void PanelCommands::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // JUCE looks in this list to find whether a command belongs to this target. A new command
    // needs an entry here, a case in getCommandInfo and a case in perform.
    commands.addArray ({ playOrStopCommand, loadCommand, nextControlCommand, previousControlCommand,
                         exportCommand, recordCommand, audioSettingsCommand, learnMidiCommand,
                         learnMidiForLowerThumbCommand, cancelMidiLearningCommand, midiMenuCommand,
                         summaryCommand });
}

void PanelCommands::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    switch (commandID)
    {
    case playOrStopCommand:
        result.setInfo ("Play or stop", "Plays when stopped, stops when playing", "Playback", 0);
        result.addDefaultKeypress (juce::KeyPress::spaceKey, juce::ModifierKeys::noModifiers);
        break;
    case loadCommand:
        result.setInfo ("Load...", "Loads the data set of a folder chosen in a folder browser", "Data", 0);
        result.addDefaultKeypress ('o', juce::ModifierKeys::commandModifier);
        break;
    case nextControlCommand:
        result.setInfo ("Next control", "Moves the keyboard focus to the next control", "Focus", 0);
        result.addDefaultKeypress (juce::KeyPress::tabKey, juce::ModifierKeys::noModifiers);
        break;
    case previousControlCommand:
        result.setInfo ("Previous control", "Moves the keyboard focus to the previous control", "Focus", 0);
        result.addDefaultKeypress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
        break;
    case exportCommand:
        result.setInfo ("Export the playing loop...", "Writes the loop that plays now to an audio file",
                        "Sound", 0);
        result.addDefaultKeypress ('e', juce::ModifierKeys::commandModifier);
        break;
    case recordCommand:
        result.setInfo ("Record what plays", "Starts or stops recording exactly what the sound card is sent",
                        "Sound", 0);
        // The tick is only as fresh as the last query, which is why perform reports a status
        // change after recording starts or stops.
        result.setTicked (panel.isRecording());
        result.addDefaultKeypress ('r', juce::ModifierKeys::commandModifier);
        break;
    case audioSettingsCommand:
        result.setInfo ("Audio settings...", "Chooses the device that Play sends the sound to", "Sound", 0);
        result.addDefaultKeypress (',', juce::ModifierKeys::commandModifier);
        break;
    case learnMidiCommand:
        result.setInfo ("Learn MIDI control",
                        "The next MIDI controller move or note moves the focused control", "MIDI", 0);
        result.addDefaultKeypress ('l', juce::ModifierKeys::commandModifier);
        break;
    case learnMidiForLowerThumbCommand:
        result.setInfo ("Learn MIDI control for the band's lower thumb",
                        "As Learn MIDI control, for the lower thumb of the band", "MIDI", 0);
        result.addDefaultKeypress ('l',
                                   juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
        break;
    case cancelMidiLearningCommand:
        // Only while learning: Escape is every dialog's otherwise.
        result.setInfo ("Cancel MIDI learning", "Stops waiting for a MIDI control", "MIDI",
                        panel.getMidiControls().isLearning() ? 0 : juce::ApplicationCommandInfo::isDisabled);
        // The key mappings ask for this info again at each key press and pass over a disabled
        // command, so Escape then reaches whatever else wants it.
        result.addDefaultKeypress (juce::KeyPress::escapeKey, juce::ModifierKeys::noModifiers);
        break;
    case midiMenuCommand:
        result.setInfo ("MIDI menu", "Learn or forget the focused control's MIDI control", "MIDI", 0);
        result.addDefaultKeypress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier);
        break;
    case summaryCommand:
        result.setInfo ("Say the state",
                        "Speaks and shows the data set, the controls' values, the peaks that sound and "
                        "whether it plays",
                        "Data", 0);
        result.addDefaultKeypress ('i', juce::ModifierKeys::commandModifier);
        break;
    default:
        break;
    }
}

bool PanelCommands::perform (const InvocationInfo& info)
{
    // True means handled, even when a MIDI command found no control to work on; an id that is not
    // ours returns false.
    switch (info.commandID)
    {
    case playOrStopCommand:
        panel.playOrStop();
        return true;
    case loadCommand:
        // Takes the same path as a click on the button, so the key and the mouse cannot come to
        // differ.
        panel.buttonClicked (panel.loadButton.get());
        return true;
    case nextControlCommand:
        moveFocus (1);
        return true;
    case previousControlCommand:
        moveFocus (-1);
        return true;
    case exportCommand:
        panel.getExportAndRecord().exportPlayingLoop();
        return true;
    case recordCommand:
        panel.getExportAndRecord().startOrStopRecording();
        commandManager.commandStatusChanged();
        return true;
    case audioSettingsCommand:
        panel.showAudioSettings();
        return true;
    case learnMidiCommand:
    case learnMidiForLowerThumbCommand:
    case midiMenuCommand:
        // The flag is true only for the lower-thumb command. With the focus on the band slider,
        // Ctrl+L and the menu therefore mean the upper thumb. If the focus is on no MIDI control,
        // nothing is learned or shown.
        if (const auto control = panel.getMidiControls().controlOf (
                focusMark.findFocusedControl(), info.commandID == learnMidiForLowerThumbCommand))
        {
            if (info.commandID == midiMenuCommand)
                panel.getMidiControls().showMenu (*control);
            else
                panel.getMidiControls().learn (*control);
        }
        // Learning may have just begun, which enables the cancel command; whatever displays the
        // commands has to ask again.
        commandManager.commandStatusChanged();
        return true;
    case cancelMidiLearningCommand:
        panel.getMidiControls().cancelLearning();
        commandManager.commandStatusChanged();
        return true;
    case summaryCommand:
        panel.saySummary();
        return true;
    default:
        return false;
    }
}

// From the focused control to the next or previous one, round the ends; from outside the panel
// to the first or the last.
void PanelCommands::moveFocus (int direction)
{
    // tabOrder must hold at least one control, since next is used to index it.
    const auto count = (int) tabOrder.size();
    auto* current = focusMark.findFocusedControl();
    const auto found = std::find (tabOrder.begin(), tabOrder.end(), current);
    int next = direction > 0 ? 0 : count - 1;

    // Adding count keeps the sum from going negative, as % would keep the minus sign. With 5
    // controls, forward from index 4 gives (4 + 1 + 5) % 5 = 0, and back from index 0 gives (0 - 1
    // + 5) % 5 = 4.
    if (found != tabOrder.end())
        next = ((int) (found - tabOrder.begin()) + direction + count) % count;

    // A number typed into the file-number box counts before the focus leaves it.
    if (auto* slider = dynamic_cast<juce::Slider*> (current))
        if (slider->getTextBoxPosition() != juce::Slider::NoTextBox)
            slider->hideTextBox (false);

    // Comes after the box is closed, with false so that the typed number is kept. Closing it also
    // queues the check in editorHidden, which by then finds the focus on this next control and
    // leaves it there.
    tabOrder[(size_t) next]->grabKeyboardFocus();
    focusMark.showFromNowOn();
}

// The slider makes its text box anew whenever its look changes, so its children are watched.
void PanelCommands::listenToTextBoxes()
{
    // Runs again for boxes already listened to, which does no harm: JUCE's listener lists ignore a
    // listener they already hold.
    for (auto* child : panel.fileNumberSlider->getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            box->addListener (this);
}

void PanelCommands::componentChildrenChanged (juce::Component&)
{
    // Only the file-number slider is watched, so the component passed in need not be looked at.
    listenToTextBoxes();
}

void PanelCommands::editorShown (juce::Label*, juce::TextEditor& editor)
{
    // A label makes a new editor for each edit, so the mappings are added each time and go with
    // the editor. JUCE asks a component's key listeners before the component itself, so Space
    // plays or stops instead of being typed.
    editor.addKeyListener (commandManager.getKeyMappings());
}

void PanelCommands::editorHidden (juce::Label* box, juce::TextEditor&)
{
    // The editor goes after this returns, and the focus with it, to the window; unless it has
    // moved on by then (to another control, a dialog), it comes back to the slider.
    juce::Component::SafePointer<juce::Component> slider (box->getParentComponent());
    // The callback runs from a later message, when the slider, the panel or this object may be
    // gone. It therefore captures two SafePointers and not this.
    juce::Component::SafePointer<juce::Component> panelToCheck (&panel);

    juce::MessageManager::callAsync (
        [slider, panelToCheck]
        {
            // Grabbing the focus for a hidden slider, or one behind a modal dialog, would be wrong
            // or useless, so it is left alone.
            if (slider == nullptr || panelToCheck == nullptr || ! slider->isShowing() ||
                slider->isCurrentlyBlockedByAnotherModalComponent())
                return;

            auto* focused = juce::Component::getCurrentlyFocusedComponent();

            // No focus at all, or focus on the bare window, means that closing the editor lost it.
            // Any other component got it on purpose and keeps it.
            if (focused == nullptr || focused == panelToCheck->getTopLevelComponent())
                slider->grabKeyboardFocus();
        });
}
} // namespace velmora
