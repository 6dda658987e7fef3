#pragma once

#include <string>

// The file an output is written into before it takes its name, made in the output's folder so that
// putting it in place is a rename. While it is written it has no name (O_TMPFILE): a process
// ended meanwhile by anything, SIGKILL and a crash too, leaves nothing, as the system frees the
// file with its last descriptor. Only once complete does it get a hidden name, for as long as it
// takes to rename it over the output.
//
// A file system that has no files without a name gets a named part, ".velmora-XXXXXXXX.part",
// instead. Every part, named or not, is held under a lock (flock) for as long as its process has
// it, so a part that no process holds was left by one that was ended: the next part made in its
// folder removes it.
namespace velmora::output
{
class PartFile
{
public:
    PartFile() = default;
    ~PartFile(); // removes the file, if it still has a name

    PartFile (const PartFile&) = delete;
    PartFile& operator= (const PartFile&) = delete;

    // Makes the file in the folder, open to read and write, after removing the parts that no
    // process holds any more. Empty on success, else why not.
    std::string create (const std::string& folder);

    bool exists() const noexcept { return descriptor >= 0; }

    // Where the writers put the file's bytes; not theirs to close.
    int fileDescriptor() const noexcept { return descriptor; }

    // Puts the complete file at the path, over a regular file there; the caller has made sure
    // nothing else stands there. Empty on success, and the part is gone; else why not.
    std::string moveTo (const std::string& path);

private:
    int descriptor = -1;
    std::string folder;
    std::string name; // empty while it has none

    std::string createNamed();
    std::string giveName();
};

// From now on SIGINT, SIGTERM and SIGHUP remove the named part being written before they end the
// process as they would have. For a program without a window of its own; signals that were
// ignored when it started stay ignored.
void removeTemporaryFilesWhenInterrupted();
} // namespace velmora::output
