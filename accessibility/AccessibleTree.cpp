/*
 * Keeps the two-way link between AT-SPI object paths and JUCE components, and translates what
 * JUCE's accessibility handlers report into AT-SPI terms. Incoming paths go through find, which
 * gives an object only while it has something to show. Outgoing handlers go through pathOf, which
 * makes a path the first time a component is met, so the tree grows as clients walk it. Two maps,
 * objects by path and paths by component address, must be changed together. The free functions
 * below the class hold no state and read the handler afresh on each call.
 */
#include "AccessibleTree.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <optional>

namespace velmora::accessibility
{
AccessibleTree::AccessibleTree()
{
    // The two fixed objects have no component, so handlerOf gives null for them and callers have
    // to branch on the kind first.
    objects.emplace (rootPath, Object { Kind::application, nullptr });
    objects.emplace (announcementPath, Object { Kind::announcement, nullptr });
}

AccessibleTree::Object* AccessibleTree::find (const char* path)
{
    // The map's nodes stay put when others are added, so the pointer returned here remains good
    // while pathOf adds paths during the same request.
    const auto found = objects.find (path);

    if (found == objects.end())
        return nullptr;

    auto& object = found->second;

    // A control without a handler is hidden, not erased: its path works again if the component
    // still lives and gets a handler later.
    if (object.kind == Kind::control && handlerOf (object) == nullptr)
        return nullptr;

    // The announcement can be found only once it has text, though its entry exists from
    // construction.
    if (object.kind == Kind::announcement && lastAnnouncement.empty())
        return nullptr;

    return &object;
}

juce::AccessibilityHandler* AccessibleTree::handlerOf (const Object& object)
{
    if (object.kind != Kind::control || object.component == nullptr)
        return nullptr;

    return object.component->getAccessibilityHandler();
}

std::string AccessibleTree::pathOf (const juce::AccessibilityHandler& handler)
{
    // The SafePointer stored below needs a non-const component; nothing here alters the component
    // itself.
    auto& component = const_cast<juce::Component&> (handler.getComponent());
    const auto known = paths.find (&component);

    // A component made where a deleted one stood gets a path of its own.
    if (known != paths.end())
    {
        const auto object = objects.find (known->second);

        // The map is keyed by address, and an address can be reused. The SafePointer turns null
        // when its component is deleted, so a mismatch here means the path belonged to an earlier
        // component, and its entry is dropped before a new one is made.
        if (object != objects.end() && object->second.component == &component)
            return known->second;

        if (object != objects.end())
            objects.erase (object);
    }

    // Numbers only go up, giving for example /org/a11y/atspi/accessible/1 and then /2. A path a
    // client still holds for a deleted control therefore doesn't come to mean another one.
    auto path = std::string (pathPrefix) + "/" + std::to_string (nextId++);
    objects[path] = Object { Kind::control, &component };
    paths[&component] = path;
    return path;
}

// Goes by kind for the fixed objects and through the handler for controls, which may make a path.
// A control that has lost its handler gives the null path, not an empty string.
std::string AccessibleTree::pathOf (const Object& object)
{
    switch (object.kind)
    {
    case Kind::application:
        return rootPath;
    case Kind::announcement:
        return announcementPath;
    case Kind::control:
        break;
    }

    if (auto* handler = handlerOf (object))
        return pathOf (*handler);

    return nullPath;
}

std::string AccessibleTree::knownPathOf (const juce::Component& component) const
{
    // A plain lookup that adds nothing, so a caller can tell whether clients could have met this
    // component at all.
    const auto known = paths.find (&component);
    return known != paths.end() ? known->second : std::string();
}

void AccessibleTree::forget (const juce::Component& component)
{
    const auto known = paths.find (&component);

    if (known == paths.end())
        return;

    // The object goes first, because its key is read from the paths entry that the next line
    // destroys.
    objects.erase (known->second);
    paths.erase (known);
}

// Lists desktop components in the Desktop's own order, leaving out hidden and ignored ones.
// Positions in this list shift as windows appear or hide, so an index is good only for the moment.
std::vector<juce::AccessibilityHandler*> AccessibleTree::windows()
{
    std::vector<juce::AccessibilityHandler*> result;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible())
            if (auto* handler = window->getAccessibilityHandler();
                handler != nullptr && ! handler->isIgnored())
                result.push_back (handler);

    return result;
}

