/*
 * Turns the devices that can play into lines of text and matches a user's text against them.
 * printOutputDevices() and resolveDeviceText() hold a PortAudioSession around listOutputDevices(),
 * which itself neither starts nor stops PortAudio; the JACK server is asked separately and can be
 * listed without it. resolveDeviceText() passes the lines to chooseDeviceLine() and words a
 * failure from the candidates that come back.
 */
#include "OutputDevices.h"

#include "JackClient.h"
#include "PortAudioStart.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace velmora
{
namespace
{
std::string soundSystemOf (const PaHostApiInfo& api)
{
    switch (api.type)
    {
    case paALSA:
        return "ALSA";
    case paOSS:
        return "OSS";
    default:
        return api.name != nullptr ? api.name : "?";
    }
}

std::string lowered (std::string text)
{
    // tolower() is undefined for negative values other than EOF, which a plain char can hold for
    // bytes above 127, hence the unsigned char.
    std::transform (text.begin(), text.end(), text.begin(),
                    [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

// PortAudio up for the length of a question, quietly, and never where its set-up would abort.
class PortAudioSession
{
public:
    PortAudioSession()
    {
        PaError error = paNoError;
        up = startPortAudio (error) == PortAudioStart::up;
    }

    ~PortAudioSession()
    {
        // Pa_Terminate() may only answer a Pa_Initialize() that succeeded.
        if (up)
            Pa_Terminate();
    }

    PortAudioSession (const PortAudioSession&) = delete;
    PortAudioSession& operator= (const PortAudioSession&) = delete;

    bool up = false;
};
} // namespace

std::string jackDeviceLine()
{
    return "JACK: " + JackClient::serverName() + " server";
}

std::vector<OutputDevice> listOutputDevices()
{
    std::vector<OutputDevice> devices;
    // Negative while PortAudio is not initialised, so the loop then runs no times.
    const PaDeviceIndex count = Pa_GetDeviceCount();

    for (PaDeviceIndex i = 0; i < count; ++i)
    {
        const auto* info = Pa_GetDeviceInfo (i);
        const auto* api = info != nullptr ? Pa_GetHostApiInfo (info->hostApi) : nullptr;

        // PortAudio's JACK device plays through a client of PortAudio's making, named and
        // connected as it likes; Velmora's own client stands in its place.
        if (info == nullptr || api == nullptr || info->maxOutputChannels < 1 || api->type == paJACK)
            continue;

        devices.push_back ({ soundSystemOf (*api) + ": " + (info->name != nullptr ? info->name : ""), i,
                             info->defaultSampleRate });
    }

    if (const double rate = jackClient.serverRate(); rate > 0.0)
        devices.push_back ({ jackDeviceLine(), paNoDevice, rate, true });

    return devices;
}

DeviceChoice chooseDeviceLine (const std::vector<std::string>& lines, const std::string& text)
{
    // An exact line wins even when others contain it: "ALSA: hw" is chosen beside "ALSA: hw2".
    if (std::find (lines.begin(), lines.end(), text) != lines.end())
        return { text, {} };

    DeviceChoice choice;
    const auto wanted = lowered (text);

    // An empty text would be found in every line, so it is kept from matching at all.
    if (! wanted.empty())
        for (const auto& line : lines)
            if (lowered (line).find (wanted) != std::string::npos)
                choice.candidates.push_back (line);

    // Of "ALSA: default" and "JACK: default server", the text "jack" leaves one candidate, which
    // moves to `chosen`; "default" leaves two, which stay.
    if (choice.candidates.size() == 1)
        choice.chosen = std::exchange (choice.candidates, {}).front();

    return choice;
}

int printOutputDevices()
{
    const PortAudioSession portAudio;
    const auto devices = listOutputDevices();

    // A JACK server alone is enough to succeed; PortAudio up with no devices prints nothing and
    // returns 0.
    if (! portAudio.up && devices.empty())
    {
        std::fprintf (stderr, "velmora: the sound system could not be asked for its devices\n");
        return 1;
    }

    for (const auto& device : devices)
        std::printf ("%s\n", device.line.c_str());

    std::fflush (stdout);
    return 0;
}

std::string resolveDeviceText (const std::string& text, std::string& line)
{
    std::vector<std::string> lines;
    {
        const PortAudioSession portAudio;

        for (const auto& device : listOutputDevices())
            lines.push_back (device.line);
    }

    const auto choice = chooseDeviceLine (lines, text);
    line = choice.chosen;

    if (! line.empty())
        return {};

    // Whatever is named, one line: the devices it could mean, else all there are.
    const auto& named = choice.candidates.empty() ? lines : choice.candidates;
    std::string list;

    for (const auto& each : named)
        list += (list.empty() ? "" : ", ") + ("\"" + each + "\"");

    // Candidates left here are two or more, since a single one would have been chosen.
    if (! choice.candidates.empty())
        return "\"" + text + "\" names " + std::to_string (named.size()) + " devices: " + list;

    if (lines.empty())
        return "no device \"" + text + "\": there is no device to play on";

    return "no device \"" + text + "\" among " + list;
}
} // namespace velmora
