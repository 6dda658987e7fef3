#pragma once

#include <sys/types.h>

#include <string>

// Where an audio file goes, and how it gets there, as audio tools do it:
//
//   a new name, or an existing file       written beside it and renamed into place when complete,
//                                         keeping the old file's permissions (a file with other
//                                         names, hard links, gets the new sound into itself, so
//                                         that every name has it)
//   a symbolic link                       its target is written, as above; the link stays
//   a FIFO, a character device, or "-"    written into directly, as a stream: standard output
//   (standard output)                     into a regular file is a file written in place
//
// Refused, with the reason: a folder, a missing folder, a block device or a socket, a terminal,
// and a file the user may not write or that is marked read-only (also for root, who could).
// Nothing is ever renamed over anything but a regular file.
namespace velmora::render
{
class OutputTarget
{
public:
    // Looks at what the path names; "-" is the descriptor given as standard output. Opens nothing,
    // so a FIFO's reader is not told the stream ended.
    explicit OutputTarget (const std::string& path, int standardOutput = 1);
    ~OutputTarget(); // removes an unfinished temporary file, closes a stream it opened

    OutputTarget (const OutputTarget&) = delete;
    OutputTarget& operator= (const OutputTarget&) = delete;

    // Empty if a file of a format that can (`streamable`) or cannot be written as a stream may go
    // there, else why not, e.g. "it is a folder". For a file, a temporary one is made and removed.
    std::string problem (bool streamable) const;

    // A stream goes straight to its descriptor; a file goes to a temporary file first.
    bool isStream() const noexcept;

    // Opens the stream or makes the temporary file. A FIFO that nothing reads yet is waited for if
    // `waitForReader`, else refused. Empty on success, else why not.
    std::string open (bool waitForReader);

    int streamDescriptor() const noexcept { return descriptor; }
    const std::string& temporaryPath() const noexcept { return temporary; }

    // Puts the completed temporary file in place, or ends the stream. Empty on success.
    std::string complete();

private:
    enum class Kind
    {
        refused,
        newFile,
        existingFile,
        fifo,
        characterDevice,
        standardOutputStream,
        standardOutputFile
    };

    Kind kind = Kind::refused;
    std::string reason;    // why it is refused
    std::string finalPath; // the file that takes the sound, symbolic links followed
    mode_t existingMode = 0;
    uid_t existingOwner = 0;
    gid_t existingGroup = 0;
    bool hasOtherNames = false;

    int descriptor = -1;
    bool ownsDescriptor = false;
    std::string temporary;

    std::string makeTemporaryFile();
    std::string copyIntoTarget();
};

// Writes all of it to the descriptor, however the system splits it. False when it could not, with
// why in `problem` ("the disk is full", "nothing reads it any more", ...).
bool writeAll (int descriptor, const char* data, size_t count, std::string& problem);

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary file being written before they end
// the process as they would have. For a program without a window of its own; signals that were
// ignored when it started stay ignored.
void removeTemporaryFilesWhenInterrupted();
} // namespace velmora::render
