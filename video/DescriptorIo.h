#pragma once

#include <string>

struct AVFormatContext;

// FFmpeg's muxers write their file through I/O callbacks of the program's own over a descriptor it
// opened, so that the file needs no name while it is written (output/PartFile.h). FFmpeg's
// protocols are never used: no name is opened, of a file or anything else.
namespace velmora::video
{
// Gives the container, before its header is written, the descriptor (a regular file open to read
// and write) to write into from its start, going back in it as the muxer asks. A muxer that opens
// its file again to read it (the MP4 muxer, moving its index to the front) reads it there too.
// Empty on success, else why not.
std::string writeIntoDescriptor (AVFormatContext* container, int descriptor);

// After the container's trailer: writes what is still buffered and frees what writeIntoDescriptor
// gave the container, leaving the descriptor open. The error of any write (an AVERROR), or 0.
int endWritingIntoDescriptor (AVFormatContext* container);
} // namespace velmora::video
