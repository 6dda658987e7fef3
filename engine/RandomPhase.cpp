#include "RandomPhase.h"

#include <cstddef>
#include <cstdint>

namespace velmora
{
namespace
{
// glibc's rand() is random() (see rand(3)), whose state array also records the generator's
// position. setstate() hands us that array; the reentrant random_r() then steps it without
// the global lock, and setstate() hands it back with the new position. The reentrant
// interface needs a valid state of its own to hold while it is not borrowing the global one,
// and setstate() needs one to put in the global place meanwhile: these two small arrays.
constexpr size_t stateBytes = 128; // the size glibc itself uses

struct BorrowedGenerator
{
    alignas (int32_t) char globalStandIn[stateBytes] = {};
    alignas (int32_t) char idleState[stateBytes] = {};
    random_data reentrant {};

    BorrowedGenerator()
    {
        random_data standIn {};
        initstate_r (1, globalStandIn, stateBytes, &standIn);
        initstate_r (1, idleState, stateBytes, &reentrant);
    }
};

BorrowedGenerator& borrowed()
{
    static BorrowedGenerator generator;
    return generator;
}
} // namespace

void drawRandomPhases (double* phases, int count, int stride)
{
    BorrowedGenerator& g = borrowed();
    char* const global = setstate (g.globalStandIn);

    if (global == nullptr || setstate_r (global, &g.reentrant) != 0)
    {
        if (global != nullptr)
            setstate (global);

        for (int i = 0; i < count; ++i)
            phases[(size_t) i * (size_t) stride] = randomPhase();

        return;
    }

    for (int i = 0; i < count; ++i)
    {
        int32_t r = 0;
        random_r (&g.reentrant, &r);
        phases[(size_t) i * (size_t) stride] = phaseFromUnit (unitFromRandom (r));
    }

    setstate_r (g.idleState, &g.reentrant); // writes the new position into the global array
    setstate (global);
}
} // namespace velmora
