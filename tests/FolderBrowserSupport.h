#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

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
// until the click has been handled. Only Velmora's built-in browser can be answered, which
// VELMORA_FILE_BROWSER=builtin (set by tests/isolated.sh) chooses. Where the desktop's browser
// comes up instead (JUCE starts zenity or kdialog as a child process wherever one is installed),
// it is ended at once and named, so that the test fails saying why instead of waiting for it.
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

    // The program that came up instead of the built-in browser ("zenity", "kdialog"), or empty.
    const juce::String& desktopBrowser() const noexcept { return foreign; }

    // The click has been handled one way or the other: answered, or a desktop browser ended.
    bool isOver() const noexcept { return answered || foreign.isNotEmpty(); }

private:
    // Ends a child of this process that is a desktop file browser, with whatever it started (its
    // output pipe stays open while any of them lives), and returns its name.
    static juce::String endDesktopBrowser()
    {
        struct Process
        {
            long pid, parent;
            std::string name;
        };

        std::vector<Process> processes;

        for (const auto& entry :
             juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            if (! entry.getFile().getFileName().containsOnly ("0123456789"))
                continue;

            // pid (name) state ppid: the names looked for hold no spaces.
            std::ifstream stat (entry.getFile().getChildFile ("stat").getFullPathName().toStdString());
            Process p;
            std::string state;

            if (stat >> p.pid >> p.name >> state >> p.parent)
                processes.push_back (p);
        }

        for (const auto& browser : processes)
        {
            if (browser.parent != (long) getpid() ||
                (browser.name != "(zenity)" && browser.name != "(kdialog)"))
                continue;

            std::vector<long> ending { browser.pid };

            for (size_t i = 0; i < ending.size(); ++i)
                for (const auto& p : processes)
                    if (p.parent == ending[i])
                        ending.push_back (p.pid);

            for (const auto pid : ending)
                kill ((pid_t) pid, SIGTERM);

            return juce::String (browser.name).removeCharacters ("()");
        }

        return {};
    }

    void timerCallback() override
    {
        auto* dialog =
            dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());

        if (dialog == nullptr)
        {
            foreign = endDesktopBrowser();

            if (foreign.isNotEmpty())
                stopTimer();

            return;
        }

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
    juce::String foreign;
    bool answered = false;
};
} // namespace velmora::guitest
