#pragma once

#include "EventListeners.h"

#include <juce_events/juce_events.h>

#include <systemd/sd-bus.h>

#include <functional>
#include <string>

namespace velmora::accessibility
{
// The value an AT-SPI event carries.
struct AtspiEventValue
{
    enum class Type
    {
        none,
        string,
        integer,
        reference
    } type = Type::none;
    std::string text;
    int number = 0;
};

// The connection to the accessibility bus, driven by its socket through JUCE's event loop on the
// message thread: no thread and no timer of its own.
//
// Finding the bus: AT_SPI_BUS_ADDRESS when set, else the session bus's org.a11y.Bus service
// (which starts the bus launcher when needed). Without either, or with NO_AT_BRIDGE=1, it stays
// idle and silent, as a program without accessibility support would. When the bus goes away it
// closes quietly and the program goes on without it; when a bus launcher appears on the session
// bus again, it connects to the new bus.
//
// Once connected it embeds the application in the registry, and it learns from the registry (and
// only from the registry) which events clients listen to, so that nothing is sent while no screen
// reader listens.
//
// The bus is outside input, so what it can cost is bounded: calls are answered a turn's worth at a
// time, between the window's own events; while the bus does not take what was written to it,
// events are dropped and no further calls are read; closing waits for it only briefly.
class AtspiConnection : private juce::AsyncUpdater
{
public:
    // Past this many messages waiting to be written, events are dropped and calls wait unread.
    static constexpr uint64_t maxQueuedMessages = 4096;
    // How long closing waits for the bus to take what is still queued.
    static constexpr int closingWaitMs = 250;

    // publishObjects: called once the accessibility bus is connected, to publish the objects on it.
    // embedded: called once the registry has taken the application in, so that what happened
    // before (the window's activation at start) can be told.
    // beforeCalls: called before each turn of calls is read.
    AtspiConnection (std::function<void (sd_bus*)> publishObjects, std::function<void()> embedded,
                     std::function<void()> beforeCalls);
    ~AtspiConnection() override;

    bool isConnected() const noexcept { return a11yBus != nullptr && embedded; }
    const std::string& uniqueName() const noexcept { return ownName; }

    // Whether some client listens to an event ("object:state-changed:focused", "window:activate").
    bool isListenedTo (const std::string& event) const { return listeners.isListenedTo (event); }

    using EventValue = AtspiEventValue;

    // Sends an AT-SPI event signal from an object, if some client listens to it.
    // category: "object" or "window"; member: the signal ("StateChanged"); detail: "focused".
    void emit (const std::string& path, const char* category, const char* member, const std::string& detail,
               int detail1, int detail2, const EventValue& value = {});

    // Lets the socket carry out what was queued outside a turn of calls.
    void flush();

private:
    // A bus's socket as JUCE's event loop watches it.
    struct Watch
    {
        sd_bus* bus = nullptr;
        int fd = -1;
        short events = 0;
    };

    std::function<void (sd_bus*)> publish;
    std::function<void()> whenEmbedded;
    std::function<void()> whenCallsAreRead;
    sd_bus* sessionBus = nullptr;
    sd_bus* a11yBus = nullptr;
    std::string ownName;
    std::string registryOwner;
    std::string lostAddress;
    bool embedded = false;
    bool registrySeen = false;
    bool processing = false;
    bool dropSessionBus = false;
    bool dropA11yBus = false;
    bool wasBacklogged = false;
    Watch sessionWatch, a11yWatch;
    EventListeners listeners;

    void askForAddress (bool startLauncher);
    void connectTo (const char* address);
    void whenConnected();
    void askForRegisteredEvents();
    void process();
    bool processTurn (sd_bus* bus);
    void handleAsyncUpdate() override;
    void updateWatches();
    void updateWatch (Watch& watch, sd_bus* bus);
    void close (sd_bus*& bus, bool waitForQueued);
    bool isBacklogged (sd_bus* bus) const;
    void registryNamed (const char* owner);

    static int addressArrived (sd_bus_message* reply, void* self, sd_bus_error* error);
    static int launcherChanged (sd_bus_message* message, void* self, sd_bus_error* error);
    static int filter (sd_bus_message* message, void* self, sd_bus_error* error);
    static int ownerArrived (sd_bus_message* reply, void* self, sd_bus_error* error);
    static int embedReplied (sd_bus_message* reply, void* self, sd_bus_error* error);
    static int registeredEventsArrived (sd_bus_message* reply, void* self, sd_bus_error* error);
};
} // namespace velmora::accessibility
