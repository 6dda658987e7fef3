#include "LibraryMessages.h"

#include <alsa/asoundlib.h>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace velmora
{
namespace
{
extern "C" void dropAlsaMessage (const char*, int, const char*, int, const char*, ...) {}

extern "C" void dropJackMessage (const char*) {}

using JackMessageHandler = void (*) (const char*);
using JackHandlerSetter = void (*) (JackMessageHandler);

// libjack comes in with PortAudio, which probes for a JACK server in Pa_Initialize. It is
// looked up rather than linked, so that Velmora does not depend on JACK's headers and keeps
// working with a PortAudio built without it.
void setJackHandler (const char* setterName)
{
    if (auto setter = reinterpret_cast<JackHandlerSetter> (dlsym (RTLD_DEFAULT, setterName)))
        setter (dropJackMessage);
}
} // namespace

void quietenSoundLibraries()
{
    const char* debug = std::getenv ("VELMORA_AUDIO_DEBUG");

    if (debug != nullptr && std::strcmp (debug, "1") == 0)
        return;

    snd_lib_error_set_handler (dropAlsaMessage);
    setJackHandler ("jack_set_error_function");
    setJackHandler ("jack_set_info_function");
}
} // namespace velmora
