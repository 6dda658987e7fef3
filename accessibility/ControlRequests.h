#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct sd_bus_message;

namespace velmora::accessibility
{
// What clients of the accessibility bus ask controls to do, carried out from the message loop in
// the window's own turn, never inside the bus's dispatch. Message thread only.
//
// Presses: one at a time, each checked when it is carried out, not when it arrives (a press that
// opens a modal dialog makes the next one land behind it), and answered then: true when the
// control took it, false when it could not take it then (behind a modal dialog, disabled, hidden,
// gone). Only a few wait; more are refused at once.
//
// Value sets: the latest value for each control is what counts, as a drag's moves coalesce. They
// are applied when the bus's next turn starts or the message loop comes round, whichever is first,
// so a client that waits for each reply reads back what it set, and a flood of sets costs the
// window one move a turn.
class ControlRequests : private juce::AsyncUpdater
{
public:
    static constexpr size_t maxWaitingPresses = 8;

    // answered: called after a reply has been queued outside the bus's dispatch, so that the
    // connection writes it.
    explicit ControlRequests (std::function<void()> answered);
    ~ControlRequests() override;

    // Takes a DoAction call, to be answered with "b" when the action has been tried.
    void press (sd_bus_message* call, juce::AccessibilityHandler& handler,
                juce::AccessibilityActionType type);
    void setValue (juce::AccessibilityHandler& handler, double value);

    // Applies the sets that arrived since the last time.
    void applyValues();

private:
    struct Press
    {
        sd_bus_message* call;
        juce::Component::SafePointer<juce::Component> component;
        juce::AccessibilityActionType type;
    };

    std::function<void()> whenAnswered;
    std::deque<Press> presses;
    bool pressInProgress = false;
    // In the order the controls were first set: a move can depend on another's (a band's thumbs).
    std::vector<std::pair<juce::Component::SafePointer<juce::Component>, double>> values;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    void handleAsyncUpdate() override;
    void carryOutNextPress();
};
} // namespace velmora::accessibility
