#include "OscServer.h"

#include "OscValues.h"
#include "RemoteSliderMailbox.h"
#include "panel/CMBComponent.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace velmora
{
namespace
{
lo_server_thread server = nullptr;
RemoteSliderMailbox blendMailbox;
RemoteSliderMailbox fileNumberMailbox;
std::atomic<long long> messagesHandled { 0 };

void echo (const char* path, float value)
{
    std::printf ("%s <- f:%f \n\n", path, (double) value);
}
} // namespace

void startOscServer()
{
    if (server != nullptr)
        return;

    blendMailbox.attach (remoteBlendSlider);
    fileNumberMailbox.attach (remoteFileNumberSlider);

    server = lo_server_thread_new (oscPort, oscErrorHandler);

    if (server == nullptr)
    {
        std::fprintf (stderr, "Velmora: remote control is off: OSC port %s could not be opened.\n", oscPort);
        std::fflush (stderr);
        return;
    }

    lo_server_thread_add_method (server, "omegaB_DM", "fsf", oscBlendHandler, nullptr);
    lo_server_thread_add_method (server, "omegaVac", "fsf", oscFileNumberHandler, nullptr);
    lo_server_thread_start (server);
}

void stopOscServer()
{
    if (server != nullptr)
    {
        lo_server_thread_stop (server); // joins liblo's thread: no handler runs after this
        lo_server_thread_free (server);
        server = nullptr;
    }

    blendMailbox.attach (nullptr);
    fileNumberMailbox.attach (nullptr);
}

bool oscServerRunning()
{
    return server != nullptr;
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

    if (const auto blend = blendFromOsc (value))
        blendMailbox.post (*blend);

    std::fflush (stdout);
    ++messagesHandled;
    return 0;
}

int oscFileNumberHandler (const char* path, const char*, lo_arg** argv, int, lo_message, void*)
{
    const float value = argv[0]->f;
    echo (path, value);

    if (const auto fileNumber = fileNumberFromOsc (value))
        fileNumberMailbox.post (*fileNumber);

    std::fflush (stdout);
    ++messagesHandled;
    return 0;
}

long long oscDeliveriesPosted()
{
    return blendMailbox.deliveriesPosted() + fileNumberMailbox.deliveriesPosted();
}

long long oscDeliveriesWaitingPerSlider()
{
    return std::max (blendMailbox.deliveriesWaiting(), fileNumberMailbox.deliveriesWaiting());
}

long long oscMessagesHandled()
{
    return messagesHandled.load();
}
} // namespace velmora
