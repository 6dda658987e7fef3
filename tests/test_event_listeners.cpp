// Which events the screen-reader bridge sends: the registry's list of listeners, kept one entry
// per listener and event, matched part by part, dropped with a client that leaves, and bounded.

#include "accessibility/EventListeners.h"

#include <gtest/gtest.h>

using velmora::accessibility::EventListeners;

// Matching ignores letter case and the two ways of writing a compound word, so "StateChanged" and
// "state-changed" count as the same part.
TEST (EventListenersTest, APatternTakesTheEventsItIsAPrefixOfInEitherSpelling)
{
    struct Case
    {
        const char* pattern;
        const char* event;
        bool taken;
    };

    // The trailing colon makes no difference: "Object:StateChanged:" and "Object:StateChanged"
    // both take "object:state-changed:showing", whose third part they leave open. The other way
    // round fails: a pattern of three parts does not take "object:state-changed", which has two.
    const Case cases[] = {
        { "Object:StateChanged:focused", "object:state-changed:focused", true },
        { "object:state-changed:focused", "object:state-changed:focused", true },
        { "Object:StateChanged:", "object:state-changed:showing", true },
        { "Object:StateChanged", "object:state-changed:showing", true },
        { "object:", "object:text-changed:insert", true },
        { "object", "object:property-change:accessible-name", true },
        { "window:activate", "window:activate", true },
        { "Object:StateChanged:focused", "object:state-changed:showing", false },
        { "Object:StateChanged:focused", "object:state-changed", false },
        { "object:text-changed", "object:text-caret-moved", false },
        { "window:", "object:state-changed:focused", false },
        { "Window:Activate", "window:deactivate", false },
    };

    for (const auto& c : cases)
    {
        // A new list for each row, because a pattern kept from an earlier row, such as "object:",
        // would take events that a later row expects to be refused.
        EventListeners listeners;
        listeners.add (":1.7", c.pattern);
        EXPECT_EQ (listeners.isListenedTo (c.event), c.taken) << c.pattern << " against " << c.event;
    }
}

TEST (EventListenersTest, OneEntryPerListenerAndEventAndRemovalTakesOnlyThatOne)
{
    EventListeners listeners;
    EXPECT_FALSE (listeners.isListenedTo ("object:state-changed:focused"));

    for (int i = 0; i < 100; ++i)
        listeners.add (":1.7", "Object:StateChanged:focused");

    // The same event under another bus name is an entry of its own, so a hundred adds for :1.7 and
    // one for :1.8 come to 2.
    listeners.add (":1.8", "Object:StateChanged:focused");
    EXPECT_EQ (listeners.size(), 2u);

    // One listener's going leaves the other's wish in force.
    listeners.remove (":1.7", "Object:StateChanged:focused");
    EXPECT_EQ (listeners.size(), 1u);
    EXPECT_TRUE (listeners.isListenedTo ("object:state-changed:focused"));

    listeners.remove (":1.8", "Object:StateChanged:focused");
    EXPECT_FALSE (listeners.isListenedTo ("object:state-changed:focused"));
}

TEST (EventListenersTest, AClientThatLeavesTheBusListensToNothingMore)
{
    EventListeners listeners;
    listeners.replaceAll ({ { ":1.7", "object:" }, { ":1.7", "window:" }, { ":1.9", "window:activate" } });

    // Given the bus name alone, this drops both entries of :1.7, and the one of :1.9 stays.
    listeners.removeListener (":1.7");

    EXPECT_EQ (listeners.size(), 1u);
    EXPECT_FALSE (listeners.isListenedTo ("object:state-changed:focused"));
    EXPECT_FALSE (listeners.isListenedTo ("window:deactivate"));
    EXPECT_TRUE (listeners.isListenedTo ("window:activate"));
}

TEST (EventListenersTest, PastItsCapacityTheListStopsGrowingAndEveryEventIsSent)
{
    EventListeners listeners;

    // Each round has its own bus name, so no add is a duplicate and the list is offered three
    // times what it holds. The pattern matches none of the events asked about below, so a yes
    // there comes from the overflow and not from a match.
    for (size_t i = 0; i < EventListeners::capacity * 3; ++i)
        listeners.add (":1." + std::to_string (i), "Object:Unheard" + std::string (400, 'x'));

    EXPECT_EQ (listeners.size(), EventListeners::capacity);
    EXPECT_TRUE (listeners.takesEverything());
    EXPECT_TRUE (listeners.isListenedTo ("object:state-changed:focused"));

    // The registry's list taken anew puts things right.
    listeners.replaceAll ({ { ":1.7", "window:activate" } });
    // Replacing the list ends the overflow state as well, so an event that nobody asked for is
    // refused again.
    EXPECT_FALSE (listeners.takesEverything());
    EXPECT_FALSE (listeners.isListenedTo ("object:state-changed:focused"));
    EXPECT_TRUE (listeners.isListenedTo ("window:activate"));
}
