#pragma once

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace velmora
{
// The analysis prints to standard output, which the benchmark's own report also uses.
class StandardOutputSilenced
{
public:
    StandardOutputSilenced()
    {
        std::fflush (stdout);
        saved = dup (STDOUT_FILENO);
        const int null = open ("/dev/null", O_WRONLY);
        dup2 (null, STDOUT_FILENO);
        close (null);
    }

    ~StandardOutputSilenced()
    {
        std::fflush (stdout);
        dup2 (saved, STDOUT_FILENO);
        close (saved);
    }

private:
    int saved;
};
} // namespace velmora
