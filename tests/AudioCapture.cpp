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
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// Starts a program as a child with its output sent to logFile, in this process's environment
// with the given NAME=value entries put over it. The child dies with this thread, so a crashed
// test leaves no server behind.
pid_t startChild (const std::vector<std::string>& args, const std::string& logFile,
                  const std::vector<std::string>& environmentOver = {})
{
    const auto program = findProgram (args[0]);
    std::vector<char*> argv;

    for (auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));

    argv.push_back (nullptr);

    std::vector<std::string> environment (environmentOver);

    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        const auto name = entry.substr (0, entry.find ('=') + 1);
        bool replaced = false;

        for (const auto& over : environmentOver)
            replaced = replaced || over.compare (0, name.size(), name) == 0;

        if (! replaced)
            environment.push_back (entry);
    }

    std::vector<char*> envp;

    for (auto& e : environment)
        envp.push_back (e.data());

    envp.push_back (nullptr);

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

        execve (program.c_str(), argv.data(), envp.data());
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
    // The device is defined once, for these tests and the program tests alike.
    const std::string script = VELMORA_RECORDING_DEVICE;
    const auto environment =
        startChild ({ script, "environment", scratch.path }, scratch.file ("environment.txt"));

    if (! finishedWithSuccess (environment, 10000))
        return;

    std::istringstream lines (readWholeFile (scratch.file ("environment.txt")));

    for (std::string verb, name, value; lines >> verb >> name;)
    {
        if (verb == "set" && lines >> std::ws && std::getline (lines, value))
            setenv (name.c_str(), value.c_str(), 1);
        else
            unsetenv (name.c_str());
    }

    serverPid = startChild ({ script, "serve", scratch.path }, scratch.file ("serve.log"));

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
    return readWholeFile (scratch.file ("pulse.log"));
}

std::vector<float> RecordingDevice::recording() const
{
    const auto bytes = readWholeFile (scratch.file ("capture.raw"));
    std::vector<float> samples (bytes.size() / sizeof (float));
    std::copy (bytes.begin(), bytes.begin() + (std::ptrdiff_t) (samples.size() * sizeof (float)),
               reinterpret_cast<char*> (samples.data()));
    return samples;
}

size_t RecordingDevice::recordedFrames() const
{
    std::error_code missing;
    const auto bytes = std::filesystem::file_size (scratch.file ("capture.raw"), missing);
    return missing ? 0 : (size_t) bytes / (2 * sizeof (float));
}

JackServer::JackServer (int rate, int period)
    : serverName ("velmora-test-" + std::to_string (getpid()) + "-" + std::to_string (rate))
{
    const char* temporary = std::getenv ("TMPDIR");
    const auto lockPath = std::string (temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                          "/velmora-tests-jack.lock";
    lock = open (lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);

    if (lock >= 0)
        flock (lock, LOCK_EX);

    // No real-time scheduling, which a test machine may not grant, and no D-Bus reservation of a
    // sound card, which the dummy driver has no use for. Synchronous, with a long timeout: each
    // period waits for every client, so a client slowed down (by a sanitizer, by a busy machine)
    // delays the server's clock instead of losing a period of its sound.
    serverPid = startChild ({ "jackd", "--no-realtime", "--sync", "--timeout", "10000", "--name", serverName,
                              "-d", "dummy", "-r", std::to_string (rate), "-p", std::to_string (period) },
                            scratch.file ("jackd.log"), { "JACK_NO_AUDIO_RESERVATION=1" });

    for (int attempt = 0; attempt < 100 && ! serverReady; ++attempt)
    {
        int status = 0;

        if (serverPid <= 0 || waitpid (serverPid, &status, WNOHANG) == serverPid)
        {
            serverPid = -1; // it ended by itself; its log says why
            return;
        }

        const auto lsp = startChild ({ "jack_lsp" }, scratch.file ("jack_lsp.log"),
                                     { "JACK_DEFAULT_SERVER=" + serverName, "JACK_NO_START_SERVER=1" });
        serverReady = finishedWithSuccess (lsp, 5000);

        if (! serverReady)
            sleepMs (100);
    }
}

JackServer::~JackServer()
{
    if (serverPid > 0)
    {
        kill (serverPid, SIGTERM);
        int status = 0;

        if (! waitForExit (serverPid, 5000, status))
            std::fprintf (stderr, "the test's JACK server had to be killed\n");
    }

    if (lock >= 0)
        close (lock); // the next test's server may start
}

std::string JackServer::log() const
{
    return readWholeFile (scratch.file ("jackd.log"));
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
