#include "RandomPhase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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
static_assert (sizeof (RandomState::words) == stateBytes);

// glibc's kind of generator for a 128-byte state, and its number of words; its first word is the
// kind plus five times the place.
constexpr uint32_t generatorKind = 3, generatorKinds = 5, generatorWords = 31;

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

bool RandomState::isValid() const noexcept
{
    return words[0] % generatorKinds == generatorKind && words[0] / generatorKinds < generatorWords;
}

RandomState currentRandomState()
{
    // setstate() writes the generator's place into the first word of the array it hands back.
    BorrowedGenerator& g = borrowed();
    char* const global = setstate (g.globalStandIn);
    RandomState state;

    if (global != nullptr)
    {
        std::memcpy (state.words, global, stateBytes);
        setstate (global);
    }

    return state;
}

void restoreRandomState (const RandomState& state)
{
    if (! state.isValid())
        return;

    BorrowedGenerator& g = borrowed();
    char* const global = setstate (g.globalStandIn);

    if (global == nullptr)
        return;

    std::memcpy (global, state.words, stateBytes);
    setstate (global); // takes the place from the first word
}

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
