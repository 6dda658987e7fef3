#pragma once

#include <sndfile.h>

#include <algorithm>
#include <string>
#include <vector>

// Audio files read back with libsndfile, so that no test holds our writers against our own reader.
namespace velmora::soundfiletest
{
struct SoundFile
{
    SF_INFO info {};
    std::vector<float> floats; // interleaved, as libsndfile gives them
    std::vector<int> ints;     // the same, as left-justified 32-bit integers
};

inline SoundFile readSoundFile (const std::string& path)
{
    SoundFile read;
    SNDFILE* handle = sf_open (path.c_str(), SFM_READ, &read.info);

    if (handle == nullptr)
        return read;

    const auto count = (size_t) (read.info.frames * read.info.channels);
    read.floats.resize (count);
    read.ints.resize (count);
    sf_readf_float (handle, read.floats.data(), read.info.frames);
    sf_seek (handle, 0, SEEK_SET);
    sf_readf_int (handle, read.ints.data(), read.info.frames);
    sf_close (handle);
    return read;
}

// Whether the samples are one run of whole buffers (of framesPerBuffer stereo frames) of what was
// played, bit for bit.
inline bool isRunOfBuffers (const std::vector<float>& samples, const std::vector<float>& played,
                            size_t bufferSamples)
{
    for (size_t start = 0; start + samples.size() <= played.size(); start += bufferSamples)
        if (std::equal (samples.begin(), samples.end(), played.begin() + (long) start))
            return true;

    return false;
}
} // namespace velmora::soundfiletest
