#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// Says where Velmora's own folder browser stands whenever it moves to another folder (a path typed
// into its file box and Return, "up", a folder opened from the list): the folder's name and what
// its list holds, once the list is read ("cmb-tt, no folders", "examples, 2 folders"). A screen
// reader would otherwise hear nothing after Return, or only "list." for an empty list. It finds the
// browser when the focus first enters one; the one timer runs only while a list is being read.
class FolderBrowserSpeech : private juce::FocusChangeListener,
                            private juce::FileBrowserListener,
                            private juce::Timer
{
public:
    FolderBrowserSpeech();
    ~FolderBrowserSpeech() override;

    // What is said for a folder whose list holds these entries.
    static juce::String describe (const juce::File& folder, int folders, int files);

private:
    void globalFocusChanged (juce::Component* focused) override;
    void selectionChanged() override {}
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File& newRoot) override;
    void timerCallback() override;

    juce::Component::SafePointer<juce::FileBrowserComponent> browser;
    juce::File rootToSay;

    JUCE_DECLARE_NON_COPYABLE (FolderBrowserSpeech)
};
} // namespace velmora
