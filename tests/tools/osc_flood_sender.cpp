// Floods a running Velmora with OSC traffic and reports what it took.
//
//   velmora_osc_flood ECHO_FILE [VALID_MESSAGES] [PORT]
//
// ECHO_FILE is where the program's standard output goes. Each echo line there acknowledges one
// valid message, which paces the flood so that no datagram is lost on loopback (see OscFlood.h).
// Prints "name value" lines; exits 1 when the program stopped taking messages.
#include "OscFlood.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s ECHO_FILE [VALID_MESSAGES] [PORT]\n", argv[0]);
        return 2;
    }

    velmora::flood::EchoCounter echoes (argv[1]);
    const long long before = echoes.count();

    velmora::flood::Plan plan;
    plan.validMessages = argc > 2 ? std::atoll (argv[2]) : 100000;
    plan.port = argc > 3 ? argv[3] : "7770";
    plan.acknowledged = [&] { return echoes.count() - before; };

    const auto figures = velmora::flood::send (plan);

    std::printf ("valid_sent %lld\n", figures.validSent);
    std::printf ("echoes %lld\n", echoes.count() - before);
    std::printf ("junk_sent %lld\n", figures.junkSent);
    std::printf ("junk_bytes %lld\n", figures.junkBytes);
    std::printf ("seconds %.3f\n", figures.seconds);
    std::printf ("valid_per_second %.0f\n", (double) figures.validSent / figures.seconds);
    const long long datagrams = figures.validSent + figures.junkSent;
    std::printf ("datagrams_per_second %.0f\n", (double) datagrams / figures.seconds);

    if (figures.stalled)
    {
        std::fprintf (stderr, "the program stopped echoing after %lld of %lld valid messages\n",
                      echoes.count() - before, figures.validSent);
        return 1;
    }

    return 0;
}
