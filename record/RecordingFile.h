#pragma once

#include <memory>
#include <string>

// The file a recording writes: 32-bit float WAV, stereo, at 5996 Hz, written straight under its
// name. libsndfile rewrites the header after every piece, so whatever stops the program (a crash,
// SIGKILL, a power cut) leaves a file that plays what was recorded up to then. The name is never
// one that exists already: the file is created exclusively, and a taken name gets a counter
// (velmora-...-2.wav, -3, ...). One thread at a time.
namespace velmora::record
{
class RecordingFile
{
public:
    ~RecordingFile();

    // Creates the file under `path`, or under the first free name after it. Null with `why` set
    // when no file could be created.
    static std::unique_ptr<RecordingFile> create (const std::string& path, std::string& why);

    const std::string& path() const noexcept { return name; }

    // False once anything could not be written; the file is then of no use.
    bool write (const float* mono, size_t count);

    // Empty while the file still stands under its name, else why not ("its folder is gone").
    std::string whyNotInPlace() const;

    // Completes the file under its name; empty when everything reached it, else why not.
    std::string finish();

    // Closes the file and removes it, if it still stands under its name. Returns why a write
    // failed, if one did.
    std::string discard();

private:
    struct Sound;
    RecordingFile (int descriptor, std::string path, std::unique_ptr<Sound> sound);

    int descriptor;
    std::string name;
    std::unique_ptr<Sound> sound;
    std::string problem;

    std::string close();
};

// Writes the text into a new file of that name, never over a file that exists (a recording's
// score). Empty when written, else why not.
std::string writeNewTextFile (const std::string& path, const std::string& text);
} // namespace velmora::record
