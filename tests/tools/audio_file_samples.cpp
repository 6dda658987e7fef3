// Reads an audio file with libsndfile, an independent reader, so that the tests never hold our own
// writer against our own reading code.
//
//   audio_file_samples <file> <raw output>
//
// Writes every sample, interleaved, to the raw output as float32 (libsndfile's exact float value:
// an integer sample q of a b-bit file becomes q / 2^(b-1)), and prints
// "<rate> <channels> <frames> <major format> <subtype>" on standard output, the formats by name
// (wav, flac; pcm16, pcm24, float).
#include <sndfile.h>

#include <cstdio>
#include <vector>

namespace
{
const char* majorName (int format)
{
    switch (format & SF_FORMAT_TYPEMASK)
    {
    case SF_FORMAT_WAV:
        return "wav";
    case SF_FORMAT_WAVEX:
        return "wavex";
    case SF_FORMAT_RF64:
        return "rf64";
    case SF_FORMAT_FLAC:
        return "flac";
    default:
        return "other";
    }
}

const char* subtypeName (int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_16:
        return "pcm16";
    case SF_FORMAT_PCM_24:
        return "pcm24";
    case SF_FORMAT_PCM_32:
        return "pcm32";
    case SF_FORMAT_FLOAT:
        return "float";
    default:
        return "other";
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: audio_file_samples <file> <raw output>\n");
        return 2;
    }

    SF_INFO info {};
    SNDFILE* file = sf_open (argv[1], SFM_READ, &info);

    if (file == nullptr)
    {
        std::fprintf (stderr, "audio_file_samples: %s: %s\n", argv[1], sf_strerror (nullptr));
        return 1;
    }

    std::vector<float> samples ((size_t) (info.frames * info.channels));
    const auto got = sf_readf_float (file, samples.data(), info.frames);
    sf_close (file);

    if (got != info.frames)
    {
        std::fprintf (stderr, "audio_file_samples: %s: read %lld of %lld frames\n", argv[1], (long long) got,
                      (long long) info.frames);
        return 1;
    }

    FILE* out = std::fopen (argv[2], "wb");

    if (out == nullptr ||
        std::fwrite (samples.data(), sizeof (float), samples.size(), out) != samples.size() ||
        std::fclose (out) != 0)
    {
        std::fprintf (stderr, "audio_file_samples: cannot write %s\n", argv[2]);
        return 1;
    }

    std::printf ("%d %d %lld %s %s\n", info.samplerate, info.channels, (long long) info.frames,
                 majorName (info.format), subtypeName (info.format));
    return 0;
}
