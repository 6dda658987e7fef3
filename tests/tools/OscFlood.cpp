/*
 * Floods an OSC receiver over UDP with valid messages, each followed by one junk datagram, and
 * measures whether the valid ones keep being answered. The message number alone decides a valid
 * message's path and value and the kind of junk after it, while the junk's contents come from a
 * generator with a fixed seed. The sending loop is paced by the plan's count of acknowledged
 * messages and gives up when that count stops moving. A separate counter finds echo markers in a
 * file that may still be growing.
 */
#include "OscFlood.h"

#include <lo/lo.h>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace velmora::flood
{
namespace
{
using Clock = std::chrono::steady_clock;

// Only a leading 'f' takes the given value; later ones are 0.5, and any other letter adds the
// string "flood". So "fsf" with 3.0 carries 3.0, "flood", 0.5.
std::vector<char> serialise (const char* path, const char* types, float first)
{
    lo_message message = lo_message_new();

    for (const char* t = types; *t != 0; ++t)
    {
        if (*t == 'f')
            lo_message_add_float (message, t == types ? first : 0.5f);
        else
            lo_message_add_string (message, "flood");
    }

    size_t size = 0;
    auto* data = static_cast<char*> (lo_message_serialise (message, path, nullptr, &size));
    // With no buffer passed in, liblo allocates one that the caller must free, so the bytes are
    // copied out first.
    std::vector<char> bytes (data, data + size);
    std::free (data);
    lo_message_free (message);
    return bytes;
}

// The table must not be empty, or size() - 1 wraps round. The result refers into the table and
// lives only as long as it does.
template <typename T>
const T& pick (const std::vector<T>& table, std::mt19937& random)
{
    return table[std::uniform_int_distribution<size_t> (0, table.size() - 1) (random)];
}

std::vector<char> randomBytes (size_t size, std::mt19937& random)
{
    std::vector<char> bytes (size);

    for (auto& b : bytes)
        b = (char) random();

    return bytes;
}

// A valid message whose type tag is replaced: no comma, unknown letters, too few or too many
// arguments for the data that follows, or a tag that does not fit "fsf".
std::vector<char> withBadTypeTag (std::mt19937& random)
{
    static const std::vector<std::string> tags { "fsf",  ",fsX",  ",fs", ",f",   ",fsfff",
                                                 ",ssf", ",\x7f", ",",   ",fsff" };
    const std::string path = "omegaVac";
    const auto valid = serialise (path.c_str(), "fsf", 3.0f);
    // OSC ends a string with a null and pads it to a multiple of four: 8 characters take (8 + 4) &
    // ~3 = 12 bytes, so the arguments start at 20.
    const size_t pathSize = (path.size() + 4) & ~size_t (3);
    const size_t argumentsStart = pathSize + 8; // ",fsf" and its padding

    std::vector<char> bytes (valid.begin(), valid.begin() + (long) pathSize);
    std::string tag = pick (tags, random);
    // The new tag is padded by the same rule, so the arguments stay aligned even when their offset
    // moves: ",fs" takes 4 bytes, ",fsX" takes 8.
    tag.resize ((tag.size() + 4) & ~size_t (3), '\0');
    bytes.insert (bytes.end(), tag.begin(), tag.end());
    bytes.insert (bytes.end(), valid.begin() + (long) argumentsStart, valid.end());
    return bytes;
}

// Sends bytes exactly as given, without liblo building the message. If the host cannot be resolved
// or no socket opened, fd stays -1 and send does nothing.
class PlainSocket
{
public:
    PlainSocket (const char* host, const char* port)
    {
        addrinfo hints {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;

        if (getaddrinfo (host, port, &hints, &target) == 0)
            fd = socket (target->ai_family, target->ai_socktype, target->ai_protocol);
    }

    ~PlainSocket()
    {
        if (fd >= 0)
            close (fd);

        if (target != nullptr)
            freeaddrinfo (target);
    }

    void send (const std::vector<char>& bytes)
    {
        // An empty vector still sends a datagram, one with no payload, which UDP allows.
        if (fd >= 0)
            sendto (fd, bytes.data(), bytes.size(), 0, target->ai_addr, target->ai_addrlen);
    }

private:
    addrinfo* target = nullptr;
    int fd = -1;
};
} // namespace

const char* validPath (long long n)
{
    return n % 2 == 0 ? "omegaVac" : "omegaB_DM";
}

// For even n the values run 1.25, 2.25 up to 5.25 and start again at n = 10. For odd n they are
// thousandths: n = 1 gives 0.007, n = 287 gives 2009 % 2001 = 8, so 0.008.
float validValue (long long n)
{
    if (n % 2 == 0)
        return (float) (1 + (n / 2) % 5) + 0.25f; // file numbers 1 to 5, a quarter above
    return (float) ((n * 7) % 2001) * 0.001f;     // blend steps 0 to 2
}

// The cast drops the fraction, so 3.25 means file 3.
double fileNumberFor (float value)
{
    return (double) (int) value;
}

// Rounds to the nearest thousandth in double, which removes the float's error: 0.007f gives floor
// (7.5) = 7 steps, so 0.007.
double blendFor (float value)
{
    return std::floor ((double) value / 0.001 + 0.5) * 0.001;
}

std::vector<char> validDatagram (long long n)
{
    return serialise (validPath (n), "fsf", validValue (n));
}

// Every 64th message, from n = 63, is followed by a large datagram; the rest cycle through the
// kinds numbered 0 to 4.
Junk junkKindFor (long long n)
{
    return n % 64 == 63 ? Junk::large : static_cast<Junk> (n % 5);
}

const char* junkName (Junk kind)
{
    // Indexed by the enum's value, so the order must follow that of Junk.
    static const char* names[] = { "zero length", "truncated",    "bad type tag",
                                   "wrong path",  "random bytes", "large" };
    return names[(int) kind];
}

std::vector<char> junkDatagram (Junk kind, std::mt19937& random)
{
    // Near misses of the two paths, none with a pattern character (liblo would match those).
    static const std::vector<std::string> wrongPaths { "omegaVa",    "/omegaVac", "omegaVacc", "omegab_dm",
                                                       "omegaB_DM/", "",          "OMEGAVAC",  "x" };

    switch (kind)
    {
    case Junk::zeroLength:
        return {};

    case Junk::truncated:
    {
        auto bytes = validDatagram ((long long) random());
        // At least one byte stays and at least one is lost, so this is never the zero-length case
        // nor a whole message.
        bytes.resize (std::uniform_int_distribution<size_t> (1, bytes.size() - 1) (random));
        return bytes;
    }

    case Junk::badTypeTag:
        return withBadTypeTag (random);

    case Junk::wrongPath:
        return serialise (pick (wrongPaths, random).c_str(), "fsf", 2.0f);

    case Junk::randomBytes:
        return randomBytes (std::uniform_int_distribution<size_t> (1, 512) (random), random);

    case Junk::large:
        if (random() % 2 == 0)
            return randomBytes (60000, random);
        // Path, tag and arguments take 59964 + 8 + 16 = 59988 bytes, still within the 65507 that
        // one IPv4 UDP datagram can carry.
        return serialise (std::string (59960, 'o').c_str(), "fsf", 2.0f); // a path nobody knows
    }

    return {};
}

// plan.acknowledged() must count from zero at the start of this call, since it is subtracted from
// the messages sent here. After a stall the figures cover what was sent until then.
Figures send (const Plan& plan)
{
    Figures figures;
    lo_address client = lo_address_new (plan.host, plan.port);
    PlainSocket plain (plan.host, plan.port);
    std::mt19937 random (7770);
    const auto start = Clock::now();

    // Waits until at most `outstanding` valid messages are unanswered; false on a stall.
    auto waitFor = [&] (long long outstanding)
    {
        long long last = plan.acknowledged();
        auto lastProgress = Clock::now();

        for (int spins = 0; figures.validSent - last > outstanding; ++spins)
        {
            if (spins < 64)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for (std::chrono::microseconds (50));

            const long long now = plan.acknowledged();

            if (now != last)
            {
                last = now;
                // Progress restarts the clock, so stallMs limits the time without any new answer,
                // not the whole wait.
                lastProgress = Clock::now();
            }
            else if (Clock::now() - lastProgress > std::chrono::milliseconds (plan.stallMs))
            {
                return false;
            }
        }

        return true;
    };

    for (long long n = 0; n < plan.validMessages && ! figures.stalled; ++n)
    {
        // Leaves room for the message about to go out: with a window of 1, each valid message
        // waits for the answer to the one before.
        if (! waitFor (plan.window - 1))
        {
            figures.stalled = true;
            break;
        }

        if (n % 2 == 0)
            lo_send (client, validPath (n), "fsf", validValue (n), "flood", 0.5f);
        else
            plain.send (validDatagram (n));

        ++figures.validSent;

        const Junk kind = junkKindFor (n);

        // validSent already includes the message just sent, so this waits for that answer too; no
        // valid message is then still queued beside the large datagram.
        if (kind == Junk::large && ! waitFor (0))
        {
            figures.stalled = true;
            break;
        }

        const auto junk = junkDatagram (kind, random);
        plain.send (junk);
        ++figures.junkSent;
        ++figures.junkOfKind[(int) kind];
        figures.junkBytes += (long long) junk.size();

        if (plan.afterEach)
            plan.afterEach (figures.validSent);
    }

    // The last answers are part of the measured time. After a stall there is no second wait.
    if (! figures.stalled && ! waitFor (0))
        figures.stalled = true;

    figures.seconds = std::chrono::duration<double> (Clock::now() - start).count();
    lo_address_free (client);
    return figures;
}
// The file is opened only here; if that fails, count() returns 0 from then on.
EchoCounter::EchoCounter (const char* path) : file (std::fopen (path, "rb")) {}

EchoCounter::~EchoCounter()
{
    if (file != nullptr)
        std::fclose (file);
}

// Reads on from where the last call stopped and returns the running total, so repeated calls do
// not count an echo twice.
long long EchoCounter::count()
{
    static const std::string marker = " <- f:";

    if (file == nullptr)
        return 0;

    char buffer[65536];
    // Clears the end-of-file state left by the previous call, which could otherwise keep fread
    // from seeing text added since.
    std::clearerr (file);

    for (size_t n; (n = std::fread (buffer, 1, sizeof buffer, file)) > 0;)
    {
        carry.append (buffer, n);
        size_t at = 0;

        for (size_t hit; (hit = carry.find (marker, at)) != std::string::npos; at = hit + marker.size())
            ++echoes;

        // Keep only a tail that may hold the start of a marker split across reads.
        const size_t keep = std::min (carry.size() - at, marker.size() - 1);
        // At most 5 of the marker's 6 characters stay, and none from before the last hit. A read
        // ending in " <- " followed by one starting with "f:" thus counts once.
        carry.erase (0, carry.size() - keep);
    }

    return echoes;
}
} // namespace velmora::flood
