#pragma once

#include <cstdlib>

namespace velmora
{
// The C library's generator, never seeded by the program (the panel re-seeds it with 1, the
// documented equivalent, after start-up). Only the data-set reader and the resynthesis may
// draw from it, so a data set and a sequence of control moves always give the same sound.
inline double randomUnit()
{
    return (double) std::rand() / 2147483647.0;
}

// A random phase in about -pi..pi, with the constants exactly as the sound has always used.
inline double randomPhase()
{
    return randomUnit() * 6.2831853 - 3.14159265;
}
} // namespace velmora
