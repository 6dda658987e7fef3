#pragma once

// The hooks that linux-accessibility-hooks.patch gives JUCE's empty Linux accessibility stubs, said
// once for the patched JUCE, which defines and calls them, and for the screen-reader bridge
// (accessibility/AtspiBridge.cpp), which sets them. Each stays null until the bridge sets it.
namespace juce
{
class AccessibilityHandler;
class String;
enum class AccessibilityEvent;

struct ExternalAccessibilityHooks
{
    void (*event) (const AccessibilityHandler&, AccessibilityEvent) = nullptr;
    // JUCE's InternalAccessibilityEvent, private to its accessibility code, as the numbers below.
    void (*internalEvent) (const AccessibilityHandler&, int) = nullptr;
    void (*announcement) (const String&, int) = nullptr;
};

// InternalAccessibilityEvent's values as internalEvent carries them; the patch holds JUCE's enum
// to these numbers where it is defined, so a JUCE that reorders it does not build.
enum ExternalInternalEvent
{
    externalElementCreated,
    externalElementDestroyed,
    externalElementMovedOrResized,
    externalFocusChanged,
    externalWindowOpened,
    externalWindowClosed
};
} // namespace juce
