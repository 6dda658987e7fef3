#include "AtspiConnection.h"

#include "AccessibleTree.h"

#include <systemd/sd-bus.h>

#include <malloc.h>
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

constexpr const char* busName = "org.freedesktop.DBus";
constexpr const char* busPath = "/org/freedesktop/DBus";

// Writes what is queued for the bus until it is written or the time is up, reading nothing while
// the socket takes what is written (sd_bus_flush would wait for as long as the bus does not read).
void writeOutWithin (sd_bus* bus, int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    uint64_t queued = 0;

    while (sd_bus_get_n_queued_write (bus, &queued) >= 0 && queued > 0)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
            return;

        pollfd socket { sd_bus_get_fd (bus), POLLOUT, 0 };

        if (poll (&socket, 1, (int) (deadline - now)) != 1 || (socket.revents & POLLOUT) == 0)
            return;

        if (sd_bus_process (bus, nullptr) < 0)
            return;
    }
}

bool isWritable (sd_bus* bus)
{
    pollfd socket { sd_bus_get_fd (bus), POLLOUT, 0 };
    return poll (&socket, 1, 0) == 1 && (socket.revents & POLLOUT) != 0;
}
} // namespace

AtspiConnection::AtspiConnection (std::function<void (sd_bus*)> publishObjects,
                                  std::function<void()> embedded, std::function<void()> beforeCalls)
    : publish (std::move (publishObjects)), whenEmbedded (std::move (embedded)),
      whenCallsAreRead (std::move (beforeCalls))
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

    // The session bus stays: a bus launcher that starts again (after a crash, or when the desktop
    // turns accessibility off and on) is heard of here, and its new bus joined.
    if (sd_bus_add_match_async (
            sessionBus, nullptr,
            "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
            "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.a11y.Bus'",
            launcherChanged, nullptr, this) < 0)
    {
        close (sessionBus, false);
        return;
    }

    askForAddress (true);
}

AtspiConnection::~AtspiConnection()
{
    cancelPendingUpdate();
    close (sessionBus, false);
    close (a11yBus, true);
}

