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

namespace
{
// Counts the echo lines ("<path> <- f:<value> ") that have reached the file so far.
class EchoCounter
{
public:
    explicit EchoCounter (const char* path) : file (std::fopen (path, "rb")) {}
    ~EchoCounter()
    {
        if (file != nullptr)
            std::fclose (file);
    }

    long long count()
    {
        if (file == nullptr)
            return 0;

        char buffer[65536];
        std::clearerr (file);

        for (size_t n; (n = std::fread (buffer, 1, sizeof buffer, file)) > 0;)
        {
            carry.append (buffer, n);
            size_t at = 0;

            for (size_t hit; (hit = carry.find (marker, at)) != std::string::npos; at = hit + marker.size())
                ++echoes;

            // Keep only a tail that may hold the start of a marker split across reads.
            const size_t keep = std::min (carry.size() - at, marker.size() - 1);
            carry.erase (0, carry.size() - keep);
        }

        return echoes;
    }

private:
    std::FILE* file;
    const std::string marker = " <- f:";
    std::string carry;
    long long echoes = 0;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s ECHO_FILE [VALID_MESSAGES] [PORT]\n", argv[0]);
        return 2;
    }

    EchoCounter echoes (argv[1]);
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
