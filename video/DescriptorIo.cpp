#include "DescriptorIo.h"

#include "posix/Posix.h"

extern "C"
{
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::video
{
namespace
{
constexpr int bufferSize = 32768; // what FFmpeg's own file protocol buffers

// Each context keeps its own place in the file, as a file opened twice would: the MP4 muxer reads
// from one while it writes through the other, so they cannot share the descriptor's offset.
struct PlaceInFile
{
    int descriptor;
    int64_t position = 0;
};

PlaceInFile& placeOf (void* opaque)
{
    return *static_cast<PlaceInFile*> (opaque);
}

int readBytes (void* opaque, uint8_t* into, int size)
{
    auto& place = placeOf (opaque);
    const auto got = posix::retryOnInterrupt (
        [&] { return pread (place.descriptor, into, (size_t) size, (off_t) place.position); });

    if (got < 0)
        return AVERROR (errno);

    if (got == 0)
        return AVERROR_EOF;

    place.position += got;
    return (int) got;
}

// FFmpeg 7 (libavformat 61) hands the bytes to write as const; before, as they are.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using BytesToWrite = const uint8_t*;
#else
using BytesToWrite = uint8_t*;
#endif

// All of them, or the error that stopped them: FFmpeg keeps no count of a short write.
int writeBytes (void* opaque, BytesToWrite bytes, int size)
{
    auto& place = placeOf (opaque);

    for (int done = 0; done < size;)
    {
        const auto written = posix::retryOnInterrupt (
            [&] {
                return pwrite (place.descriptor, bytes + done, (size_t) (size - done),
                               (off_t) place.position);
            });

        if (written <= 0)
            return AVERROR (written < 0 ? errno : EIO);

        done += (int) written;
        place.position += written;
    }

    return size;
}

int64_t seekTo (void* opaque, int64_t offset, int whence)
{
    auto& place = placeOf (opaque);
    const int how = whence & ~AVSEEK_FORCE;
    struct stat info = {};

    if ((how == AVSEEK_SIZE || how == SEEK_END) && fstat (place.descriptor, &info) != 0)
        return AVERROR (errno);

    if (how == AVSEEK_SIZE)
        return (int64_t) info.st_size;

    const int64_t from = how == SEEK_SET ? 0 : how == SEEK_CUR ? place.position : (int64_t) info.st_size;

    if ((how != SEEK_SET && how != SEEK_CUR && how != SEEK_END) || from + offset < 0)
        return AVERROR (EINVAL);

    return place.position = from + offset;
}

AVIOContext* contextOver (int descriptor, bool writing)
{
    auto* buffer = static_cast<unsigned char*> (av_malloc (bufferSize));
    auto* place = new PlaceInFile { descriptor };
    auto* context = buffer == nullptr
                        ? nullptr
                        : avio_alloc_context (buffer, bufferSize, writing ? 1 : 0, place, readBytes,
                                              writing ? writeBytes : nullptr, seekTo);

    if (context == nullptr)
    {
        av_free (buffer);
        delete place;
    }

    return context;
}

void freeContext (AVIOContext*& context)
{
    if (context == nullptr)
        return;

    delete &placeOf (context->opaque);
    av_freep (&context->buffer);
    avio_context_free (&context);
}

// The muxer's wish to open its file again, by whatever name: for reading, it gets the descriptor's
// file; anything else is refused.
int openAgain (AVFormatContext* container, AVIOContext** opened, const char*, int flags, AVDictionary**)
{
    if ((flags & AVIO_FLAG_WRITE) != 0 || container->pb == nullptr)
        return AVERROR (EPERM);

    *opened = contextOver (placeOf (container->pb->opaque).descriptor, false);
    return *opened != nullptr ? 0 : AVERROR (ENOMEM);
}

int closeAgain (AVFormatContext*, AVIOContext* opened)
{
    freeContext (opened);
    return 0;
}
} // namespace

std::string writeIntoDescriptor (AVFormatContext* container, int descriptor)
{
    container->pb = contextOver (descriptor, true);

    if (container->pb == nullptr)
        return "no memory for writing the file";

    container->flags |= AVFMT_FLAG_CUSTOM_IO;
    container->io_open = openAgain;
    container->io_close2 = closeAgain;
    return {};
}

int endWritingIntoDescriptor (AVFormatContext* container)
{
    if (container->pb == nullptr)
        return 0;

    avio_flush (container->pb);
    const int error = container->pb->error;
    freeContext (container->pb);
    return error;
}
} // namespace velmora::video
