/*
 * Adjusts process-wide settings of the sound libraries: the handlers that ALSA and JACK print
 * through, and two environment variables. The PulseAudio part works by elimination, returning at
 * the first sign that the cookie has a usable place already, and changes PULSE_COOKIE only when
 * none is found and the runtime folder exists.
 */
#include "LibraryMessages.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace velmora
{
namespace
{
extern "C" void dropAlsaMessage (const char*, int, const char*, int, const char*, ...) {}

extern "C" void dropJackMessage (const char*) {}

bool exists (const std::string& path, struct stat& status)
{
    // stat() follows links, so a link to a folder counts as one; whatever makes it fail reads as
    // absent.
    return ::stat (path.c_str(), &status) == 0;
}

bool isFolder (const std::string& path)
{
    struct stat status
    {
    };
    return exists (path, status) && S_ISDIR (status.st_mode);
}

std::string environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? value : "";
}
} // namespace

void quietenSoundLibraries()
{
    const char* debug = std::getenv ("VELMORA_AUDIO_DEBUG");

    if (debug != nullptr && std::strcmp (debug, "1") == 0)
        return;

    snd_lib_error_set_handler (dropAlsaMessage);
    jack_set_error_function (dropJackMessage);
    jack_set_info_function (dropJackMessage);
}

void keepJackServerNameInTheEnvironment()
{
    // The final 0 keeps a value that is already there, even an empty one.
    setenv ("JACK_DEFAULT_SERVER", "default", 0);
}

void keepPulseAudioCookieOutOfAMissingHome()
{
    if (! environment ("PULSE_COOKIE").empty())
        return;

    // libpulse's home is HOME when that is set (even empty), else the account's.
    const char* homeVariable = std::getenv ("HOME");
    const std::string home = homeVariable != nullptr ? homeVariable : "";
    // An unset HOME is usable, but an empty or relative one is not: "" and "me" fail, "/home/me"
    // passes.
    const bool homeUsable = homeVariable == nullptr || (! home.empty() && home[0] == '/');
    struct stat status
    {
    };

    if (homeUsable)
    {
        auto configHome = environment ("XDG_CONFIG_HOME");

        // With HOME unset too, configHome stays empty and the test below returns without a change.
        if (configHome.empty() && homeVariable != nullptr)
            configHome = home + "/.config";

        // A folder that stands, or none (libpulse makes it), serves; so does the old cookie.
        if (configHome.empty() || ! exists (configHome, status) || S_ISDIR (status.st_mode) ||
            (homeVariable != nullptr && exists (home + "/.pulse-cookie", status)))
            return;
    }

    const auto runtime = environment ("XDG_RUNTIME_DIR");

    if (runtime.empty() || runtime[0] != '/' || ! isFolder (runtime))
        return;

    ::setenv ("PULSE_COOKIE", (runtime + "/velmora-pulse-cookie").c_str(), 1);
}
} // namespace velmora