// The announcement isn't listed among anyone's children here, although parentPathOf gives it a
// parent.
std::vector<juce::AccessibilityHandler*> AccessibleTree::childrenOf (const Object& object) const
{
    switch (object.kind)
    {
    case Kind::application:
        return windows();
    case Kind::announcement:
        return {};
    case Kind::control:
        break;
    }

    if (auto* handler = handlerOf (object))
        return handler->getChildren();

    return {};
}

std::string AccessibleTree::parentPathOf (const Object& object)
{
    switch (object.kind)
    {
    case Kind::application:
        return {};
    case Kind::announcement:
        // The announcement sits under the window it came from while that window lives and has a
        // handler, and otherwise directly under the application.
        if (announcementWindow != nullptr)
            if (auto* handler = announcementWindow->getAccessibilityHandler())
                return pathOf (*handler);
        return rootPath;
    case Kind::control:
        break;
    }

    // A handler without a parent is a top-level one, so it falls through to the application's
    // path. This matches windows() being the application's children.
    if (auto* handler = handlerOf (object))
        if (auto* parent = handler->getParent())
            return pathOf (*parent);

    return rootPath;
}

int AccessibleTree::indexInParent (const Object& object) const
{
    auto* handler = handlerOf (object);

    if (handler == nullptr)
        return -1;

    // Uses the same lists as childrenOf, so the index agrees with the order children are given in.
    // A handler missing from its list, such as that of a hidden window, gives -1.
    const auto siblings = handler->getParent() != nullptr ? handler->getParent()->getChildren() : windows();
    const auto found = std::find (siblings.begin(), siblings.end(), handler);
    return found != siblings.end() ? (int) (found - siblings.begin()) : -1;
}

namespace
{
// Each AT-SPI role the bridge gives, the name AT-SPI clients know it by (atspi_role_get_name's),
// and the JUCE role it stands for, if any: the application and its notifications are the bridge's
// own objects, and an alert is a dialog window that is an AlertWindow.
struct RoleRow
{
    std::optional<juce::AccessibilityRole> juce;
    uint32_t atspi;
    const char* name;
};

using Role = juce::AccessibilityRole;

// Read in both directions: atspiRole searches by JUCE role and roleName by AT-SPI role, each
// taking the first match. Panel stands twice because two JUCE roles map to it; both rows must keep
// the same name.
const RoleRow roles[] = {
    { std::nullopt, ATSPI_ROLE_APPLICATION, "application" },
    { std::nullopt, ATSPI_ROLE_NOTIFICATION, "notification" },
    { Role::button, ATSPI_ROLE_PUSH_BUTTON, "push button" },
    { Role::toggleButton, ATSPI_ROLE_TOGGLE_BUTTON, "toggle button" },
    { Role::radioButton, ATSPI_ROLE_RADIO_BUTTON, "radio button" },
    { Role::comboBox, ATSPI_ROLE_COMBO_BOX, "combo box" },
    { Role::image, ATSPI_ROLE_IMAGE, "image" },
    { Role::slider, ATSPI_ROLE_SLIDER, "slider" },
    { Role::label, ATSPI_ROLE_LABEL, "label" },
    { Role::staticText, ATSPI_ROLE_STATIC, "static" },
    { Role::editableText, ATSPI_ROLE_ENTRY, "entry" },
    { Role::menuItem, ATSPI_ROLE_MENU_ITEM, "menu item" },
    { Role::menuBar, ATSPI_ROLE_MENU_BAR, "menu bar" },
    { Role::popupMenu, ATSPI_ROLE_POPUP_MENU, "popup menu" },
    { Role::table, ATSPI_ROLE_TABLE, "table" },
    { Role::tableHeader, ATSPI_ROLE_HEADER, "header" },
    { Role::column, ATSPI_ROLE_TABLE_COLUMN_HEADER, "table column header" },
    { Role::row, ATSPI_ROLE_TABLE_ROW, "table row" },
    { Role::cell, ATSPI_ROLE_TABLE_CELL, "table cell" },
    { Role::hyperlink, ATSPI_ROLE_LINK, "link" },
    { Role::list, ATSPI_ROLE_LIST, "list" },
    { Role::listItem, ATSPI_ROLE_LIST_ITEM, "list item" },
    { Role::tree, ATSPI_ROLE_TREE, "tree" },
    { Role::treeItem, ATSPI_ROLE_TREE_ITEM, "tree item" },
    { Role::progressBar, ATSPI_ROLE_PROGRESS_BAR, "progress bar" },
    { Role::group, ATSPI_ROLE_PANEL, "panel" },
    { Role::unspecified, ATSPI_ROLE_PANEL, "panel" },
    { std::nullopt, ATSPI_ROLE_ALERT, "alert" },
    { Role::dialogWindow, ATSPI_ROLE_DIALOG, "dialog" },
    { Role::window, ATSPI_ROLE_FRAME, "frame" },
    { Role::scrollBar, ATSPI_ROLE_SCROLL_BAR, "scroll bar" },
    { Role::tooltip, ATSPI_ROLE_TOOL_TIP, "tool tip" },
    { Role::splashScreen, ATSPI_ROLE_WINDOW, "window" },
    { Role::ignored, ATSPI_ROLE_FILLER, "filler" },
};
} // namespace

