#include "DialogFocus.h"

namespace velmora
{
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

    if (auto traverser = focused->createKeyboardFocusTraverser())
        if (auto* first = traverser->getDefaultComponent (focused); first != nullptr && first != focused)
            first->grabKeyboardFocus();
}
} // namespace velmora
