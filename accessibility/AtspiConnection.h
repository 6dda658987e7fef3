#pragma once

#include <juce_events/juce_events.h>

#include <systemd/sd-bus.h>

#include <functional>
#include <string>
#include <vector>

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
// closes quietly and the program goes on without it.
//
// Once connected it embeds the application in the registry, and it learns from the registry which
// events clients listen to, so that nothing is sent while no screen reader listens.
class AtspiConnection : private juce::AsyncUpdater
{
public:
    // publishObjects: called once the accessibility bus is connected, to publish the objects on it.
    // embedded: called once the registry has taken the application in, so that what happened
    // before (the window's activation at start) can be told.
    AtspiConnection (std::function<void (sd_bus*)> publishObjects, std::function<void()> embedded);
    ~AtspiConnection() override;

    bool isConnected() const noexcept { return a11yBus != nullptr && embedded; }
    const std::string& uniqueName() const noexcept { return ownName; }

    // Whether some client listens to an event ("object:state-changed:focused", "window:activate").
    bool isListenedTo (const std::string& event) const;

    using EventValue = AtspiEventValue;

    // Sends an AT-SPI event signal from an object, if some client listens to it.
    // category: "object" or "window"; member: the signal ("StateChanged"); detail: "focused".
    void emit (const std::string& path, const char* category, const char* member, const std::string& detail,
               int detail1, int detail2, const EventValue& value = {});

    // Lets the socket carry out what was queued while handling a call.
    void flush();

private:
    std::function<void (sd_bus*)> publish;
    std::function<void()> whenEmbedded;
    sd_bus* sessionBus = nullptr;
    sd_bus* a11yBus = nullptr;
    std::string ownName;
    bool embedded = false;
    bool processing = false;
    bool dropSessionBus = false;
    bool dropA11yBus = false;
    int watchedFd = -1;
    short watchedEvents = 0;
    sd_bus* watchedBus = nullptr;
    std::vector<std::string> listened;

    void connectTo (const char* address);
    void whenConnected();
    void process();
    void handleAsyncUpdate() override;
    void updateWatch();
    void close (sd_bus*& bus);

    static int addressArrived (sd_bus_message* reply, void* self, sd_bus_error* error);
    static int filter (sd_bus_message* message, void* self, sd_bus_error* error);
    static int embedReplied (sd_bus_message* reply, void* self, sd_bus_error* error);
    static int registeredEventsArrived (sd_bus_message* reply, void* self, sd_bus_error* error);
    static int listenerRegistered (sd_bus_message* message, void* self, sd_bus_error* error);
    static int listenerDeregistered (sd_bus_message* message, void* self, sd_bus_error* error);
};
} // namespace velmora::accessibility
