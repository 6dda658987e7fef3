#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A render's sound at the engine's own rate, one channel, wherever it is kept: in memory (a loop
// to export, repeated) or in a file of its own while it is made, so that a render of any length
// takes the same memory. The writers read it back in pieces, as often as they need.
namespace velmora::output
{
// Takes a piece of samples; false stops the pieces.
using Piece = std::function<bool (const float*, size_t)>;

// Told now and then how much of a long piece of work is done, from 0 to 1; false stops the work.
using Progress = std::function<bool (double)>;

// Why a piece of work that a Progress stopped gives no result.
inline const char* const stoppedBeforeComplete = "it was stopped before it was complete";

class NativeSound
{
public:
    virtual ~NativeSound() = default;

    virtual uint64_t size() const = 0;

    // Copies `count` samples from `start` on; false if they could not be read.
    virtual bool read (uint64_t start, size_t count, float* into) const = 0;
};

// Samples held by the caller, `repeats` times over.
class SoundInMemory final : public NativeSound
{
public:
    explicit SoundInMemory (const std::vector<float>& samples, int repeats = 1);

    uint64_t size() const override;
    bool read (uint64_t start, size_t count, float* into) const override;

private:
    const std::vector<float>& samples;
    int repeats;
};

// Samples appended as they are made into a file without a name, which goes with the process
// however it ends: nothing is left behind by an interrupted render.
class SoundOnDisk final : public NativeSound
{
public:
    SoundOnDisk() = default;
    ~SoundOnDisk() override;

    SoundOnDisk (const SoundOnDisk&) = delete;
    SoundOnDisk& operator= (const SoundOnDisk&) = delete;

    // Makes the file in the first of the folders where one can be made. Empty on success, else
    // why not.
    std::string open (const std::vector<std::string>& folders);

    // False, with why in problem(), once anything could not be kept.
    bool append (const float* samples, size_t count);

    // Puts what is still buffered into the file; reading waits for this.
    bool finish();

    const std::string& problem() const noexcept { return why; }

    uint64_t size() const override;
    bool read (uint64_t start, size_t count, float* into) const override;

private:
    int descriptor = -1;
    std::vector<float> pending;
    uint64_t kept = 0;
    bool finished = false;
    std::string why;

    bool flush();
};

// Where a render keeps its sound while it is made: beside the output (on the disk that takes the
// file anyway), else in $TMPDIR, /var/tmp or /tmp. "-" is no folder.
std::vector<std::string> foldersForSound (const std::string& outputPath);
} // namespace velmora::output
