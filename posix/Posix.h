#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

// The system's file calls as the program uses them everywhere: retried when a signal cuts them
// short, a descriptor that closes itself, all of a buffer written, and an error in words. No JUCE.
namespace velmora::posix
{
// Makes the call again for as long as a signal interrupts it (EINTR): read, write, open, poll...
template <typename Call>
auto retryOnInterrupt (Call call)
{
    auto result = call();

    while (result < 0 && errno == EINTR)
        result = call();

    return result;
}

// A descriptor of its own, closed when it goes (or handed over with release()).
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor (int owned) noexcept : descriptor (owned) {}
    ~Descriptor() { close(); }

    Descriptor (Descriptor&& other) noexcept : descriptor (other.release()) {}
    Descriptor& operator= (Descriptor&& other) noexcept;
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int get() const noexcept { return descriptor; }
    bool isOpen() const noexcept { return descriptor >= 0; }
    int release() noexcept;

    // Closes it now: 0, or the errno of a close that failed (a write the file system refused late).
    int close() noexcept;

private:
    int descriptor = -1;
};

// Writes all of it, however the system splits it. False when it could not, with why in `problem`:
// "nothing reads it any more" for a pipe whose reader went, else describeError's words.
bool writeAll (int descriptor, const char* data, size_t count, std::string& problem);

// The system's words for an errno, as a message goes on with them: "no such device".
std::string errorWords (int error);

// What an errno means for a file being written, as a message tells it: "the disk is full",
// "permission denied", "its folder does not exist"..., else the system's words.
std::string describeError (int error);
} // namespace velmora::posix
