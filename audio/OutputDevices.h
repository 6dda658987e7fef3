#pragma once

#include <portaudio.h>

#include <string>
#include <vector>

// The devices that can play, as PortAudio finds them, and a JACK server when one answers, each
// named by one line: "<sound system>: <device name>", e.g. "ALSA: default" or "JACK: default
// server". The line is how a device is chosen (velmora --device) and remembered.
namespace velmora
{
struct OutputDevice
{
    std::string line;
    PaDeviceIndex index = paNoDevice; // PortAudio's, for all but JACK
    double defaultRate = 0.0;
    bool jack = false; // played through Velmora's own JACK client (audio/JackClient.h)
};

// The JACK server's line: "JACK: <server name> server".
std::string jackDeviceLine();

// Every device with an output, in PortAudio's order (none while PortAudio is down), then the JACK
// server, when one answers.
std::vector<OutputDevice> listOutputDevices();

// The line that a text names: the line that is the text, else the one line that holds it, letters'
// case aside. Either `chosen` is set, or `candidates` holds every line that holds the text (none,
// or more than one).
struct DeviceChoice
{
    std::string chosen;
    std::vector<std::string> candidates;
};

DeviceChoice chooseDeviceLine (const std::vector<std::string>& lines, const std::string& text);

// Prints every device's line on standard output, PortAudio brought up and down for it. Returns
// the exit status: 0, or 1 when the sound system could not be asked (said on standard error).
int printOutputDevices();

// Checks what `velmora --device TEXT` names against the devices there now. Empty when it names one
// (`line` is then its line), else the one line for standard error.
std::string resolveDeviceText (const std::string& text, std::string& line);
} // namespace velmora
