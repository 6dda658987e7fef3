#include "OscServer.h"

#include "OscValues.h"
#include "RemoteSliderMailbox.h"

#include <atomic>
#include <cstdio>
#include <memory>

namespace velmora
{
namespace
{
// Set on the message thread before liblo's thread starts, cleared after it is joined: the
// handlers only read them.
lo_server_thread server = nullptr;
std::unique_ptr<RemoteSliderMailbox> blendMailbox;
std::unique_ptr<RemoteSliderMailbox> fileNumberMailbox;
SliderRange blendRange { 0.0, 0.0 };
SliderRange fileNumberRange { 0.0, 0.0 };

std::atomic<long long> messagesHandled { 0 };

SliderRange rangeOf (const juce::Slider& slider)
{
    return { slider.getMinimum(), slider.getMaximum() };
}

void echo (const char* path, float value)
{
    std::printf ("%s <- f:%f \n\n", path, (double) value);
}
} // namespace

void startOscServer (juce::Slider& blendSlider, juce::Slider& fileNumberSlider)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (server != nullptr)
        return;

    server = lo_server_thread_new (oscPort, oscErrorHandler);

    if (server == nullptr)
    {
        std::fprintf (stderr, "Velmora: remote control is off: OSC port %s could not be opened.\n", oscPort);
        std::fflush (stderr);
        return;
    }

    blendMailbox = std::make_unique<RemoteSliderMailbox> (blendSlider);
    fileNumberMailbox = std::make_unique<RemoteSliderMailbox> (fileNumberSlider);
    blendRange = rangeOf (blendSlider);
    fileNumberRange = rangeOf (fileNumberSlider);

    lo_server_thread_add_method (server, "omegaB_DM", "fsf", oscBlendHandler, nullptr);
    lo_server_thread_add_method (server, "omegaVac", "fsf", oscFileNumberHandler, nullptr);
    lo_server_thread_start (server);
}

void stopOscServer()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (server == nullptr)
        return;

    lo_server_thread_stop (server); // joins liblo's thread: no handler runs after this
    lo_server_thread_free (server);
    server = nullptr;
    blendMailbox.reset();
    fileNumberMailbox.reset();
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

    if (const auto blend = blendFromOsc (value, blendRange))
        blendMailbox->post (*blend);

    std::fflush (stdout);
    ++messagesHandled;
    return 0;
}

int oscFileNumberHandler (const char* path, const char*, lo_arg** argv, int, lo_message, void*)
{
    const float value = argv[0]->f;
    echo (path, value);

    if (const auto fileNumber = fileNumberFromOsc (value, fileNumberRange))
        fileNumberMailbox->post (*fileNumber);

    std::fflush (stdout);
    ++messagesHandled;
    return 0;
}

long long oscDeliveriesMade()
{
    if (server == nullptr)
        return 0;

    return blendMailbox->deliveriesMade() + fileNumberMailbox->deliveriesMade();
}

long long oscDeliveriesWaitingPerSlider()
{
    if (server == nullptr)
        return 0;

    return blendMailbox->deliveryWaiting() || fileNumberMailbox->deliveryWaiting() ? 1 : 0;
}

long long oscMessagesHandled()
{
    return messagesHandled.load();
}
} // namespace velmora
