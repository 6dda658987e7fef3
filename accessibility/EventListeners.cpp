/*
 * Keeps the list of which listener asked for which event and answers whether an event is worth
 * sending. Names are split at colons into normalised parts when they are stored, so a query splits
 * only its own event and compares part by part. Once a registration has been refused for lack of
 * room, queries answer true until the list is cleared.
 */
#include "EventListeners.h"

#include <algorithm>
#include <cctype>

namespace velmora::accessibility
{
namespace
{
// The parts of an event's name, in one spelling: the registry hands listeners' events on as their
// D-Bus names ("Object:StateChanged:focused"), clients ask in AT-SPI's ("object:state-changed").
std::vector<std::string> split (const std::string& event)
{
    // "Object:StateChanged:focused" becomes object, statechanged, focused; "object:" becomes
    // object and an empty part, which matters when it is used as a pattern.
    std::vector<std::string> parts;
    size_t start = 0;

    for (;;)
    {
        const auto colon = event.find (':', start);
        std::string part;

        // For the last part `colon` is npos, and substr cuts the oversized count at the end of the
        // string.
        for (const char c : event.substr (start, colon - start))
            if (c != '-' && c != '_')
                part += (char) std::tolower ((unsigned char) c);

        parts.push_back (part);

        if (colon == std::string::npos)
            return parts;

        start = colon + 1;
    }
}
} // namespace

void EventListeners::replaceAll (const std::vector<std::pair<std::string, std::string>>& registered)
{
    clear();

    for (const auto& [listener, event] : registered)
        add (listener, event);
}

void EventListeners::add (const std::string& listener, const std::string& event)
{
    const auto same = [&] (const Entry& e) { return e.listener == listener && e.event == event; };

    // Checked before the capacity, so a repeat arriving at a full list does not set `overflowed`.
    // Raw spellings are compared: the same event spelt two ways makes two entries.
    if (std::any_of (entries.begin(), entries.end(), same))
        return;

    if (entries.size() >= capacity)
    {
        overflowed = true;
        return;
    }

    entries.push_back ({ listener, event, split (event) });
}

void EventListeners::remove (const std::string& listener, const std::string& event)
{
    // `overflowed` stays set even when this makes room, because the refused registrations were not
    // recorded.
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [&] (const Entry& e)
                                   { return e.listener == listener && e.event == event; }),
                   entries.end());
}

void EventListeners::removeListener (const std::string& listener)
{
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [&] (const Entry& e) { return e.listener == listener; }),
                   entries.end());
}

void EventListeners::clear()
{
    entries.clear();
    overflowed = false;
}

bool EventListeners::isListenedTo (const std::string& event) const
{
    if (overflowed)
        return true;

    const auto eventParts = split (event);

    for (const auto& entry : entries)
    {
        // A pattern longer than the event fails unless its extra parts are empty:
        // "object:state-changed:focused" does not take "object:state-changed".
        bool matches = true;

        // An empty or missing part of the pattern takes any.
        for (size_t i = 0; i < entry.parts.size() && matches; ++i)
            if (! entry.parts[i].empty())
                matches = i < eventParts.size() && eventParts[i] == entry.parts[i];

        if (matches)
            return true;
    }

    return false;
}
} // namespace velmora::accessibility