void AtspiConnection::close (sd_bus*& bus, bool waitForQueued)
{
    if (bus == nullptr)
        return;

    auto& watch = &bus == &a11yBus ? a11yWatch : sessionWatch;

    if (watch.fd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (watch.fd);

    watch = {};

    // What was said last (a window's going) is worth a short wait, never a long one: a bus that
    // does not read must not hold the program's exit.
    if (waitForQueued)
        writeOutWithin (bus, closingWaitMs);

    sd_bus_close_unref (bus);
    bus = nullptr;

    if (&bus == &a11yBus)
    {
        embedded = false;
        registrySeen = false;
        registryOwner.clear();
        listeners.clear();
    }
}

void AtspiConnection::askForAddress (bool startLauncher)
{
    sd_bus_message* call = nullptr;

    if (sd_bus_message_new_method_call (sessionBus, &call, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                        "GetAddress") >= 0 &&
        sd_bus_message_set_auto_start (call, startLauncher ? 1 : 0) >= 0)
        sd_bus_call_async (sessionBus, nullptr, call, addressArrived, this, 0);

    sd_bus_message_unref (call);
    flush();
}

int AtspiConnection::addressArrived (sd_bus_message* reply, void* self, sd_bus_error*)
{
    auto& connection = *static_cast<AtspiConnection*> (self);
    const char* address = nullptr;

    if (sd_bus_message_is_method_error (reply, nullptr) || sd_bus_message_read (reply, "s", &address) < 0 ||
        address == nullptr || *address == '\0')
        return 0;

    // A launcher whose bus went can still name it; its next bus has a new address.
    if (connection.a11yBus == nullptr && connection.lostAddress != address)
        connection.connectTo (address);

    return 0;
}

int AtspiConnection::launcherChanged (sd_bus_message* message, void* self, sd_bus_error*)
{
    auto& connection = *static_cast<AtspiConnection*> (self);
    const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;

    if (sd_bus_message_read (message, "sss", &name, &oldOwner, &newOwner) > 0 && newOwner != nullptr &&
        *newOwner != '\0' && connection.a11yBus == nullptr)
        connection.askForAddress (false);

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
    updateWatches();
}

void AtspiConnection::whenConnected()
{
    const char* name = nullptr;

    if (sd_bus_get_unique_name (a11yBus, &name) < 0 || name == nullptr)
        return;

    ownName = name;

    // Who listens to what is the registry's word alone: its signals are taken from the name's owner
    // (checked in the filter: any client can send a signal to this connection directly), and a
    // listener that leaves the bus is dropped. Both matches are the bus daemon's, read in the filter.
    for (const char* rule :
         { "type='signal',sender='org.a11y.atspi.Registry',path='/org/a11y/atspi/registry',"
           "interface='org.a11y.atspi.Registry'",
           "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
           "interface='org.freedesktop.DBus',member='NameOwnerChanged'" })
        sd_bus_call_method_async (a11yBus, nullptr, busName, busPath, busName, "AddMatch", nullptr, nullptr,
                                  "s", rule);

    sd_bus_call_method_async (a11yBus, nullptr, busName, busPath, busName, "GetNameOwner", ownerArrived, this,
                              "s", registryName);
    askForRegisteredEvents();
    sd_bus_call_method_async (a11yBus, nullptr, registryName, AccessibleTree::rootPath,
                              "org.a11y.atspi.Socket", "Embed", embedReplied, this, "(so)", name,
                              AccessibleTree::rootPath);
}

void AtspiConnection::askForRegisteredEvents()
{
    sd_bus_call_method_async (a11yBus, nullptr, registryName, registryPath, registryInterface,
                              "GetRegisteredEvents", registeredEventsArrived, this, "");
}

int AtspiConnection::filter (sd_bus_message* message, void* self, sd_bus_error*)
{
    auto& connection = *static_cast<AtspiConnection*> (self);
    const char* sender = sd_bus_message_get_sender (message);
    const char *first = nullptr, *second = nullptr, *third = nullptr;

    if (sd_bus_message_is_signal (message, "org.freedesktop.DBus.Local", "Connected"))
    {
        connection.whenConnected();
    }
    else if (sd_bus_message_is_signal (message, registryInterface, nullptr))
    {
        if (sender == nullptr || connection.registryOwner.empty() || connection.registryOwner != sender ||
            sd_bus_message_read (message, "ss", &first, &second) <= 0)
            return 0;

        if (sd_bus_message_is_signal (message, registryInterface, "EventListenerRegistered"))
            connection.listeners.add (first, second);
        else if (sd_bus_message_is_signal (message, registryInterface, "EventListenerDeregistered"))
            connection.listeners.remove (first, second);
    }
    else if (sd_bus_message_is_signal (message, busName, "NameOwnerChanged"))
    {
        if (sender == nullptr || std::strcmp (sender, busName) != 0 ||
            sd_bus_message_read (message, "sss", &first, &second, &third) <= 0)
            return 0;

        if (std::strcmp (first, registryName) == 0)
            connection.registryNamed (third);
        else if (*third == '\0')
            connection.listeners.removeListener (first);
    }

    return 0;
}

int AtspiConnection::ownerArrived (sd_bus_message* reply, void* self, sd_bus_error*)
{
    const char* owner = nullptr;

    // No owner yet: the registry is being started, and its name's change will say who it is.
    if (! sd_bus_message_is_method_error (reply, nullptr) && sd_bus_message_read (reply, "s", &owner) > 0)
    {
        auto& connection = *static_cast<AtspiConnection*> (self);
        connection.registryOwner = owner;
        connection.registrySeen = true;
    }

    return 0;
}

void AtspiConnection::registryNamed (const char* owner)
{
    registryOwner = owner;
    listeners.clear();

    // The first registry is the one this connection's first calls started; one that starts after
    // it knows neither its listeners' wishes from before nor this application: both are asked anew.
    if (*owner != '\0' && std::exchange (registrySeen, true))
    {
        askForRegisteredEvents();
        sd_bus_call_method_async (a11yBus, nullptr, registryName, AccessibleTree::rootPath,
                                  "org.a11y.atspi.Socket", "Embed", embedReplied, this, "(so)",
                                  ownName.c_str(), AccessibleTree::rootPath);
    }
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

    std::vector<std::pair<std::string, std::string>> registered;
    const char* listener = nullptr;
    const char* event = nullptr;

    while (sd_bus_message_read (reply, "(ss)", &listener, &event) > 0)
        registered.emplace_back (listener, event);

    connection.listeners.replaceAll (registered);
    return 0;
}

bool AtspiConnection::isBacklogged (sd_bus* bus) const
{
    uint64_t queued = 0;
    return bus != nullptr && sd_bus_get_n_queued_write (bus, &queued) >= 0 && queued >= maxQueuedMessages;
}

void AtspiConnection::emit (const std::string& path, const char* category, const char* member,
                            const std::string& detail, int detail1, int detail2, const EventValue& value)
{
    if (! isConnected())
        return;

    if (! isListenedTo (std::string (category) + ":" + eventName (member) +
                        (detail.empty() ? "" : ":" + detail)))
        return;

    // A bus that does not take what it is sent misses events rather than holding them all.
    if (isBacklogged (a11yBus))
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
        updateWatches();
}

void AtspiConnection::process()
{
    // A call that runs a nested event loop must not bring the bus back here: calls that could
    // (a button's press) are carried out after their reply.
    if (processing)
        return;

    processing = true;
    whenCallsAreRead();
    const bool sessionHasMore = processTurn (sessionBus);
    const bool a11yHasMore = processTurn (a11yBus);
    processing = false;

    if (std::exchange (dropSessionBus, false))
        close (sessionBus, false);

    if (std::exchange (dropA11yBus, false))
    {
        const char* address = nullptr;
        lostAddress = sd_bus_get_address (a11yBus, &address) >= 0 && address != nullptr ? address : "";
        close (a11yBus, false);

        // The launcher may still be there with a bus of its own; if not, its return is heard of.
        if (sessionBus != nullptr)
            askForAddress (false);
    }

    if (sessionHasMore || a11yHasMore)
        triggerAsyncUpdate();

    // What a backlog held (thousands of messages) goes back to the system once it is written, or
    // the heap keeps it for good.
    if (std::exchange (wasBacklogged, isBacklogged (a11yBus)) && ! wasBacklogged)
        malloc_trim (0);

    updateWatches();
}

// One turn of a bus's messages; true when there are more. While the bus has not taken what was
// written to it, the turn only writes (sd_bus_process writes first, and reads nothing when it
// could write), so a client that never reads its replies stops being read instead of filling
// this program's memory.
bool AtspiConnection::processTurn (sd_bus* bus)
{
    if (bus == nullptr)
        return false;

    for (int i = 0; i < callsPerTurn; ++i)
    {
        if (isBacklogged (bus) && ! isWritable (bus))
            return false;

        const int r = sd_bus_process (bus, nullptr);

        if (r < 0)
        {
            (bus == sessionBus ? dropSessionBus : dropA11yBus) = true;
            return false;
        }

        if (r == 0)
            return false;
    }

    return true;
}

void AtspiConnection::handleAsyncUpdate()
{
    process();
}

void AtspiConnection::updateWatches()
{
    updateWatch (sessionWatch, sessionBus);
    updateWatch (a11yWatch, a11yBus);
}

void AtspiConnection::updateWatch (Watch& watch, sd_bus* bus)
{
    const int fd = bus != nullptr ? sd_bus_get_fd (bus) : -1;
    const int wanted = bus != nullptr ? sd_bus_get_events (bus) : 0;
    short events = (short) ((wanted > 0 ? wanted : 0) & (POLLIN | POLLOUT));

    // Backlogged: woken only when the bus can take more.
    if (isBacklogged (bus))
        events = POLLOUT;

    if (bus == watch.bus && fd == watch.fd && events == watch.events)
        return;

    if (watch.fd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (watch.fd);

    watch = { fd >= 0 ? bus : nullptr, fd, events };

    if (fd >= 0)
        juce::LinuxEventLoop::registerFdCallback (
            fd, [this] (int) { process(); }, events != 0 ? events : (short) POLLIN);
}
} // namespace velmora::accessibility
