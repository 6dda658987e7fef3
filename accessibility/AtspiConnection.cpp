#include "AtspiConnection.h"

#include "AccessibleTree.h"

#include <systemd/sd-bus.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>

namespace velmora::accessibility
{
namespace
{
constexpr const char* registryName = "org.a11y.atspi.Registry";
constexpr const char* registryPath = "/org/a11y/atspi/registry";
constexpr const char* registryInterface = "org.a11y.atspi.Registry";

// A flood of calls is answered this many at a time, so that the window's own events get their
// turn in between.
constexpr int callsPerTurn = 64;

// "StateChanged" -> "state-changed", as AT-SPI names its events.
std::string eventName (const char* member)
{
    std::string name;

    for (const char* c = member; *c != '\0'; ++c)
    {
        if (std::isupper ((unsigned char) *c) && c != member)
            name += '-';

        name += (char) std::tolower ((unsigned char) *c);
    }

    return name;
}

// The parts of an event's name, in one spelling: the registry hands listeners' events on as their
// D-Bus names ("Object:StateChanged:focused"), clients ask in AT-SPI's ("object:state-changed").
std::vector<std::string> split (const std::string& event)
{
    std::vector<std::string> parts;
    size_t start = 0;

    for (;;)
    {
        const auto colon = event.find (':', start);
        std::string part;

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

AtspiConnection::AtspiConnection (std::function<void (sd_bus*)> publishObjects,
                                  std::function<void()> embedded)
    : publish (std::move (publishObjects)), whenEmbedded (std::move (embedded))
{
    if (const char* off = std::getenv ("NO_AT_BRIDGE"); off != nullptr && std::strcmp (off, "1") == 0)
        return;

    if (const char* address = std::getenv ("AT_SPI_BUS_ADDRESS"); address != nullptr && *address != '\0')
    {
        connectTo (address);
        return;
    }

    // Connecting only starts here; the handshake and the question run through the event loop.
    if (sd_bus_open_user (&sessionBus) < 0)
    {
        sessionBus = nullptr;
        return;
    }

    if (sd_bus_call_method_async (sessionBus, nullptr, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                  "GetAddress", addressArrived, this, "") < 0)
    {
        close (sessionBus);
        return;
    }

    updateWatch();
}

AtspiConnection::~AtspiConnection()
{
    cancelPendingUpdate();
    close (sessionBus);
    close (a11yBus);
}

void AtspiConnection::close (sd_bus*& bus)
{
    if (bus == nullptr)
        return;

    if (bus == watchedBus)
    {
        juce::LinuxEventLoop::unregisterFdCallback (watchedFd);
        watchedBus = nullptr;
        watchedFd = -1;
        watchedEvents = 0;
    }

    sd_bus_flush_close_unref (bus);
    bus = nullptr;

    if (&bus == &a11yBus)
    {
        embedded = false;
        listened.clear();
    }
}

int AtspiConnection::addressArrived (sd_bus_message* reply, void* self, sd_bus_error*)
{
    auto& connection = *static_cast<AtspiConnection*> (self);
    const char* address = nullptr;

    // The session bus has done its part either way.
    connection.dropSessionBus = true;

    if (sd_bus_message_is_method_error (reply, nullptr) || sd_bus_message_read (reply, "s", &address) < 0 ||
        address == nullptr || *address == '\0')
        return 0;

    connection.connectTo (address);
    return 0;
}

void AtspiConnection::connectTo (const char* address)
{
    sd_bus* bus = nullptr;

    if (sd_bus_new (&bus) < 0)
        return;

    if (sd_bus_set_address (bus, address) < 0 || sd_bus_set_bus_client (bus, 1) < 0 ||
        sd_bus_set_connected_signal (bus, 1) < 0 || sd_bus_add_filter (bus, nullptr, filter, this) < 0 ||
        sd_bus_start (bus) < 0)
    {
        sd_bus_unref (bus);
        return;
    }

    a11yBus = bus;
    publish (a11yBus);
    updateWatch();
}

int AtspiConnection::filter (sd_bus_message* message, void* self, sd_bus_error*)
{
    if (sd_bus_message_is_signal (message, "org.freedesktop.DBus.Local", "Connected"))
        static_cast<AtspiConnection*> (self)->whenConnected();

    return 0;
}

void AtspiConnection::whenConnected()
{
    const char* name = nullptr;

    if (sd_bus_get_unique_name (a11yBus, &name) < 0 || name == nullptr)
        return;

    ownName = name;

    // Any sender: sd-bus compares a signal's sender, a unique name, with the match's literally.
    sd_bus_match_signal_async (a11yBus, nullptr, nullptr, registryPath, registryInterface,
                               "EventListenerRegistered", listenerRegistered, nullptr, this);
    sd_bus_match_signal_async (a11yBus, nullptr, nullptr, registryPath, registryInterface,
                               "EventListenerDeregistered", listenerDeregistered, nullptr, this);
    sd_bus_call_method_async (a11yBus, nullptr, registryName, registryPath, registryInterface,
                              "GetRegisteredEvents", registeredEventsArrived, this, "");
    sd_bus_call_method_async (a11yBus, nullptr, registryName, AccessibleTree::rootPath,
                              "org.a11y.atspi.Socket", "Embed", embedReplied, this, "(so)", name,
                              AccessibleTree::rootPath);
}

int AtspiConnection::embedReplied (sd_bus_message* reply, void* self, sd_bus_error*)
{
    auto& connection = *static_cast<AtspiConnection*> (self);
    connection.embedded = ! sd_bus_message_is_method_error (reply, nullptr);

    if (connection.embedded)
        connection.whenEmbedded();

    return 0;
}

int AtspiConnection::registeredEventsArrived (sd_bus_message* reply, void* self, sd_bus_error*)
{
    auto& connection = *static_cast<AtspiConnection*> (self);

    if (sd_bus_message_is_method_error (reply, nullptr) ||
        sd_bus_message_enter_container (reply, 'a', "(ss)") < 0)
        return 0;

    const char* listener = nullptr;
    const char* event = nullptr;

    while (sd_bus_message_read (reply, "(ss)", &listener, &event) > 0)
        connection.listened.emplace_back (event);

    return 0;
}

int AtspiConnection::listenerRegistered (sd_bus_message* message, void* self, sd_bus_error*)
{
    const char* listener = nullptr;
    const char* event = nullptr;

    if (sd_bus_message_read (message, "ss", &listener, &event) > 0)
        static_cast<AtspiConnection*> (self)->listened.emplace_back (event);

    return 0;
}

int AtspiConnection::listenerDeregistered (sd_bus_message* message, void* self, sd_bus_error*)
{
    auto& listened = static_cast<AtspiConnection*> (self)->listened;
    const char* listener = nullptr;
    const char* event = nullptr;

    if (sd_bus_message_read (message, "ss", &listener, &event) > 0)
        if (const auto found = std::find (listened.begin(), listened.end(), event); found != listened.end())
            listened.erase (found);

    return 0;
}

bool AtspiConnection::isListenedTo (const std::string& event) const
{
    const auto eventParts = split (event);

    for (const auto& pattern : listened)
    {
        const auto patternParts = split (pattern);
        bool matches = true;

        // An empty or missing part of the pattern takes any.
        for (size_t i = 0; i < patternParts.size() && matches; ++i)
            if (! patternParts[i].empty())
                matches = i < eventParts.size() && eventParts[i] == patternParts[i];

        if (matches)
            return true;
    }

    return false;
}

void AtspiConnection::emit (const std::string& path, const char* category, const char* member,
                            const std::string& detail, int detail1, int detail2, const EventValue& value)
{
    if (! isConnected())
        return;

    if (! isListenedTo (std::string (category) + ":" + eventName (member) +
                        (detail.empty() ? "" : ":" + detail)))
        return;

    const auto interface =
        std::string ("org.a11y.atspi.Event.") + (char) std::toupper (category[0]) + (category + 1);
    sd_bus_message* signal = nullptr;

    if (sd_bus_message_new_signal (a11yBus, &signal, path.c_str(), interface.c_str(), member) < 0)
        return;

    int r = sd_bus_message_append (signal, "sii", detail.c_str(), detail1, detail2);

    switch (value.type)
    {
    case EventValue::Type::none:
        r = r < 0 ? r : sd_bus_message_append (signal, "v", "i", 0);
        break;
    case EventValue::Type::string:
        r = r < 0 ? r : sd_bus_message_append (signal, "v", "s", value.text.c_str());
        break;
    case EventValue::Type::integer:
        r = r < 0 ? r : sd_bus_message_append (signal, "v", "i", value.number);
        break;
    case EventValue::Type::reference:
        r = r < 0 ? r : sd_bus_message_append (signal, "v", "(so)", ownName.c_str(), value.text.c_str());
        break;
    }

    if (r >= 0)
        r = sd_bus_message_append (signal, "a{sv}", 0);

    if (r >= 0)
        sd_bus_send (a11yBus, signal, nullptr);

    sd_bus_message_unref (signal);
    flush();
}

void AtspiConnection::flush()
{
    if (! processing)
        updateWatch();
}

void AtspiConnection::process()
{
    // A call that runs a nested event loop must not bring the bus back here: calls that could
    // (a button's press) are carried out after their reply.
    if (processing)
        return;

    processing = true;
    bool more = false;

    for (auto* bus : { sessionBus, a11yBus })
    {
        if (bus == nullptr)
            continue;

        for (int i = 0; i < callsPerTurn; ++i)
        {
            const int r = sd_bus_process (bus, nullptr);

            if (r < 0)
            {
                (bus == sessionBus ? dropSessionBus : dropA11yBus) = true;
                break;
            }

            if (r == 0)
                break;

            more = more || i == callsPerTurn - 1;
        }
    }

    processing = false;

    if (std::exchange (dropSessionBus, false))
        close (sessionBus);

    if (std::exchange (dropA11yBus, false))
        close (a11yBus);

    if (more)
        triggerAsyncUpdate();

    updateWatch();
}

void AtspiConnection::handleAsyncUpdate()
{
    process();
}

void AtspiConnection::updateWatch()
{
    // The accessibility bus, once there is one; until then the session bus that tells where it is.
    sd_bus* bus = a11yBus != nullptr ? a11yBus : sessionBus;
    const int fd = bus != nullptr ? sd_bus_get_fd (bus) : -1;
    const int wanted = bus != nullptr ? sd_bus_get_events (bus) : 0;
    const short events = (short) ((wanted > 0 ? wanted : 0) & (POLLIN | POLLOUT));

    if (bus == watchedBus && fd == watchedFd && events == watchedEvents)
        return;

    if (watchedFd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (watchedFd);

    watchedBus = fd >= 0 ? bus : nullptr;
    watchedFd = fd;
    watchedEvents = events;

    if (fd >= 0)
        juce::LinuxEventLoop::registerFdCallback (
            fd, [this] (int) { process(); }, events != 0 ? events : (short) POLLIN);
}
} // namespace velmora::accessibility
