#include "AtspiBridge.h"

#include "AccessibleTree.h"
#include "AtspiConnection.h"
#include "AtspiInterfaces.h"
#include "cmake/juce_gui/ExternalAccessibilityHooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// The hooks that cmake/juce_gui/linux-accessibility-hooks.patch gives JUCE's empty Linux stubs.
// Weak: with a JUCE the patch did not fit, they are absent, and the bridge exports the tree
// without events.
namespace juce
{
extern ExternalAccessibilityHooks externalAccessibilityHooks __attribute__ ((weak));
} // namespace juce

namespace velmora::accessibility
{
namespace
{
using Value = AtspiConnection::EventValue;
} // namespace

struct AtspiBridge::Impl : private juce::FocusChangeListener
{
    AccessibleTree tree;
    ControlRequests requests { [this] { connection.flush(); } };
    AtspiConnection connection { [this] (sd_bus* bus) { publishInterfaces (bus, tree, requests); },
                                 [this] { tellWhatIsActive(); }, [this] { requests.applyValues(); } };
    juce::Component::SafePointer<juce::Component> activeWindow;

    // What a client was last told of each text: its characters, caret and selection.
    struct ShownText
    {
        juce::String text;
        int caret = -1;
        juce::Range<int> selection;
    };

    std::map<std::string, ShownText> shownTexts;

    static inline Impl* current = nullptr;

    Impl()
    {
        current = this;
        juce::Desktop::getInstance().addFocusChangeListener (this);

        if (&juce::externalAccessibilityHooks != nullptr)
        {
            juce::externalAccessibilityHooks.event =
                [] (const juce::AccessibilityHandler& h, juce::AccessibilityEvent e)
            { current->onEvent (h, e); };
            juce::externalAccessibilityHooks.internalEvent = [] (const juce::AccessibilityHandler& h, int e)
            { current->onInternalEvent (h, e); };
            juce::externalAccessibilityHooks.announcement = [] (const juce::String& text, int priority)
            { current->onAnnouncement (text, priority); };
        }
    }

    ~Impl() override
    {
        if (&juce::externalAccessibilityHooks != nullptr)
            juce::externalAccessibilityHooks = {};

        juce::Desktop::getInstance().removeFocusChangeListener (this);
        current = nullptr;
    }

    std::string pathOf (const juce::AccessibilityHandler& handler) { return tree.pathOf (handler); }

    void onEvent (const juce::AccessibilityHandler& handler, juce::AccessibilityEvent event)
    {
        if (! connection.isConnected())
            return;

        using Event = juce::AccessibilityEvent;

        switch (event)
        {
        case Event::valueChanged:
            connection.emit (pathOf (handler), "object", "PropertyChange", "accessible-value", 0, 0);

            // A combo box's text is the item it shows. Screen readers learn of a new item from the
            // selection in a popup list that JUCE's combo box does not export: the one focused says it.
            if (handler.getRole() == juce::AccessibilityRole::comboBox)
            {
                sendTextChange (handler);

                if (handler.hasFocus (false))
                    onAnnouncement (textOf (handler), 0);
            }

            break;
        case Event::titleChanged:
            connection.emit (pathOf (handler), "object", "PropertyChange", "accessible-name", 0, 0,
                             { Value::Type::string, accessibleName (handler) });
            break;
        case Event::textChanged:
            sendTextChange (handler);
            break;
        case Event::textSelectionChanged:
            sendCaretAndSelection (handler);
            break;
        case Event::rowSelectionChanged:
            connection.emit (pathOf (handler), "object", "SelectionChanged", {}, 0, 0);
            break;
        case Event::structureChanged:
            connection.emit (pathOf (handler), "object", "ChildrenChanged", "add", -1, 0,
                             { Value::Type::reference, pathOf (handler) });
            break;
        }
    }

    // AT-SPI tells what changed in a text; JUCE only that it changed. In a box the user edits, the
    // characters both texts begin and end with stayed, and the rest went and came: a key typed is
    // one character inserted at the caret, as a screen reader expects (the whole line again for
    // every key left Orca seconds behind a typed path). A label's new text comes whole.
    void sendTextChange (const juce::AccessibilityHandler& handler)
    {
        const auto path = pathOf (handler);
        const auto text = textOf (handler);
        auto& shown = shownTexts[path].text;

        if (shown == text)
            return;

        const auto* textInterface = handler.getTextInterface();
        const bool edited = textInterface != nullptr && ! textInterface->isReadOnly();
        int same = 0;
        const int shortest = edited ? juce::jmin (shown.length(), text.length()) : 0;

        while (same < shortest && shown[same] == text[same])
            ++same;

        int sameAtEnd = 0;

        while (sameAtEnd < shortest - same &&
               shown[shown.length() - 1 - sameAtEnd] == text[text.length() - 1 - sameAtEnd])
            ++sameAtEnd;

        const auto gone = shown.substring (same, shown.length() - sameAtEnd);
        const auto come = text.substring (same, text.length() - sameAtEnd);

        if (gone.isNotEmpty())
            connection.emit (path, "object", "TextChanged", "delete", same, gone.length(),
                             { Value::Type::string, gone.toStdString() });

        if (come.isNotEmpty())
            connection.emit (path, "object", "TextChanged", "insert", same, come.length(),
                             { Value::Type::string, come.toStdString() });

        shown = text;
    }

