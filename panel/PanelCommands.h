#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velmora
{
class CMBComponent;
class FocusMark;

// The panel's commands. An id names a command for good (a saved key mapping refers to it), so a
// new command takes a new id after the last.
enum PanelCommandId : juce::CommandID
{
    playOrStopCommand = 0x76010001,
    loadCommand,
    nextControlCommand,
    previousControlCommand,
    exportCommand,
    recordCommand,
    audioSettingsCommand,
    learnMidiCommand,
    learnMidiForLowerThumbCommand,
    cancelMidiLearningCommand,
    midiMenuCommand,
    summaryCommand,
};

// The panel's commands with their default keys (Space, Ctrl+O, Tab, Shift+Tab, Ctrl+E, Ctrl+R, Ctrl+,; for
// MIDI, Ctrl+L and Ctrl+Shift+L, Escape while learning, Shift+F10 for a control's menu; Ctrl+I for
// the window's state in words), and
// the command manager that turns key presses into them. The window listens to the manager's key mappings;
// commands this target does not know go on to the application (Ctrl+Q, Quit).
//
// A text box that is being edited would take Space as a character and the box's editor sees every
// key first, so the key mappings listen to the file-number box's editor too: the shortcuts work
// while a number is typed, and everything else still goes into the box. When Return or Escape
// closes the box, the focus stays with its slider, so that Tab goes on from there.
class PanelCommands : public juce::ApplicationCommandTarget,
                      private juce::ComponentListener,
                      private juce::Label::Listener
{
public:
    // The controls in the order that Tab visits them.
    PanelCommands (CMBComponent& panel, std::vector<juce::Component*> controlsInTabOrder,
                   FocusMark& focusMark);
    ~PanelCommands() override;

    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

private:
    void moveFocus (int direction);
    void listenToTextBoxes();
    void componentChildrenChanged (juce::Component& component) override;
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* box, juce::TextEditor&) override;

    CMBComponent& panel;
    const std::vector<juce::Component*> tabOrder;
    FocusMark& focusMark;
    juce::ApplicationCommandManager commandManager;

    JUCE_DECLARE_NON_COPYABLE (PanelCommands)
};
} // namespace velmora