uint32_t atspiRole (const juce::AccessibilityHandler& handler)
{
    const auto role = handler.getRole();

    // Tested before the table, where the dialogWindow row would otherwise answer "dialog" for an
    // alert too.
    if (role == Role::dialogWindow &&
        dynamic_cast<const juce::AlertWindow*> (&handler.getComponent()) != nullptr)
        return ATSPI_ROLE_ALERT;

    for (const auto& row : roles)
        if (row.juce == role)
            return row.atspi;

    return ATSPI_ROLE_UNKNOWN;
}

std::string roleName (uint32_t role)
{
    for (const auto& row : roles)
        if (row.atspi == role)
            return row.name;

    return "unknown";
}

namespace
{
// The label a text box goes by when it has no title of its own: a label attached to it, or else
// the label just left of it on its row, as the folder browser's "file:" stands before its box.
juce::String labelBefore (const juce::Component& box)
{
    auto* parent = box.getParentComponent();

    if (parent == nullptr)
        return {};

    const juce::Label* nearest = nullptr;

    // Only siblings of the box are looked at. An attached label wins at once, even after a nearer
    // candidate was noted; otherwise the loop keeps the label whose right edge is furthest right.
    for (auto* child : parent->getChildren())
        if (auto* label = dynamic_cast<const juce::Label*> (child); label != nullptr && label->isVisible())
        {
            if (label->getAttachedComponent() == &box)
                return label->getText().trimEnd().trimCharactersAtEnd (":");

            const auto area = label->getBounds();
            // For a box at y 40 and 24 high, a label counts as on its row when its centre lies
            // from 40 to 63.
            const bool onTheRow = area.getCentreY() >= box.getY() && area.getCentreY() < box.getBottom();

            // Two pixels of overlap are allowed: with the box at x 100, a label ending at 102
            // qualifies and one ending at 103 doesn't.
            if (onTheRow && area.getRight() <= box.getX() + 2 &&
                (nearest == nullptr || area.getRight() > nearest->getRight()))
                nearest = label;
        }

    // Trailing blanks go first so that the colon is last when it is trimmed: "file: " becomes
    // "file".
    return nearest != nullptr ? nearest->getText().trimEnd().trimCharactersAtEnd (":") : juce::String();
}
} // namespace

std::string accessibleName (const juce::AccessibilityHandler& handler)
{
    auto title = handler.getTitle();

    // JUCE names a combo box by the item it shows; AT-SPI by its label, with the item as its text.
    if (handler.getRole() == juce::AccessibilityRole::comboBox &&
        handler.getComponent().getTitle().isNotEmpty())
        title = handler.getComponent().getTitle();

    // The fallbacks run only while the title is still empty, so a title set on the component or
    // its handler takes precedence over a nearby label or window name.
    if (title.isEmpty() && handler.getRole() == juce::AccessibilityRole::editableText)
        title = labelBefore (handler.getComponent());

    // A window's title bar shows its name, which is what a screen reader should say too.
    if (title.isEmpty() && handler.getComponent().isOnDesktop())
        title = handler.getComponent().getName();

    return title.toStdString();
}

