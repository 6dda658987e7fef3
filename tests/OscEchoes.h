#pragma once

#include "osc/OscServer.h"
#include "tools/OscFlood.h"

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::osctest
{
// Whether something holds the OSC port, as a second program that wants it finds out: a socket of
// its own cannot bind it.
inline bool oscPortTaken()
{
    const int probe = socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) std::atoi (oscPort));
    address.sin_addr.s_addr = htonl (INADDR_ANY);
    const bool taken = bind (probe, reinterpret_cast<const sockaddr*> (&address), sizeof address) != 0 &&
                       errno == EADDRINUSE;
    close (probe);
    return taken;
}

// The process's standard output, sent into a file for as long as this lives, and the OSC echoes
// in it: the server prints one line for each message it takes, so the echoes tell what it took,
// as a user of the program sees it.
class OscEchoes
{
public:
    OscEchoes()
    {
        std::fflush (stdout);
        saved = dup (STDOUT_FILENO);
        const int file = open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2 (file, STDOUT_FILENO);
        close (file);
    }

    ~OscEchoes()
    {
        std::fflush (stdout);
        dup2 (saved, STDOUT_FILENO);
        close (saved);
        unlink (path.c_str());
    }

    OscEchoes (const OscEchoes&) = delete;
    OscEchoes& operator= (const OscEchoes&) = delete;

    // Echoes printed so far; any thread.
    long long count()
    {
        std::fflush (stdout);
        return counter.count();
    }

    // Waits, without running the message loop, until `total` echoes in all have been printed: the
    // deliveries the messages post stay queued until the test runs the loop itself.
    bool waitFor (long long total, int ms = 5000)
    {
        for (int waited = 0; waited < ms && count() < total; waited += 10)
            juce::Thread::sleep (10);

        return count() >= total;
    }

    // Everything printed so far.
    std::string text()
    {
        std::fflush (stdout);
        return juce::File (path).loadFileAsString().toStdString();
    }

private:
    std::string path = juce::File::createTempFile ("osc-echoes").getFullPathName().toStdString();
    int saved = -1;
    flood::EchoCounter counter { touched (path) };

    static const char* touched (const std::string& file)
    {
        close (open (file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        return file.c_str();
    }
};
} // namespace velmora::osctest
