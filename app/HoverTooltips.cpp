#include "HoverTooltips.h"

namespace velmora
{
namespace
{
// JUCE's TooltipWindow: the tip waits this long for the mouse to rest, and a tip that was shown
// less than half a second ago is followed at once by the next control's.
constexpr int restBeforeTipMs = 700;
constexpr juce::uint32 followOnMs = 500;

juce::String tipFor (juce::Component& component)
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ||
        component.isCurrentlyBlockedByAnotherModalComponent())
        return {};

    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        return client->getTooltip();

    return {};
}
} // namespace

// The tip on the desktop, where and as JUCE's TooltipWindow puts it; it takes no clicks or keys.
class HoverTooltips::Tip : public juce::Component
{
public:
    Tip (const juce::String& textToShow, juce::Point<int> mouseOnScreen)
        : juce::Component ("tooltip"), text (textToShow)
    {
        setAlwaysOnTop (true);
        setOpaque (true);
        setAccessible (false); // the control's description already reaches assistive technology
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (mouseOnScreen);
        const auto area =
            display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1 << 16, 1 << 16);
        setBounds (getLookAndFeel().getTooltipBounds (text, mouseOnScreen, area));
        addToDesktop (juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsTemporary |
                      juce::ComponentPeer::windowIgnoresKeyPresses |
                      juce::ComponentPeer::windowIgnoresMouseClicks);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override
    {
        getLookAndFeel().drawTooltip (g, text, getWidth(), getHeight());
    }

private:
    juce::String text;
};

HoverTooltips::HoverTooltips (juce::Component& windowToServe) : window (windowToServe)
{
    window.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    window.removeMouseListener (this);
    stopTimer();
}

void HoverTooltips::mouseEnter (const juce::MouseEvent& event)
{
    hoverAt (event);
}

void HoverTooltips::mouseMove (const juce::MouseEvent& event)
{
    hoverAt (event);
}

void HoverTooltips::hoverAt (const juce::MouseEvent& event)
{
    mouseOnScreen = event.source.getScreenPosition();

    if (event.eventComponent == hovered.getComponent() && shown != nullptr)
        return; // a tip stays while the mouse moves on its control

    const bool followOn = event.eventComponent != hovered.getComponent() && shown != nullptr;
    hide();
    hovered = event.eventComponent;

    if (followOn || juce::Time::getApproximateMillisecondCounter() < lastHiddenAt + followOnMs)
        show();
    else
        startTimer (restBeforeTipMs);
}

void HoverTooltips::mouseExit (const juce::MouseEvent& event)
{
    if (event.eventComponent != hovered.getComponent())
        return;

    hide();
    hovered = nullptr;
}

void HoverTooltips::mouseDown (const juce::MouseEvent&)
{
    // A click dismisses the tip until the mouse moves again.
    hide();
    lastHiddenAt = 0;
}

void HoverTooltips::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails&)
{
    mouseDown (event);
}

void HoverTooltips::timerCallback()
{
    stopTimer();
    show();
}

void HoverTooltips::show()
{
    // Where the mouse was last pressed (on Load, say, before its browser opened) no tip comes up
    // until the mouse moves, as with JUCE's TooltipWindow.
    if (hovered == nullptr ||
        juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownPosition() == mouseOnScreen)
        return;

    const auto tip = tipFor (*hovered);

    if (tip.isEmpty())
        return;

    shown = std::make_unique<Tip> (tip, mouseOnScreen.roundToInt());
}

void HoverTooltips::hide()
{
    stopTimer();

    if (shown != nullptr)
    {
        shown.reset();
        lastHiddenAt = juce::Time::getApproximateMillisecondCounter();
    }
}
} // namespace velmora
