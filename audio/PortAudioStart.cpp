/*
 * Runs Pa_Initialize() between two changes of the environment: the JACK server name is replaced
 * before it and put back after it, whether it succeeded or not.
 */
#include "PortAudioStart.h"

#include "AlsaDevices.h"
#include "LibraryMessages.h"

#include <cstdlib>
#include <string>

namespace velmora
{
namespace
{
constexpr const char* serverVariable = "JACK_DEFAULT_SERVER";
constexpr const char* noServer = "velmora-keeps-portaudio-off-jack";
} // namespace

PortAudioStart startPortAudio (PaError& error)
{
    quietenSoundLibraries();
    error = paNoError;

    if (! alsaCanListDevicesSafely())
        return PortAudioStart::withoutDevices;

    const char* server = std::getenv (serverVariable);
    // Copied, because the setenv() below may overwrite or free the text that getenv() pointed to.
    const std::string serverName = server != nullptr ? server : "";
    setenv (serverVariable, noServer, 1);

    error = Pa_Initialize();

    if (server != nullptr)
        setenv (serverVariable, serverName.c_str(), 1);
    else
        unsetenv (serverVariable);

    return error == paNoError ? PortAudioStart::up : PortAudioStart::failed;
}
} // namespace velmora
