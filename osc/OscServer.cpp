#include "OscServer.h"

#include "OscValues.h"
#include "RemoteSliderMailbox.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace velmora
{
namespace
{
// Set on the message thread before the server's thread starts, cleared after it is joined: the
// handlers only read them.
lo_server server = nullptr;
std::thread serverThread;
int wakePipe[2] { -1, -1 }; // a byte in it tells the server's thread to end
std::unique_ptr<RemoteSliderMailbox> blendMailbox;
std::unique_ptr<RemoteSliderMailbox> fileNumberMailbox;
SliderRange blendRange { 0.0, 0.0 };
SliderRange fileNumberRange { 0.0, 0.0 };

SliderRange rangeOf (const juce::Slider& slider)
{
    return { slider.getMinimum(), slider.getMaximum() };
}

void echo (const char* path, float value)
{
    std::printf ("%s <- f:%f \n\n", path, (double) value);
}

// The server's thread. It sleeps in poll() until a datagram arrives or the wake pipe says stop,
// and takes one datagram at a time, as liblo's own server thread does; unlike that thread it keeps
// no 10 ms clock, so while no one sends it never wakes. Nothing waits in liblo for a later time:
// its queue of bundles is off.
void serve (lo_server s, int stopFd)
{
    pollfd watched[2] = { { lo_server_get_socket_fd (s), POLLIN, 0 }, { stopFd, POLLIN, 0 } };

    for (;;)
    {
        if (::poll (watched, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;

            std::perror ("Velmora: remote control stops: cannot wait for OSC messages");
            return;
        }

        if (watched[1].revents != 0)
            return;

        lo_server_recv_noblock (s, 0);
    }
}
} // namespace

void startOscServer (juce::Slider& blendSlider, juce::Slider& fileNumberSlider)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (server != nullptr)
        return;

    server = lo_server_new (oscPort, oscErrorHandler);

    if (server == nullptr)
    {
        std::fprintf (stderr, "Velmora: remote control is off: OSC port %s could not be opened.\n", oscPort);
        std::fflush (stderr);
        return;
    }

    if (::pipe2 (wakePipe, O_CLOEXEC) != 0)
    {
        std::perror ("Velmora: remote control is off");
        lo_server_free (server);
        server = nullptr;
        return;
    }

    blendMailbox = std::make_unique<RemoteSliderMailbox> (blendSlider);
    fileNumberMailbox = std::make_unique<RemoteSliderMailbox> (fileNumberSlider);
    blendRange = rangeOf (blendSlider);
    fileNumberRange = rangeOf (fileNumberSlider);

    // A bundle is handled when it arrives, whatever its time tag says: liblo would otherwise hold
    // each one tagged for later in memory until its time, and a sender could grow the program
    // without bound with bundles tagged far ahead.
    lo_server_enable_queue (server, 0, 1);
    lo_server_add_method (server, "omegaB_DM", "fsf", oscBlendHandler, nullptr);
    lo_server_add_method (server, "omegaVac", "fsf", oscFileNumberHandler, nullptr);
    serverThread = std::thread (serve, server, wakePipe[0]);
}

void stopOscServer()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (server == nullptr)
        return;

    const char stop = 1;
    [[maybe_unused]] const auto written = ::write (wakePipe[1], &stop, 1);
    serverThread.join(); // no handler runs after this
    ::close (wakePipe[0]);
    ::close (wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
    lo_server_free (server);
    server = nullptr;
    blendMailbox.reset();
    fileNumberMailbox.reset();
}

void oscErrorHandler (int number, const char* message, const char* path)
{
    std::printf ("liblo server error %d in path %s: %s\n", number, path != nullptr ? path : "(null)",
                 message != nullptr ? message : "(null)");
    std::fflush (stdout);
}

int oscBlendHandler (const char* path, const char*, lo_arg** argv, int, lo_message, void*)
{
    const float value = argv[0]->f;
    echo (path, value);

    if (const auto blend = blendFromOsc (value, blendRange))
        blendMailbox->post (*blend);

    std::fflush (stdout);
    return 0;
}

int oscFileNumberHandler (const char* path, const char*, lo_arg** argv, int, lo_message, void*)
{
    const float value = argv[0]->f;
    echo (path, value);

    if (const auto fileNumber = fileNumberFromOsc (value, fileNumberRange))
        fileNumberMailbox->post (*fileNumber);

    std::fflush (stdout);
    return 0;
}

} // namespace velmora
