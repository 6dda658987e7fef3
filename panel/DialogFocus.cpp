#include "DialogFocus.h"

namespace velmora
{
namespace
{
// The button that Return presses in a dialog (the folder browser's Open), if it has one.
juce::Button* returnKeyButton (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child);
            button != nullptr && button->isShowing() && button->isEnabled() &&
            button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)))
            return button;

        if (auto* found = returnKeyButton (*child))
            return found;
    }

    return nullptr;
}
} // namespace

DialogFocus::DialogFocus()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

DialogFocus::~DialogFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void DialogFocus::globalFocusChanged (juce::Component* focused)
{
    // Only a modal dialog window holding the focus itself: the main window keeps its own first
    // Tab, and a popup menu (modal too, but no TopLevelWindow) its own keys.
    if (dynamic_cast<juce::TopLevelWindow*> (focused) == nullptr ||
        focused->getParentComponent() != nullptr || ! focused->isCurrentlyModal (false))
        return;

    // The button Return presses keeps Return doing what it did; without one, the first control.
    juce::Component* first = returnKeyButton (*focused);

    if (first == nullptr)
        if (auto traverser = focused->createKeyboardFocusTraverser())
            first = traverser->getDefaultComponent (focused);

    if (first != nullptr && first != focused)
        first->grabKeyboardFocus();
}
} // namespace velmora
