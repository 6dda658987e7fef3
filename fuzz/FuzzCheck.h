#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding: say which, then abort so that libFuzzer saves the input.
#define FUZZ_CHECK(condition)                                                                                \
    do                                                                                                       \
    {                                                                                                        \
        if (! (condition))                                                                                   \
        {                                                                                                    \
            std::fprintf (stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition);          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
