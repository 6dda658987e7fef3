/*
 * Speaks a folder's name and entry counts after a JUCE file browser changes its root. A
 * desktop-wide focus listener finds the browser and subscribes to it; a root change then starts a
 * short timer, which polls the browser's list until it has read that folder and posts a single
 * announcement. The browser is held by a SafePointer, so it may be deleted at any time between
 * these steps.
 */
#include "FolderBrowserSpeech.h"

namespace velmora
{
namespace
{
juce::DirectoryContentsDisplayComponent* listOf (juce::Component& parent)
{
    // Depth first: a child's whole subtree is searched before its next sibling. The display class
    // is not itself a Component, hence the dynamic_cast across.
    for (auto* child : parent.getChildren())
    {
        if (auto* list = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (child))
            return list;

        if (auto* found = listOf (*child))
            return found;
    }

    return nullptr;
}

juce::String count (int n, const char* one, const char* many)
{
    return juce::String (n) + " " + (n == 1 ? one : many);
}
} // namespace

FolderBrowserSpeech::FolderBrowserSpeech()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FolderBrowserSpeech::~FolderBrowserSpeech()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (browser != nullptr)
        browser->removeListener (this);
}

juce::String FolderBrowserSpeech::describe (const juce::File& folder, int folders, int files)
{
    auto name = folder.getFileName();

    if (name.isEmpty())
        name = folder.getFullPathName(); // the root

    juce::String said =
        name + ", " + (folders == 0 ? juce::String ("no folders") : count (folders, "folder", "folders"));

    if (files > 0)
        said << ", " << count (files, "file", "files");

    return said;
}

void FolderBrowserSpeech::globalFocusChanged (juce::Component* focused)
{
    if (focused == nullptr)
        return;

    auto* found = dynamic_cast<juce::FileBrowserComponent*> (focused);

    if (found == nullptr)
        found = focused->findParentComponentOfClass<juce::FileBrowserComponent>();

    // Focus moving about inside the browser already followed changes nothing. Focus leaving it
    // does not unsubscribe either.
    if (found == nullptr || found == browser.getComponent())
        return;

    if (browser != nullptr)
        browser->removeListener (this);

    browser = found;
    browser->addListener (this);
}

void FolderBrowserSpeech::browserRootChanged (const juce::File& newRoot)
{
    rootToSay = newRoot;
    // Started before the direct call, which stops it again if the list is ready; the other way
    // round, the folder would be said twice.
    startTimer (50);
    timerCallback();
}

void FolderBrowserSpeech::timerCallback()
{
    auto* list = browser != nullptr ? listOf (*browser) : nullptr;

    if (list == nullptr)
    {
        stopTimer();
        return;
    }

    auto& contents = list->directoryContentsList;

    // Until the list has turned to the new root, its counts belong to the old folder, so the timer
    // goes on.
    if (contents.isStillLoading() || contents.getDirectory() != rootToSay)
        return;

    stopTimer();
    int folders = 0, files = 0;

    for (int i = 0; i < contents.getNumFiles(); ++i)
        ++(contents.getFile (i).isDirectory() ? folders : files);

    juce::AccessibilityHandler::postAnnouncement (describe (rootToSay, folders, files),
                                                  juce::AccessibilityHandler::AnnouncementPriority::high);
}
} // namespace velmora
