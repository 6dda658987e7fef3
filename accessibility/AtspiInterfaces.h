#pragma once

#include "AccessibleTree.h"
#include "ControlRequests.h"

struct sd_bus;
struct sd_bus_message;

namespace velmora::accessibility
{
// Publishes AT-SPI's interfaces for every object of the tree on the bus: Accessible, Application
// and Component (AtspiAccessible.cpp), Action, Value and Text for the controls that have them
// (AtspiControls.cpp), and Selection for lists (AtspiSelection.cpp). Each interface is a fallback under the
// objects' common path prefix, so an object is found by its path when a call arrives, never registered one by
// one. A path whose object is gone, or an interface the object lacks, is answered with D-Bus's UnknownObject.
// Presses and value sets go to `requests`, which carries them out in the window's turn.
void publishInterfaces (sd_bus* bus, AccessibleTree& tree, ControlRequests& requests);

namespace detail
{
// The tree whose objects the published interfaces serve: one bridge per process.
AccessibleTree& tree();
ControlRequests& requests();
// Appends an object reference, "(so)": this connection's name and the object's path.
int appendReference (sd_bus_message* message, const std::string& path);
// Replies to a call with one object reference; the empty path gives AT-SPI's null object.
int replyWithReference (sd_bus_message* call, const std::string& path);
// The control a call addresses, found by the fallbacks' lookup; null for other objects.
juce::AccessibilityHandler* controlOf (void* found);
// Whether a control can be acted on now: showing and not behind a modal dialog.
bool isReachable (const juce::AccessibilityHandler& handler);
void publishControlInterfaces (sd_bus* bus);
void publishSelectionInterface (sd_bus* bus);
} // namespace detail
} // namespace velmora::accessibility
