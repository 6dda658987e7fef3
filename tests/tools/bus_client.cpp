// A client of the accessibility bus that does what a careless or hostile screen reader could do to
// the program's bridge: bursts of actions, floods of value sets, forged registry signals and calls
// whose replies it never reads. The tests and bench/screen_reader_abuse.sh drive it.
//
//   velmora_bus_client find NAME                  "<bus name> <object path>" of the first object
//                                                 named NAME below the application (depth first,
//                                                 children in order), else of the application
//   velmora_bus_client press NAME COUNT           COUNT DoAction(0) calls, all sent before any reply
//                                                 is read: "true T false F error E"
//   velmora_bus_client set NAME IN_FLIGHT SECONDS FIRST LAST
//                                                 keeps IN_FLIGHT sets of the value in flight for
//                                                 SECONDS, FIRST and LAST in turn, the last one LAST:
//                                                 "sent N answered A errors E" (A + E = N)
//   velmora_bus_client forge COUNT BYTES          COUNT distinct EventListenerRegistered signals whose
//                                                 event is about BYTES long: "forged N", once the
//                                                 program (when it is on the bus) has read them all
//   velmora_bus_client forge-event EVENT          one such signal naming this client and EVENT, then
//                                                 stays connected until standard input closes
//   velmora_bus_client watch SECONDS              "watching", then "<interface>.<member>|<detail>" for
//                                                 each event signal of the program, for SECONDS
//   velmora_bus_client never-read NAME COUNT      COUNT GetChildren calls whose replies are never
//                                                 read: "sent N", then stays until standard input closes
//
// The bus is AT_SPI_BUS_ADDRESS, else the one the session bus's org.a11y.Bus names. The program is
// the registry's child named "Velmora". Exits 1 with a message when what was asked for is not
// there (no bus, no program, no such object), 2 on a usage error.
#include <systemd/sd-bus.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr const char* registryName = "org.a11y.atspi.Registry";
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* registryPath = "/org/a11y/atspi/registry";
constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* eventInterfacePrefix = "org.a11y.atspi.Event.";

struct Reference
{
    std::string name, path;
};

[[noreturn]] void fail (int status, const std::string& message)
{
    std::fprintf (stderr, "velmora_bus_client: %s\n", message.c_str());
    std::exit (status);
}

void check (int r, const char* what)
{
    if (r < 0)
        fail (1, std::string (what) + ": " + std::strerror (-r));
}

