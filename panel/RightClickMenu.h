#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmora
{
// A control whose right-click (the click that asks for a menu) opens the panel's menu for it
// instead of moving or pressing it; every other click is the control's own.
template <typename Control>
class WithRightClickMenu : public Control
{
public:
    using Control::Control;

    std::function<void (const juce::MouseEvent&)> onRightClick;

    void mouseDown (const juce::MouseEvent& e) override
    {
        menuClick = e.mods.isPopupMenu() && onRightClick != nullptr;

        if (menuClick)
            onRightClick (e);
        else
            Control::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! menuClick)
            Control::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! menuClick)
            Control::mouseUp (e);
    }

private:
    bool menuClick = false;
};
} // namespace velmora
