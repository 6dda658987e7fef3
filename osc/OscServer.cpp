#include "OscServer.h"

#include "RemoteSliderMailbox.h"
#include "panel/CMBComponent.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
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

// The file number is the value truncated toward zero. Values beyond int's range (infinities
// among them) are held at its ends, where the slider's own clamping takes over; a NaN has no
// number to move to and moves nothing.
bool fileNumberFrom (float value, double& fileNumber)
{
    if (std::isnan (value))
        return false;

    if (value >= 2147483648.0f)
        fileNumber = INT_MAX;
    else if (value < -2147483648.0f)
        fileNumber = INT_MIN;
    else
        fileNumber = (double) (int) value;

    return true;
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

    // The slider snaps and clamps (an infinity lands on an end); a NaN is no position.
    if (! std::isnan (value))
        blendMailbox.post ((double) value);

    std::fflush (stdout);
    ++messagesHandled;
    return 0;
}

int oscFileNumberHandler (const char* path, const char*, lo_arg** argv, int, lo_message, void*)
{
    const float value = argv[0]->f;
    echo (path, value);

    double fileNumber = 0.0;

    if (fileNumberFrom (value, fileNumber))
        fileNumberMailbox.post (fileNumber);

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
