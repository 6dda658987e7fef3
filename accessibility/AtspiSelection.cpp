// AT-SPI's Selection interface for JUCE's lists, tables and trees (the folder browser's files):
// a screen reader hears which row the arrow keys selected by asking the list for its selected
// children when the list says its selection changed.

#include "AtspiInterfaces.h"

#include <systemd/sd-bus.h>

namespace velmora::accessibility
{
namespace
{
int findList (sd_bus*, const char* path, const char*, void*, void** found, sd_bus_error*)
{
    auto* object = detail::tree().find (path);
    auto* handler = object != nullptr ? AccessibleTree::handlerOf (*object) : nullptr;

    if (handler == nullptr || ! hasSelection (*handler))
        return 0;

    *found = object;
    return 1;
}

AccessibleTree::Object& listOf (void* found)
{
    return *static_cast<AccessibleTree::Object*> (found);
}

std::vector<juce::AccessibilityHandler*> selectedChildren (void* found)
{
    auto children = detail::tree().childrenOf (listOf (found));
    children.erase (std::remove_if (children.begin(), children.end(),
                                    [] (auto* child) { return ! child->getCurrentState().isSelected(); }),
                    children.end());
    return children;
}

// The child a call names by its index among the list's children (or its selected ones).
juce::AccessibilityHandler* childAt (sd_bus_message* call,
                                     const std::vector<juce::AccessibilityHandler*>& children)
{
    int32_t index = -1;

    if (sd_bus_message_read (call, "i", &index) < 0 || index < 0 || (size_t) index >= children.size())
        return nullptr;

    return children[(size_t) index];
}

int getSelectedCount (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                      sd_bus_error*)
{
    return sd_bus_message_append (reply, "i", (int32_t) selectedChildren (found).size());
}

int getSelectedChild (sd_bus_message* call, void* found, sd_bus_error* error)
{
    auto* child = childAt (call, selectedChildren (found));

    if (child == nullptr)
        return sd_bus_error_set (error, SD_BUS_ERROR_INVALID_ARGS, "no selected child at that index");

    return detail::replyWithReference (call, detail::tree().pathOf (*child));
}

int isChildSelected (sd_bus_message* call, void* found, sd_bus_error*)
{
    auto* child = childAt (call, detail::tree().childrenOf (listOf (found)));
    return sd_bus_reply_method_return (call, "b", child != nullptr && child->getCurrentState().isSelected());
}

// Selecting a row is the row's own focus action, as a click on it would do.
int selectChild (sd_bus_message* call, void* found, sd_bus_error*)
{
    auto* child = childAt (call, detail::tree().childrenOf (listOf (found)));

    if (child == nullptr || ! detail::isReachable (*child))
        return sd_bus_reply_method_return (call, "b", 0);

    return sd_bus_reply_method_return (call, "b",
                                       child->getActions().invoke (juce::AccessibilityActionType::focus));
}

// JUCE's lists offer no way to clear or widen a selection from outside: the answer is "not done".
int refuseWithIndex (sd_bus_message* call, void*, sd_bus_error*)
{
    int32_t index = 0;

    if (const int r = sd_bus_message_read (call, "i", &index); r < 0)
        return r;

    return sd_bus_reply_method_return (call, "b", 0);
}

int refuse (sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return (call, "b", 0);
}

const sd_bus_vtable selectionTable[] = {
    SD_BUS_VTABLE_START (0),
    SD_BUS_PROPERTY ("NSelectedChildren", "i", getSelectedCount, 0, 0),
    SD_BUS_METHOD ("GetSelectedChild", "i", "(so)", getSelectedChild, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("SelectChild", "i", "b", selectChild, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("DeselectSelectedChild", "i", "b", refuseWithIndex, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("IsChildSelected", "i", "b", isChildSelected, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("SelectAll", "", "b", refuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("ClearSelection", "", "b", refuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("DeselectChild", "i", "b", refuseWithIndex, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END
};
} // namespace

namespace detail
{
void publishSelectionInterface (sd_bus* bus)
{
    sd_bus_add_fallback_vtable (bus, nullptr, AccessibleTree::pathPrefix, "org.a11y.atspi.Selection",
                                selectionTable, findList, nullptr);
}
} // namespace detail
} // namespace velmora::accessibility
