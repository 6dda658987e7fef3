/*
 * Turns a termination signal into an ordinary quit by way of a pipe: the handler writes a byte,
 * the message loop sees the read end become readable, and its callback quits the application. A
 * read end of -1 means that nothing is installed, which both public functions check first.
 */
#include "QuitOnSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace velmora
{
namespace
{
constexpr int quitSignals[] { SIGTERM, SIGHUP };

int wakePipe[2] { -1, -1 };

extern "C" void writeWakeByte (int)
{
    // write() may change errno under the code that the signal interrupted.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1); // a full pipe already wakes
    errno = savedErrno;
}

void drainAndQuit (int fd)
{
    char bytes[64];

    // The read end does not block, so the loop ends once the pipe is empty; several signals lead
    // to one quit.
    while (::read (fd, bytes, sizeof (bytes)) > 0)
    {
    }

    juce::JUCEApplicationBase::quit();
}
} // namespace

void quitOnTerminationSignals()
{
    if (wakePipe[0] >= 0)
        return;

    if (::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        std::perror ("Velmora: SIGTERM and SIGHUP will end the program without shutting it down");
        wakePipe[0] = wakePipe[1] = -1;
        return;
    }

    juce::LinuxEventLoop::registerFdCallback (wakePipe[0], drainAndQuit);

    struct sigaction action = {};
    action.sa_handler = writeWakeByte;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (const int signal : quitSignals)
        ::sigaction (signal, &action, nullptr);
}

void stopQuittingOnTerminationSignals()
{
    if (wakePipe[0] < 0)
        return;

    // Default actions return before the pipe closes, so the handler cannot write to a closed or
    // reused descriptor.
    for (const int signal : quitSignals)
        std::signal (signal, SIG_DFL);

    juce::LinuxEventLoop::unregisterFdCallback (wakePipe[0]);
    ::close (wakePipe[0]);
    ::close (wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
}
} // namespace velmora
