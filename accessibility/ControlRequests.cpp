#include "ControlRequests.h"

#include "AtspiInterfaces.h"

#include <systemd/sd-bus.h>

#include <algorithm>

namespace velmora::accessibility
{
ControlRequests::ControlRequests (std::function<void()> answered) : whenAnswered (std::move (answered)) {}

ControlRequests::~ControlRequests()
{
    cancelPendingUpdate();

    // The bus goes with the bridge: nobody will read these answers.
    for (auto& waiting : presses)
        sd_bus_message_unref (waiting.call);
}

void ControlRequests::press (sd_bus_message* call, juce::AccessibilityHandler& handler,
                             juce::AccessibilityActionType type)
{
    if (presses.size() >= maxWaitingPresses)
    {
        sd_bus_reply_method_return (call, "b", 0);
        return;
    }

    presses.push_back ({ sd_bus_message_ref (call), &handler.getComponent(), type });
    triggerAsyncUpdate();
}

void ControlRequests::setValue (juce::AccessibilityHandler& handler, double value)
{
    auto* component = &handler.getComponent();
    const auto same = [component] (const auto& entry) { return entry.first.getComponent() == component; };

    if (auto found = std::find_if (values.begin(), values.end(), same); found != values.end())
        found->second = value;
    else
        values.emplace_back (component, value);

    triggerAsyncUpdate();
}

void ControlRequests::applyValues()
{
    // A set can bring the bus back here (the control's events): it sees a fresh list.
    const auto pending = std::exchange (values, {});

    for (const auto& [component, value] : pending)
    {
        auto* handler = component != nullptr ? component->getAccessibilityHandler() : nullptr;
        auto* control = handler != nullptr ? handler->getValueInterface() : nullptr;

        // As it was when the set arrived, so again now: the control may have gone behind a dialog.
        if (control == nullptr || control->isReadOnly() || ! detail::isReachable (*handler))
            continue;

        const auto range = control->getRange();
        control->setValue (juce::jlimit (range.getMinimumValue(), range.getMaximumValue(), value));
    }
}

void ControlRequests::handleAsyncUpdate()
{
    applyValues();
    carryOutNextPress();
}

void ControlRequests::carryOutNextPress()
{
    if (pressInProgress || presses.empty())
        return;

    const auto waiting = presses.front();
    presses.pop_front();

    auto* handler = waiting.component != nullptr ? waiting.component->getAccessibilityHandler() : nullptr;
    const bool takes =
        handler != nullptr && detail::isReachable (*handler) && handler->getActions().contains (waiting.type);

    // Answered before the action runs: an action can open a modal dialog, whose loop would hold
    // the answer back until the dialog closes.
    sd_bus_reply_method_return (waiting.call, "b", (int) takes);
    sd_bus_message_unref (waiting.call);
    whenAnswered();

    if (! takes)
    {
        if (! presses.empty())
            triggerAsyncUpdate();

        return;
    }

    // A press posts its work (a button's click is a message of its own): the next press is tried
    // after that work has begun, so behind any dialog it opened.
    pressInProgress = true;
    handler->getActions().invoke (waiting.type);
    juce::MessageManager::callAsync (
        [this, alive = std::weak_ptr<bool> (alive)]
        {
            if (alive.expired())
                return;

            pressInProgress = false;
            carryOutNextPress();
        });
}
} // namespace velmora::accessibility
