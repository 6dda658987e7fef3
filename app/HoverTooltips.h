#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velmora
{
// The tooltips of one window's controls, shown when the mouse rests on a control, drawn as JUCE's
// TooltipWindow draws them, but without its polling: a TooltipWindow asks the X server where the
// mouse is about eighteen times a second for as long as it exists, wherever the mouse is, and
// that kept the idle program awake. Here the window's own mouse events say where the mouse is and
// when it leaves; a timer runs only from a move until the tip appears, and nothing runs while a
// tip shows or the mouse rests. Message thread only.
class HoverTooltips : private juce::MouseListener, private juce::Timer
{
public:
    explicit HoverTooltips (juce::Component& window);
    ~HoverTooltips() override;

private:
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void timerCallback() override;

    void hoverAt (const juce::MouseEvent& event);
    void show();
    void hide();

    juce::Component& window;
    juce::Component::SafePointer<juce::Component> hovered;
    juce::Point<float> mouseOnScreen;
    class Tip;
    std::unique_ptr<Tip> shown;
    juce::uint32 lastHiddenAt = 0;
};
} // namespace velmora