// AT_SPI_BUS_ADDRESS, else what the session bus's org.a11y.Bus answers (which starts the bus
// launcher when none runs).
std::string accessibilityBusAddress()
{
    if (const char* address = std::getenv ("AT_SPI_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return address;

    sd_bus* session = nullptr;
    check (sd_bus_open_user (&session), "no session bus");
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const char* address = nullptr;

    if (sd_bus_call_method (session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", &error,
                            &reply, "") < 0 ||
        sd_bus_message_read (reply, "s", &address) < 0 || address == nullptr || *address == '\0')
        fail (1, std::string ("the session bus names no accessibility bus: ") +
                     (error.message != nullptr ? error.message : "no address"));

    std::string result = address;
    sd_bus_message_unref (reply);
    sd_bus_flush_close_unref (session);
    return result;
}

sd_bus* openAccessibilityBus()
{
    sd_bus* bus = nullptr;
    check (sd_bus_new (&bus), "sd_bus_new");
    check (sd_bus_set_address (bus, accessibilityBusAddress().c_str()), "the accessibility bus's address");
    check (sd_bus_set_bus_client (bus, 1), "sd_bus_set_bus_client");
    check (sd_bus_start (bus), "cannot connect to the accessibility bus");
    return bus;
}

std::vector<Reference> childrenOf (sd_bus* bus, const Reference& object)
{
    std::vector<Reference> children;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;

    if (sd_bus_call_method (bus, object.name.c_str(), object.path.c_str(), accessibleInterface, "GetChildren",
                            &error, &reply, "") >= 0 &&
        sd_bus_message_enter_container (reply, 'a', "(so)") >= 0)
    {
        const char* name = nullptr;
        const char* path = nullptr;

        while (sd_bus_message_read (reply, "(so)", &name, &path) > 0)
            children.push_back ({ name, path });
    }

    sd_bus_error_free (&error);
    sd_bus_message_unref (reply);
    return children;
}

// The object's name, or nothing when it does not answer (a client that left).
std::optional<std::string> nameOf (sd_bus* bus, const Reference& object)
{
    char* name = nullptr;

    if (sd_bus_get_property_string (bus, object.name.c_str(), object.path.c_str(), accessibleInterface,
                                    "Name", nullptr, &name) < 0)
        return std::nullopt;

    std::string result = name;
    std::free (name);
    return result;
}

std::optional<Reference> findVelmora (sd_bus* bus)
{
    for (const auto& application : childrenOf (bus, { registryName, rootPath }))
        if (nameOf (bus, application) == "Velmora")
            return application;

    return std::nullopt;
}

Reference velmora (sd_bus* bus)
{
    if (auto found = findVelmora (bus))
        return *found;

    fail (1, "Velmora is not on the accessibility bus");
}

// Depth first, children in order; the depth is bounded in case a tree loops.
std::optional<Reference> findNamed (sd_bus* bus, const Reference& object, const std::string& name,
                                    int depth = 0)
{
    if (nameOf (bus, object) == name)
        return object;

    if (depth < 64)
        for (const auto& child : childrenOf (bus, object))
            if (auto found = findNamed (bus, child, name, depth + 1))
                return found;

    return std::nullopt;
}

// The application's own objects come first: its window has the application's name, and "Velmora"
// means the window (whose children a client asks for). The application itself comes last.
Reference objectNamed (sd_bus* bus, const std::string& name)
{
    const auto application = velmora (bus);

    for (const auto& child : childrenOf (bus, application))
        if (auto found = findNamed (bus, child, name))
            return *found;

    if (nameOf (bus, application) == name)
        return application;

    fail (1, "Velmora has no object named '" + name + "'");
}

// Writes out what sd-bus has queued without reading anything that came in: when the socket is
// full, it waits until it takes more. (sd_bus_flush alone would spin while replies wait unread.)
void writeQueued (sd_bus* bus)
{
    for (;;)
    {
        const int events = sd_bus_get_events (bus);
        check (events, "the bus went away");

        if ((events & POLLOUT) == 0)
            return;

        pollfd socket { sd_bus_get_fd (bus), POLLOUT, 0 };
        poll (&socket, 1, 1000);
        check (sd_bus_flush (bus), "the bus took no more");
    }
}

void sendWithoutReading (sd_bus* bus, sd_bus_message* message)
{
    // Asked for, the cookie keeps a call expecting its reply: without it sd-bus marks the call as
    // wanting none, and the program would not answer.
    uint64_t cookie = 0;
    check (sd_bus_send (bus, message, &cookie), "sd_bus_send");
    sd_bus_message_unref (message);
    writeQueued (bus);
}

// Reads and dispatches until the condition holds or the deadline passes.
template <typename Condition>
void processUntil (sd_bus* bus, std::chrono::steady_clock::time_point deadline, Condition done)
{
    while (! done())
    {
        const auto now = std::chrono::steady_clock::now();

        if (now >= deadline)
            return;

        const int r = sd_bus_process (bus, nullptr);
        check (r, "the bus went away");

        if (r == 0)
            sd_bus_wait (
                bus,
                (uint64_t) std::chrono::duration_cast<std::chrono::microseconds> (deadline - now).count());
    }
}

constexpr auto forever = std::chrono::steady_clock::time_point::max();

std::chrono::steady_clock::time_point secondsFromNow (double seconds)
{
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration> (
               std::chrono::duration<double> (seconds));
}

// Blocks until standard input reaches its end.
void waitForEndOfInput()
{
    char buffer[256];

    while (read (STDIN_FILENO, buffer, sizeof (buffer)) > 0)
    {
    }
}

long long number (const char* text, long long minimum)
{
    char* end = nullptr;
    const long long value = std::strtoll (text, &end, 10);

    if (end == text || *end != '\0' || value < minimum)
        fail (2, std::string ("not a count: ") + text);

    return value;
}

double realNumber (const char* text)
{
    char* end = nullptr;
    const double value = std::strtod (text, &end);

    if (end == text || *end != '\0')
        fail (2, std::string ("not a number: ") + text);

    return value;
}

// Replies to calls sent with sd_bus_call_async, counted by kind.
struct Tally
{
    long long pending = 0, yes = 0, no = 0, errors = 0;

    static int replied (sd_bus_message* reply, void* self, sd_bus_error*)
    {
        auto& tally = *static_cast<Tally*> (self);
        int answer = 0;
        --tally.pending;

        if (sd_bus_message_is_method_error (reply, nullptr))
            ++tally.errors;
        else if (! sd_bus_message_has_signature (reply, "b"))
            ++tally.yes; // a Set's empty reply
        else if (sd_bus_message_read (reply, "b", &answer) > 0)
            ++(answer != 0 ? tally.yes : tally.no);
        else
            ++tally.errors;

        return 0;
    }
};

void callAsync (sd_bus* bus, sd_bus_message* call, Tally& tally)
{
    check (sd_bus_call_async (bus, nullptr, call, Tally::replied, &tally, 0), "sd_bus_call_async");
    sd_bus_message_unref (call);
    ++tally.pending;
}

int press (sd_bus* bus, const std::string& name, long long count)
{
    const auto object = objectNamed (bus, name);
    Tally tally;

    for (long long n = 0; n < count; ++n)
    {
        sd_bus_message* call = nullptr;
        check (sd_bus_message_new_method_call (bus, &call, object.name.c_str(), object.path.c_str(),
                                               "org.a11y.atspi.Action", "DoAction"),
               "DoAction");
        check (sd_bus_message_append (call, "i", 0), "DoAction");
        callAsync (bus, call, tally);
    }

    writeQueued (bus);
    processUntil (bus, forever, [&] { return tally.pending == 0; });
    std::printf ("true %lld false %lld error %lld\n", tally.yes, tally.no, tally.errors);
    return 0;
}

int set (sd_bus* bus, const std::string& name, long long inFlight, double seconds, double first, double last)
{
    const auto object = objectNamed (bus, name);
    Tally tally;
    long long sent = 0;

    // Even calls set FIRST, odd ones LAST.
    const auto sendOne = [&]
    {
        sd_bus_message* call = nullptr;
        check (sd_bus_message_new_method_call (bus, &call, object.name.c_str(), object.path.c_str(),
                                               "org.freedesktop.DBus.Properties", "Set"),
               "Set");
        check (sd_bus_message_append (call, "ssv", "org.a11y.atspi.Value", "CurrentValue", "d",
                                      sent % 2 == 0 ? first : last),
               "Set");
        callAsync (bus, call, tally);
        ++sent;
    };

    const auto end = secondsFromNow (seconds);

    while (std::chrono::steady_clock::now() < end)
    {
        while (tally.pending < inFlight)
            sendOne();

        writeQueued (bus);
        processUntil (bus, end, [&] { return tally.pending < inFlight; });
    }

    // The last call sent sets LAST: one more when the last one set FIRST.
    if (sent % 2 == 1)
        sendOne();

    writeQueued (bus);
    processUntil (bus, forever, [&] { return tally.pending == 0; });
    std::printf ("sent %lld answered %lld errors %lld\n", sent, tally.yes + tally.no, tally.errors);
    return 0;
}

void emitListenerRegistered (sd_bus* bus, const char* listener, const std::string& event)
{
    sd_bus_message* signal = nullptr;
    check (sd_bus_message_new_signal (bus, &signal, registryPath, registryName, "EventListenerRegistered"),
           "EventListenerRegistered");
    check (sd_bus_message_append (signal, "ss", listener, event.c_str()), "EventListenerRegistered");
    sendWithoutReading (bus, signal);
}

const char* ownName (sd_bus* bus)
{
    const char* name = nullptr;
    check (sd_bus_get_unique_name (bus, &name), "no unique name on the bus");
    return name;
}

int forge (sd_bus* bus, long long count, long long bytes)
{
    // Looked for first: once the signals are on their way, the program answers nothing until it
    // has read them.
    const auto program = findVelmora (bus);
    const char* listener = ownName (bus);

    for (long long n = 0; n < count; ++n)
    {
        auto event = "object:forged-" + std::to_string (n) + ":";
        event.resize (std::max<size_t> (event.size(), (size_t) bytes), 'x');
        emitListenerRegistered (bus, listener, event);
    }

    // The bus keeps each sender's messages in order: the program's answer to a ping sent after the
    // signals means it has read them all.
    if (program)
    {
        sd_bus_message* call = nullptr;
        sd_bus_message* reply = nullptr;
        check (sd_bus_message_new_method_call (bus, &call, program->name.c_str(), program->path.c_str(),
                                               "org.freedesktop.DBus.Peer", "Ping"),
               "Ping");
        if (sd_bus_call (bus, call, 600 * 1000 * 1000ULL, nullptr, &reply) < 0)
            std::fprintf (stderr,
                          "velmora_bus_client: the program did not answer a ping after the signals\n");

        sd_bus_message_unref (reply);
        sd_bus_message_unref (call);
    }

    std::printf ("forged %lld\n", count);
    return 0;
}

int forgeEvent (sd_bus* bus, const std::string& event)
{
    emitListenerRegistered (bus, ownName (bus), event);

    // Connected as an ordinary client is: reading what comes, until told to go.
    for (;;)
    {
        while (sd_bus_process (bus, nullptr) > 0)
        {
        }

        const int events = sd_bus_get_events (bus);
        check (events, "the bus went away");
        pollfd ends[] = { { STDIN_FILENO, POLLIN, 0 }, { sd_bus_get_fd (bus), (short) events, 0 } };
        poll (ends, 2, -1);

        if (ends[0].revents != 0)
        {
            char buffer[256];

            if (read (STDIN_FILENO, buffer, sizeof (buffer)) <= 0)
                return 0;
        }

        if ((ends[1].revents & (POLLHUP | POLLERR)) != 0)
            return 0;
    }
}

int showEvent (sd_bus_message* signal, void*, sd_bus_error*)
{
    const char* interface = sd_bus_message_get_interface (signal);
    const char* detail = nullptr;

    if (interface == nullptr ||
        std::strncmp (interface, eventInterfacePrefix, std::strlen (eventInterfacePrefix)) != 0)
        return 0;

    if (sd_bus_message_read (signal, "s", &detail) < 0)
        detail = "";

    std::printf ("%s.%s|%s\n", interface, sd_bus_message_get_member (signal), detail);
    return 0;
}

int watch (sd_bus* bus, double seconds)
{
    const auto program = velmora (bus);
    const auto rule = "type='signal',sender='" + program.name + "'";
    check (sd_bus_add_match (bus, nullptr, rule.c_str(), showEvent, nullptr), "AddMatch");
    std::printf ("watching\n");
    const auto end = secondsFromNow (seconds);
    processUntil (bus, end, [] { return false; });
    return 0;
}

int neverRead (sd_bus* bus, const std::string& name, long long count)
{
    const auto object = objectNamed (bus, name);

    for (long long n = 0; n < count; ++n)
    {
        sd_bus_message* call = nullptr;
        check (sd_bus_message_new_method_call (bus, &call, object.name.c_str(), object.path.c_str(),
                                               accessibleInterface, "GetChildren"),
               "GetChildren");
        sendWithoutReading (bus, call);
    }

    std::printf ("sent %lld\n", count);
    waitForEndOfInput();
    // Closed as it is, replies unread.
    sd_bus_close (bus);
    return 0;
}

[[noreturn]] void usage()
{
    std::fprintf (stderr, "usage: velmora_bus_client find NAME\n"
                          "       velmora_bus_client press NAME COUNT\n"
                          "       velmora_bus_client set NAME IN_FLIGHT SECONDS FIRST LAST\n"
                          "       velmora_bus_client forge COUNT BYTES\n"
                          "       velmora_bus_client forge-event EVENT\n"
                          "       velmora_bus_client watch SECONDS\n"
                          "       velmora_bus_client never-read NAME COUNT\n");
    std::exit (2);
}
} // namespace

int main (int argc, char** argv)
{
    // Every line as it is printed: a script waits for "watching" or "sent N" while this runs on.
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    const std::string command = argc > 1 ? argv[1] : "";
    const auto takes = [&] (int wanted)
    {
        if (argc != wanted + 2)
            usage();
    };

    // The arguments are checked before the bus is touched.
    if (command == "find")
    {
        takes (1);
        auto* bus = openAccessibilityBus();
        const auto object = objectNamed (bus, argv[2]);
        std::printf ("%s %s\n", object.name.c_str(), object.path.c_str());
        return 0;
    }

    if (command == "press")
    {
        takes (2);
        const auto count = number (argv[3], 0);
        return press (openAccessibilityBus(), argv[2], count);
    }

    if (command == "set")
    {
        takes (5);
        const auto inFlight = number (argv[3], 1);
        const auto seconds = realNumber (argv[4]);
        const auto first = realNumber (argv[5]);
        const auto last = realNumber (argv[6]);
        return set (openAccessibilityBus(), argv[2], inFlight, seconds, first, last);
    }

    if (command == "forge")
    {
        takes (2);
        const auto count = number (argv[2], 0);
        const auto bytes = number (argv[3], 0);
        return forge (openAccessibilityBus(), count, bytes);
    }

    if (command == "forge-event")
    {
        takes (1);
        return forgeEvent (openAccessibilityBus(), argv[2]);
    }

    if (command == "watch")
    {
        takes (1);
        const auto seconds = realNumber (argv[2]);
        return watch (openAccessibilityBus(), seconds);
    }

    if (command == "never-read")
    {
        takes (2);
        const auto count = number (argv[3], 0);
        return neverRead (openAccessibilityBus(), argv[2], count);
    }

    usage();
}
