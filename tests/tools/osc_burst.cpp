// Sends a burst of OSC messages at a running Velmora as fast as liblo sends them, with no pacing:
// what the receiver cannot take in time the network drops.
//
//   velmora_osc_burst COUNT [PORT]
//
// Sends COUNT "omegaVac" messages (type string "fsf", values 1..5 in turn) to 127.0.0.1.
#include <lo/lo.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3 || std::atoll (argv[1]) <= 0)
    {
        std::fprintf (stderr, "usage: velmora_osc_burst COUNT [PORT]\n");
        return 2;
    }

    const long long count = std::atoll (argv[1]);
    lo_address address = lo_address_new ("127.0.0.1", argc == 3 ? argv[2] : "7770");
    long long failed = 0;

    for (long long n = 0; n < count; ++n)
        if (lo_send (address, "omegaVac", "fsf", (float) (1 + n % 5), "x", 1.0f) < 0)
            ++failed;

    lo_address_free (address);
    std::printf ("sent %lld messages, %lld refused by the socket\n", count - failed, failed);
    return 0;
}
