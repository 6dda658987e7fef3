#pragma once

#include <cstdint>
#include <cstdlib>

namespace velmora
{
// The C library's generator, never seeded by the program (the panel re-seeds it with 1, the
// documented equivalent, after start-up). Only the data-set reader and the resynthesis may
// draw from it, so a data set and a sequence of control moves always give the same sound.
inline double unitFromRandom (int r)
{
    return (double) r / 2147483647.0;
}

inline double randomUnit()
{
    return unitFromRandom (std::rand());
}

// A random phase in about -pi..pi. The constants are part of the sound: any other rounding of pi
// gives other samples.
inline double phaseFromUnit (double unit)
{
    return unit * 6.2831853 - 3.14159265;
}

inline double randomPhase()
{
    return phaseFromUnit (randomUnit());
}

// Writes count phases to phases[0], phases[stride], ...: exactly the numbers that count calls
// of randomPhase() would give, leaving the generator where they would leave it, but about four
// times faster, since the C library's lock is taken once rather than once per number.
// Message thread only, like every draw.
void drawRandomPhases (double* phases, int count, int stride);

// Where the C library's generator stands: glibc's state array as rand() uses it, the word that
// holds its place in the array first, then its 31 words. A recording keeps these, so that a render
// draws exactly the numbers the window drew.
struct RandomState
{
    uint32_t words[32] = {};

    // Whether restoring it is safe: the generator's own kind, and a place inside the array.
    bool isValid() const noexcept;
};

// Message thread only, like every draw.
RandomState currentRandomState();
void restoreRandomState (const RandomState& state); // a state that is not valid is refused
} // namespace velmora
