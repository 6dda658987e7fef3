#include "AudioCapture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::audiotest
{
namespace
{
std::string readWholeFile (const std::string& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Finds a program the way a shell would, before fork: the child must not search or allocate.
std::string findProgram (const std::string& name)
{
    std::istringstream path (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "/usr/bin:/bin");
    std::string folder;

    while (std::getline (path, folder, ':'))
        if (! folder.empty() && access ((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;

    return name;
}

// Starts a program as a child with its output sent to logFile. The child dies with this
// thread, so a crashed test leaves no server behind.
pid_t startChild (const std::vector<std::string>& args, const std::string& logFile)
{
    const auto program = findProgram (args[0]);
    std::vector<char*> argv;

    for (auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));

    argv.push_back (nullptr);

    const pid_t pid = fork();

    if (pid == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        const int log = open (logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);

        if (log >= 0)
        {
            dup2 (log, 1);
            dup2 (log, 2);
        }

        execv (program.c_str(), argv.data());
        _exit (127);
    }

    return pid;
}

// Waits for a child to end, killing it after timeoutMs; true if it ended by itself.
bool waitForExit (pid_t pid, int timeoutMs, int& status)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (waitpid (pid, &status, WNOHANG) == pid)
            return true;

        sleepMs (20);
    }

    kill (pid, SIGKILL);
    waitpid (pid, &status, 0);
    return false;
}

bool finishedWithSuccess (pid_t pid, int timeoutMs)
{
    int status = 0;
    return waitForExit (pid, timeoutMs, status) && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace

void sleepMs (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

ScratchFolder::ScratchFolder()
{
    auto pattern = (std::filesystem::temp_directory_path() / "velmora-audio-XXXXXX").string();

    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot make a scratch folder");

    path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all (path, ignored);
}

void ScratchFolder::write (const std::string& name, const std::string& text) const
{
    std::ofstream (file (name)) << text;
}

void useAlsaConfiguration (const std::string& configFile)
{
    setenv ("ALSA_CONFIG_PATH", configFile.c_str(), 1);
    setenv ("JACK_NO_START_SERVER", "1", 1);
}

RecordingDevice::RecordingDevice()
{
    scratch.write ("asound.conf", "pcm.!default {\n"
                                  "    type file\n"
                                  "    file \"" +
                                      scratch.file ("capture.raw") +
                                      "\"\n"
                                      "    format \"raw\"\n"
                                      "    slave.pcm { type pulse }\n"
                                      "}\n");
    scratch.write ("null.pa", "load-module module-native-protocol-unix\n"
                              "load-module module-null-sink sink_name=cap format=float32le rate=5996 "
                              "channels=2 channel_map=front-left,front-right\n"
                              "set-default-sink cap\n");

    // PulseAudio and its clients find each other through XDG_RUNTIME_DIR, which must be
    // private; with it set, libpulse also never has to invent a folder (and call rand()).
    std::filesystem::create_directory (scratch.file ("home"));
    std::filesystem::create_directory (scratch.file ("run"));
    chmod (scratch.file ("run").c_str(), 0700);
    setenv ("HOME", scratch.file ("home").c_str(), 1);
    setenv ("XDG_RUNTIME_DIR", scratch.file ("run").c_str(), 1);
    unsetenv ("PULSE_SERVER");
    useAlsaConfiguration (scratch.file ("asound.conf"));

    serverPid = startChild ({ "pulseaudio", "-n", "-F", scratch.file ("null.pa"), "--daemonize=no",
                              "--exit-idle-time=-1", "--use-pid-file=no" },
                            scratch.file ("pulseaudio.log"));

    for (int attempt = 0; attempt < 100 && ! serverReady; ++attempt)
    {
        int status = 0;

        if (serverPid <= 0 || waitpid (serverPid, &status, WNOHANG) == serverPid)
        {
            serverPid = -1; // it ended by itself; its log says why
            return;
        }

        const auto pactl = startChild ({ "pactl", "info" }, scratch.file ("pactl.log"));
        serverReady = finishedWithSuccess (pactl, 5000);

        if (! serverReady)
            sleepMs (100);
    }
}

RecordingDevice::~RecordingDevice()
{
    if (serverPid > 0)
    {
        kill (serverPid, SIGTERM);
        int status = 0;

        if (! waitForExit (serverPid, 5000, status))
            std::fprintf (stderr, "the test's PulseAudio server had to be killed\n");
    }
}

std::string RecordingDevice::serverLog() const
{
    return readWholeFile (scratch.file ("pulseaudio.log"));
}

std::vector<float> RecordingDevice::recording() const
{
    const auto bytes = readWholeFile (scratch.file ("capture.raw"));
    std::vector<float> samples (bytes.size() / sizeof (float));
    std::copy (bytes.begin(), bytes.begin() + (std::ptrdiff_t) (samples.size() * sizeof (float)),
               reinterpret_cast<char*> (samples.data()));
    return samples;
}

CapturedOutput::CapturedOutput (int fdToCapture) : fd (fdToCapture)
{
    std::fflush (nullptr);
    savedFd = dup (fd);
    const int file = open (scratch.file ("output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2 (file, fd);
    close (file);
}

CapturedOutput::~CapturedOutput()
{
    std::fflush (nullptr);
    dup2 (savedFd, fd);
    close (savedFd);
}

std::string CapturedOutput::text() const
{
    std::fflush (nullptr);
    return readWholeFile (scratch.file ("output.txt"));
}
} // namespace velmora::audiotest
