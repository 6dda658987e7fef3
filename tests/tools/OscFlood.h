#pragma once

// A flood of OSC traffic at a UDP port: valid "omegaVac" and "omegaB_DM" messages, each followed
// by one malformed datagram. Shared by the in-process flood test and the stand-alone sender that
// the program-level test runs. Plain C++ and liblo: no JUCE.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace velmora::flood
{
// Valid message n: even n go to "omegaVac", odd n to "omegaB_DM", both "fsf". The values stay
// inside the sliders' ranges and land on their steps, so the last ones sent are what the
// sliders must end on.
const char* validPath (long long n);
float validValue (long long n);
double fileNumberFor (float value); // what the file-number slider makes of a valid value
double blendFor (float value);      // what the blend slider makes of one
std::vector<char> validDatagram (long long n);

// The kinds of malformed datagram, taken in turn; every 64th is a large one.
enum class Junk
{
    zeroLength,
    truncated,
    badTypeTag,
    wrongPath,
    randomBytes,
    large
};

Junk junkKindFor (long long n);
const char* junkName (Junk kind);
std::vector<char> junkDatagram (Junk kind, std::mt19937& random);

struct Plan
{
    const char* host = "127.0.0.1";
    const char* port = "7770";
    long long validMessages = 100000;

    // Valid messages the receiver has taken so far. The sender keeps at most `window` valid
    // messages (and as many malformed ones) unanswered, and sends a large datagram only when
    // nothing is outstanding, so the receiver's socket buffer never overflows and loopback
    // drops nothing: every valid message sent must be taken.
    std::function<long long()> acknowledged;
    long long window = 32;

    // Gives up when the receiver takes nothing for this long (a lost or ignored message).
    int stallMs = 10000;

    // Called on the sender's thread after each valid message and its malformed partner.
    std::function<void (long long validSent)> afterEach;
};

struct Figures
{
    long long validSent = 0;
    long long junkSent = 0;
    long long junkBytes = 0;
    long long junkOfKind[6] = {};
    double seconds = 0.0;
    bool stalled = false;
};

// Counts the echo lines ("<path> <- f:<value> ") that the program has printed into a file so far:
// it prints one for each valid message it takes. Reads on from where it stopped.
class EchoCounter
{
public:
    explicit EchoCounter (const char* path);
    ~EchoCounter();
    EchoCounter (const EchoCounter&) = delete;
    EchoCounter& operator= (const EchoCounter&) = delete;

    long long count();

private:
    std::FILE* file;
    std::string carry;
    long long echoes = 0;
};

// Sends the flood from two real sockets: liblo's client for the even valid messages, a plain
// UDP socket for the odd ones and for every malformed datagram. Returns when every valid
// message has been acknowledged, or on a stall.
Figures send (const Plan& plan);
} // namespace velmora::flood