    // JUCE says "selection changed" whenever the caret moves. Clients are told the caret's moves
    // and the selection's changes apart, and only when there is one.
    void sendCaretAndSelection (const juce::AccessibilityHandler& handler)
    {
        const auto* text = handler.getTextInterface();

        if (text == nullptr)
            return;

        const auto path = pathOf (handler);
        auto& shown = shownTexts[path];
        const auto caret = text->getTextInsertionOffset();
        const auto selection = text->getSelection();

        if (caret != shown.caret)
            connection.emit (path, "object", "TextCaretMoved", {}, caret, 0);

        if (selection != shown.selection && ! (selection.isEmpty() && shown.selection.isEmpty()))
            connection.emit (path, "object", "TextSelectionChanged", {}, 0, 0);

        shown.caret = caret;
        shown.selection = selection;
    }

    void onInternalEvent (const juce::AccessibilityHandler& handler, int event)
    {
        if (event == juce::externalElementDestroyed)
        {
            // Only the component's address is used: it is being taken apart.
            const auto path = tree.knownPathOf (handler.getComponent());

            if (! path.empty())
            {
                connection.emit (path, "object", "StateChanged", "defunct", 1, 0);
                shownTexts.erase (path);
                tree.forget (handler.getComponent());
            }

            return;
        }

        if (! connection.isConnected())
            return;

        switch (event)
        {
        case juce::externalFocusChanged:
        {
            const bool focused = handler.hasFocus (false);
            connection.emit (pathOf (handler), "object", "StateChanged", "focused", focused ? 1 : 0, 0);
            break;
        }
        case juce::externalWindowOpened:
        case juce::externalWindowClosed:
        {
            const bool opened = event == juce::externalWindowOpened;
            const auto path = pathOf (handler);
            const auto windows = AccessibleTree::windows();
            const auto index = (int) (std::find (windows.begin(), windows.end(), &handler) - windows.begin());
            connection.emit (AccessibleTree::rootPath, "object", "ChildrenChanged", opened ? "add" : "remove",
                             opened ? index : -1, 0, { Value::Type::reference, path });
            connection.emit (path, "window", opened ? "Create" : "Destroy", {}, 0, 0,
                             { Value::Type::string, accessibleName (handler) });

            if (opened)
                connection.emit (path, "object", "StateChanged", "showing", 1, 0);

            break;
        }
        default:
            break;
        }
    }

    // A screen reader follows the active window: it hears which one that is from here.
    void globalFocusChanged (juce::Component* focused) override
    {
        auto* window = focused != nullptr ? focused->getTopLevelComponent() : nullptr;

        if (window == activeWindow.getComponent())
            return;

        if (connection.isConnected())
        {
            if (activeWindow != nullptr)
                if (auto* handler = activeWindow->getAccessibilityHandler())
                {
                    connection.emit (pathOf (*handler), "object", "StateChanged", "active", 0, 0);
                    connection.emit (pathOf (*handler), "window", "Deactivate", {}, 0, 0,
                                     { Value::Type::string, accessibleName (*handler) });
                }

            if (window != nullptr)
                activate (*window);
        }

        activeWindow = window;
    }

    void activate (juce::Component& window)
    {
        if (auto* handler = window.getAccessibilityHandler())
        {
            connection.emit (pathOf (*handler), "window", "Activate", {}, 0, 0,
                             { Value::Type::string, accessibleName (*handler) });
            connection.emit (pathOf (*handler), "object", "StateChanged", "active", 1, 0);
        }
    }

    // The window took the focus at start, before the bus was there: a screen reader that listens
    // already hears it now, as it would have then, and where the focus is inside it.
    void tellWhatIsActive()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (focused == nullptr)
            return;

        activeWindow = focused->getTopLevelComponent();
        activate (*activeWindow);

        if (focused != activeWindow.getComponent())
            if (auto* handler = focused->getAccessibilityHandler())
                connection.emit (pathOf (*handler), "object", "StateChanged", "focused", 1, 0);
    }

    // An announcement appears as a notification, the way screen readers present the desktop's.
    void onAnnouncement (const juce::String& text, int)
    {
        tree.lastAnnouncement = text.toStdString();
        tree.announcementWindow = activeWindow;

        if (connection.isConnected() && text.isNotEmpty())
        {
            // Clients keep the notification's name from its first announcement unless told anew.
            connection.emit (AccessibleTree::announcementPath, "object", "PropertyChange", "accessible-name",
                             0, 0, { Value::Type::string, tree.lastAnnouncement });
            connection.emit (AccessibleTree::announcementPath, "object", "StateChanged", "showing", 1, 0);
        }
    }
};

AtspiBridge::AtspiBridge() : impl (std::make_unique<Impl>()) {}

AtspiBridge::~AtspiBridge() = default;
} // namespace velmora::accessibility
