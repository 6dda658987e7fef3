#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::accessibility
{
// What the bridge exports, seen as AT-SPI sees it: one application object, the program's windows
// beneath it, and beneath those every unignored handler of JUCE's accessibility tree, each at an
// object path of its own. A path names a component, not a handler, and is looked up through a
// SafePointer, so a path whose component is gone finds nothing instead of a dangling handler.
// Message thread only.
class AccessibleTree
{
public:
    static constexpr const char* pathPrefix = "/org/a11y/atspi/accessible";
    static constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
    // The object that carries announcements (JUCE's postAnnouncement): a notification that appears
    // with each announcement, as screen readers present desktop notifications.
    static constexpr const char* announcementPath = "/org/a11y/atspi/accessible/announcement";
    static constexpr const char* nullPath = "/org/a11y/atspi/null";

    enum class Kind
    {
        application,
        announcement,
        control
    };

    // What a path stands for. Found objects live as long as the tree; their component may go.
    struct Object
    {
        Kind kind;
        juce::Component::SafePointer<juce::Component> component;
    };

    AccessibleTree();

    // The object at a path, or null when there is none (or its component is gone).
    Object* find (const char* path);
    // The handler of a control object; null for the application and the announcement.
    static juce::AccessibilityHandler* handlerOf (const Object& object);

    // The path of a handler's component, made on first use.
    std::string pathOf (const juce::AccessibilityHandler& handler);
    std::string pathOf (const Object& object);
    // The path a component was given, or the empty string; never makes one.
    std::string knownPathOf (const juce::Component& component) const;
    void forget (const juce::Component& component);

    // Navigation as AT-SPI sees it: the windows are the application's children.
    std::vector<juce::AccessibilityHandler*> childrenOf (const Object& object) const;
    // The path of the parent, or the empty string for the application (whose parent is the desktop).
    std::string parentPathOf (const Object& object);
    int indexInParent (const Object& object) const;
    static std::vector<juce::AccessibilityHandler*> windows();

    std::string lastAnnouncement;
    juce::Component::SafePointer<juce::Component> announcementWindow;

private:
    std::map<std::string, Object> objects;
    std::unordered_map<const juce::Component*, std::string> paths;
    uint64_t nextId = 1;
};

// AT-SPI's view of one object: its role, name, states and so on, from JUCE's handler.
uint32_t atspiRole (const juce::AccessibilityHandler& handler);
std::string roleName (uint32_t role);
std::string accessibleName (const juce::AccessibilityHandler& handler);
// The two 32-bit words of AT-SPI's state set.
std::pair<uint32_t, uint32_t> atspiStates (const juce::AccessibilityHandler& handler);
// Screen extents in physical pixels.
juce::Rectangle<int> screenExtents (const juce::Component& component);
// A readable text for objects that show one (labels, text boxes), with whether it has one.
bool hasText (const juce::AccessibilityHandler& handler);
juce::String textOf (const juce::AccessibilityHandler& handler);
// Rows that can be selected, as lists, tables and trees have.
bool hasSelection (const juce::AccessibilityHandler& handler);
// A numeric value, as sliders have.
bool hasNumericValue (const juce::AccessibilityHandler& handler);
// The AT-SPI names of the actions a handler offers, in the order Action's indices use.
std::vector<std::pair<std::string, juce::AccessibilityActionType>>
actionsOf (const juce::AccessibilityHandler& handler);
} // namespace velmora::accessibility
