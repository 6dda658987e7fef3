#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmora::guitest
{
template <typename ComponentType>
ComponentType* findDescendant (juce::Component& root,
                               const std::function<bool (ComponentType&)>& matches = nullptr)
{
    for (auto* child : root.getChildren())
    {
        if (auto* c = dynamic_cast<ComponentType*> (child))
            if (matches == nullptr || matches (*c))
                return c;

        if (auto* found = findDescendant<ComponentType> (*child, matches))
            return found;
    }

    return nullptr;
}

// Answers the folder browser that the Load button opens, from inside the browser's own modal
// loop, as a person would: browse into a folder and press Open, or press Cancel. Keep it alive
// until the click has been handled. JUCE's own browser is the one answered: with zenity or
// kdialog installed, JUCE would start those instead and nothing here would find a dialog.
class FolderBrowserAnswer : private juce::Timer
{
public:
    // An empty folder means Cancel. onOpen runs while the browser is up, before the answer.
    FolderBrowserAnswer (juce::File folderToChoose, std::function<void()> onOpen)
        : folder (std::move (folderToChoose)), whileOpen (std::move (onOpen))
    {
        startTimer (20);
    }

    ~FolderBrowserAnswer() override { stopTimer(); }

    bool hasAnswered() const noexcept { return answered; }
    const juce::String& browserTitle() const noexcept { return title; }

private:
    void timerCallback() override
    {
        auto* dialog =
            dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());

        if (dialog == nullptr)
            return;

        stopTimer();
        title = dialog->getName();

        if (whileOpen != nullptr)
            whileOpen();

        if (folder != juce::File())
            if (auto* browser = findDescendant<juce::FileBrowserComponent> (*dialog))
            {
                browser->setRoot (folder);
                browser->setFileName ({}); // an empty name chooses the folder that is open
            }

        const juce::String buttonText = folder != juce::File() ? "Open" : "Cancel";

        auto* button = findDescendant<juce::TextButton> (*dialog, [&] (juce::TextButton& b)
                                                         { return b.getButtonText() == buttonText; });

        if (button == nullptr)
        {
            dialog->exitModalState (0); // a test that cannot answer fails instead of hanging
            return;
        }

        button->triggerClick();
        answered = true;
    }

    const juce::File folder;
    const std::function<void()> whileOpen;
    juce::String title;
    bool answered = false;
};
} // namespace velmora::guitest
