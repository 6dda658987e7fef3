#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmora::accessibility
{
// Which clients of the accessibility bus listen to which events, as the registry tells: one entry
// per listener and event, whatever the registry repeats. Bounded: past `capacity` entries a new
// registration is not kept, and every event counts as listened to from then on (sending events
// nobody wanted costs little; missing one a screen reader waits for costs its user), until the
// list is taken anew from the registry.
class EventListeners
{
public:
    static constexpr size_t capacity = 1024;

    // The registry's whole list, as GetRegisteredEvents gives it: (listener, event) pairs.
    void replaceAll (const std::vector<std::pair<std::string, std::string>>& registered);
    void add (const std::string& listener, const std::string& event);
    void remove (const std::string& listener, const std::string& event);
    // A client that left the bus listens to nothing any more.
    void removeListener (const std::string& listener);
    void clear();

    // Whether some listener's pattern takes the event, e.g. "object:state-changed:focused". A
    // pattern takes every event it is a prefix of, part by part ("object:" takes every object
    // event), and the registry's D-Bus spelling ("Object:StateChanged:focused") is the same as
    // AT-SPI's.
    bool isListenedTo (const std::string& event) const;

    size_t size() const noexcept { return entries.size(); }
    bool takesEverything() const noexcept { return overflowed; }

private:
    struct Entry
    {
        std::string listener;
        std::string event;
        std::vector<std::string> parts;
    };

    std::vector<Entry> entries;
    bool overflowed = false;
};
} // namespace velmora::accessibility