std::pair<uint32_t, uint32_t> atspiStates (const juce::AccessibilityHandler& handler)
{
    uint64_t set = 0;
    // The 1 is widened to 64 bits because some state numbers are above 31. State 41, for example,
    // ends up as bit 9 of the second word returned.
    const auto add = [&set] (AtspiStateType state) { set |= uint64_t (1) << state; };

    const auto& component = handler.getComponent();
    const auto state = handler.getCurrentState();

    if (component.isEnabled())
    {
        add (ATSPI_STATE_ENABLED);
        add (ATSPI_STATE_SENSITIVE);
    }

    if (component.isVisible())
        add (ATSPI_STATE_VISIBLE);

    if (component.isShowing())
        add (ATSPI_STATE_SHOWING);

    if (state.isFocusable())
        add (ATSPI_STATE_FOCUSABLE);

    if (state.isFocused())
        add (ATSPI_STATE_FOCUSED);

    if (state.isSelectable())
        add (ATSPI_STATE_SELECTABLE);

    if (state.isSelected())
        add (ATSPI_STATE_SELECTED);

    if (state.isCheckable())
        add (ATSPI_STATE_CHECKABLE);

    if (state.isChecked())
        add (ATSPI_STATE_CHECKED);

    if (state.isExpandable())
        add (ATSPI_STATE_EXPANDABLE);

    if (state.isExpanded())
        add (ATSPI_STATE_EXPANDED);

    if (state.isCollapsed())
        add (ATSPI_STATE_COLLAPSED);

    if (state.isMultiSelectable())
        add (ATSPI_STATE_MULTISELECTABLE);

    if (handler.getActions().contains (juce::AccessibilityActionType::showMenu))
        add (ATSPI_STATE_HAS_POPUP);

    if (auto* window = dynamic_cast<const juce::TopLevelWindow*> (&component))
    {
        if (window->isActiveWindow())
            add (ATSPI_STATE_ACTIVE);

        if (window->isCurrentlyModal())
            add (ATSPI_STATE_MODAL);
    }

    // A slider that is neither horizontal nor vertical, such as a rotary one, gets no orientation
    // state.
    if (auto* slider = dynamic_cast<const juce::Slider*> (&component);
        slider != nullptr && slider->isHorizontal())
        add (ATSPI_STATE_HORIZONTAL);
    else if (slider != nullptr && slider->isVertical() &&
             slider->getSliderStyle() != juce::Slider::IncDecButtons)
        add (ATSPI_STATE_VERTICAL);

    if (auto* text = handler.getTextInterface())
    {
        add (text->isReadOnly() ? ATSPI_STATE_READ_ONLY : ATSPI_STATE_EDITABLE);
        add (ATSPI_STATE_SELECTABLE_TEXT);
        add (ATSPI_STATE_SINGLE_LINE);
    }
    else if (auto* value = handler.getValueInterface();
             value != nullptr && value->isReadOnly() && hasNumericValue (handler))
    {
        add (ATSPI_STATE_READ_ONLY);
    }

    return { (uint32_t) (set & 0xffffffffu), (uint32_t) (set >> 32) };
}

juce::Rectangle<int> screenExtents (const juce::Component& component)
{
    // A component that isn't showing has no place on screen, so it gets an empty rectangle at 0,
    // 0.
    if (! component.isShowing())
        return {};

    return juce::Desktop::getInstance().getDisplays().logicalToPhysical (component.getScreenBounds());
}

bool hasText (const juce::AccessibilityHandler& handler)
{
    if (handler.getTextInterface() != nullptr)
        return true;

    const auto role = handler.getRole();
    return role == juce::AccessibilityRole::label || role == juce::AccessibilityRole::staticText ||
           role == juce::AccessibilityRole::comboBox;
}

// Tries the text interface, then the value as a string, then the title, so each role hasText
// accepts has some source to read from.
juce::String textOf (const juce::AccessibilityHandler& handler)
{
    if (auto* text = handler.getTextInterface())
        return text->getText ({ 0, text->getTotalNumCharacters() });

    if (auto* value = handler.getValueInterface())
        return value->getCurrentValueAsString();

    return handler.getTitle();
}

bool hasSelection (const juce::AccessibilityHandler& handler)
{
    const auto role = handler.getRole();
    return role == juce::AccessibilityRole::list || role == juce::AccessibilityRole::table ||
           role == juce::AccessibilityRole::tree;
}

bool hasNumericValue (const juce::AccessibilityHandler& handler)
{
    auto* value = handler.getValueInterface();
    // A value interface may hold only text; a valid range is what marks the value as a number.
    return value != nullptr && value->getRange().isValid();
}

std::vector<std::pair<std::string, juce::AccessibilityActionType>>
actionsOf (const juce::AccessibilityHandler& handler)
{
    using Type = juce::AccessibilityActionType;
    std::vector<std::pair<std::string, Type>> result;

    // The order is fixed but absent actions leave no gap: a handler with press and showMenu has
    // "click" at 0 and "showMenu" at 1. An index has to be resolved against the same handler's
    // list.
    for (const auto& [name, type] : { std::pair<const char*, Type> { "click", Type::press },
                                      { "toggle", Type::toggle },
                                      { "showMenu", Type::showMenu } })
        if (handler.getActions().contains (type))
            result.emplace_back (name, type);

    return result;
}
} // namespace velmora::accessibility
