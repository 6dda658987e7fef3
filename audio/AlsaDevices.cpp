#include "AlsaDevices.h"

#include <alsa/asoundlib.h>

namespace velmora
{
bool alsaCanListDevicesSafely()
{
    // snd_config_update loads the process-wide configuration that PortAudio goes on to use,
    // so both see the same tree.
    if (snd_config_update() < 0 || snd_config == nullptr)
        return true;

    snd_config_t* node = nullptr;
    return snd_config_search (snd_config, "pcm.default", &node) >= 0 ||
           snd_config_search (snd_config, "pcm.dmix", &node) >= 0;
}
} // namespace velmora
