#pragma once

#include "PartFile.h"

#include <sys/types.h>

#include <string>

// Where an audio file goes, and how it gets there, as audio tools do it:
//
//   a new name, or an existing file       written beside it, into a file with no name yet
//                                         (PartFile.h), and renamed into place when complete,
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
namespace velmora::output
{
class OutputTarget
{
public:
    // Looks at what the path names; "-" is the descriptor given as standard output. Opens nothing,
    // so a FIFO's reader is not told the stream ended.
    explicit OutputTarget (const std::string& path, int standardOutput = 1);
    ~OutputTarget(); // closes a stream it opened; an unfinished temporary file goes with it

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

    // Where a file's writer puts its bytes, from the start; a regular file open to read and write,
    // which the writer does not close.
    int temporaryDescriptor() const noexcept { return part.fileDescriptor(); }

    // The file that takes the sound, in the folder of the temporary one.
    const std::string& filePath() const noexcept { return finalPath; }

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
    PartFile part;

    std::string makeTemporaryFile();
    std::string copyIntoTarget();
};
} // namespace velmora::output
