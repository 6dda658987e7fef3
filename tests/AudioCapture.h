#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// What the audio tests need to hear the real program: a scratch folder, an ALSA default device
// that records into a file, a private PulseAudio server that paces it, and a way to read what
// went to standard output and standard error. PortAudio reads its environment when it is
// initialised, so every piece here is set up before initialiseAudio runs.
namespace velmora::audiotest
{
// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    std::string file (const std::string& name) const { return path + "/" + name; }
    void write (const std::string& name, const std::string& text) const;

    std::string path;
};

// Points ALSA at a standalone configuration (no system hooks, no ~/.asoundrc) and keeps
// JACK from starting a server of its own.
void useAlsaConfiguration (const std::string& configFile);

// The default ALSA device of this process becomes a file recorder in front of a PulseAudio
// null sink at 5996 frames per second, 2 float channels. The server is this object's child
// and is ended by its pid when the object goes, whatever happened in between.
class RecordingDevice
{
public:
    RecordingDevice();
    ~RecordingDevice();

    bool ready() const { return serverReady; }
    std::string serverLog() const;

    // Interleaved samples, exactly as the stream wrote them. ALSA empties the file each time
    // the device is opened, so this holds the last stream only.
    std::vector<float> recording() const;

    // How many frames the device has received so far.
    size_t recordedFrames() const;

private:
    ScratchFolder scratch;
    pid_t serverPid = -1;
    bool serverReady = false;
};

// A JACK server of the test's own, on JACK's dummy driver (no sound card: it keeps time alone) at
// `rate` frames a second in periods of `period` frames, under a name no other test uses. The
// server is this object's child and is ended by its pid when the object goes.
//
// One JACK server at a time runs for the whole test suite (a lock file that the program tests'
// servers take too): with jackd 1.9.21, a client of one of two servers started side by side now
// and then fails to open ("Init not done for -1"). A test waits for the server before it.
class JackServer
{
public:
    JackServer (int rate, int period);
    ~JackServer();

    bool ready() const { return serverReady; }
    const std::string& name() const { return serverName; }
    std::string log() const;

private:
    ScratchFolder scratch;
    std::string serverName;
    pid_t serverPid = -1;
    int lock = -1; // held while the server lives
    bool serverReady = false;
};

// Sends a file descriptor (1 or 2) into a file for as long as it lives.
class CapturedOutput
{
public:
    explicit CapturedOutput (int fd);
    ~CapturedOutput();

    std::string text() const; // everything written so far

private:
    ScratchFolder scratch;
    int fd;
    int savedFd;
};

// Stops the calling thread for a while.
void sleepMs (int ms);
} // namespace velmora::audiotest
