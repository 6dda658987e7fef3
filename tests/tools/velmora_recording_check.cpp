// Holds a recording of the program's output stream against the loops it should have played.
//
//   velmora_recording_check <recording> <played loop>...
//   velmora_recording_check --run-of <recording> <piece>
//
// The recording is what the stream wrote, interleaved stereo float32, from the first Play on, so
// frame n plays loop position n mod loopLength. Each played loop (float32, loopLength samples) is
// what one state of the program writes per channel, in the order the states followed one another.
// The stream takes the loop and the gain once per buffer, so every buffer of framesPerBuffer
// frames (the last may be shorter) must equal, bit for bit and on both channels, exactly one of
// the states; the states must follow the given order, and every state must be heard. No sample may
// lie outside -1..1 or be a NaN, whatever the states hold.
//
// With --share-in, it prints the share of a played loop's energy that lies between two frequencies
// in hertz (inclusive, one bin of a loop's transform either side), 0 to 1: the loop lasts
// loopLength / sampleRate seconds, so its transform's bin k is k * sampleRate / loopLength Hz.
//
//   velmora_recording_check --share-in <low Hz> <high Hz> <played loop>
//
// With --run-of, the piece (interleaved stereo float32, e.g. the program's own recording read back
// by libsndfile) must be one run of whole buffers of the recording, bit for bit; it prints where.
#include "engine/EngineConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace velmora;

namespace
{
std::vector<float> readFloats (const std::string& file)
{
    std::ifstream in (file, std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    std::vector<float> values (bytes.size() / sizeof (float));
    std::memcpy (values.data(), bytes.data(), values.size() * sizeof (float));
    return values;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

struct Recording
{
    std::vector<float> samples;

    size_t frames() const { return samples.size() / outputChannelCount; }
    float left (size_t frame) const { return samples[frame * outputChannelCount]; }
    float right (size_t frame) const { return samples[frame * outputChannelCount + 1]; }
};

// The first frame of [from, to) that differs from the state, or `to` if none does.
size_t firstDifference (const Recording& rec, const std::vector<float>& state, size_t from, size_t to)
{
    for (size_t n = from; n < to; ++n)
        if (! sameBits (rec.left (n), state[n % loopLength]))
            return n;

    return to;
}
} // namespace

// The piece as a run of whole buffers of the recording: 0 if it is one, else 1.
int checkRunOf (const std::vector<float>& recording, const std::vector<float>& piece)
{
    const size_t bufferSamples = (size_t) framesPerBuffer * outputChannelCount;

    if (piece.empty() || piece.size() % bufferSamples != 0)
    {
        std::printf ("the piece holds %zu samples: not whole buffers\n", piece.size());
        return 1;
    }

    for (size_t start = 0; start + piece.size() <= recording.size(); start += bufferSamples)
        if (std::memcmp (piece.data(), recording.data() + start, piece.size() * sizeof (float)) == 0)
        {
            std::printf ("the piece is buffers %zu to %zu of the recording's %zu\n", start / bufferSamples,
                         (start + piece.size()) / bufferSamples - 1, recording.size() / bufferSamples);
            return 0;
        }

    std::printf ("the piece (%zu buffers) is no run of the recording's %zu buffers\n",
                 piece.size() / bufferSamples, recording.size() / bufferSamples);
    return 1;
}

// The loop's energy between low and high Hz over all of it, by Parseval.
int printShareIn (double low, double high, const std::vector<float>& loop)
{
    if (loop.size() != (size_t) loopLength)
    {
        std::printf ("the loop holds %zu samples, not %d\n", loop.size(), loopLength);
        return 1;
    }

    const double n = (double) loop.size();
    const double binsPerHertz = loopLength / sampleRate;
    double total = 0.0, inside = 0.0;

    for (const float x : loop)
        total += (double) x * x;

    const auto first = (long) std::max (1.0, std::floor (low * binsPerHertz) - 1);
    const auto last = (long) std::min (n / 2 - 1, std::ceil (high * binsPerHertz) + 1);
    constexpr double twoPi = 6.283185307179586;

    for (long k = first; k <= last; ++k)
    {
        double re = 0.0, im = 0.0;

        for (size_t t = 0; t < loop.size(); ++t)
        {
            const double angle = twoPi * (double) ((k * (long) t) % loopLength) / n;
            re += loop[t] * std::cos (angle);
            im -= loop[t] * std::sin (angle);
        }

        inside += 2.0 * (re * re + im * im) / n; // the bin and its mirror
    }

    std::printf ("%.6f\n", total > 0.0 ? inside / total : 0.0);
    return 0;
}

int main (int argc, char** argv)
{
    if (argc == 5 && std::string (argv[1]) == "--share-in")
        return printShareIn (std::strtod (argv[2], nullptr), std::strtod (argv[3], nullptr),
                             readFloats (argv[4]));

    if (argc == 4 && std::string (argv[1]) == "--run-of")
        return checkRunOf (readFloats (argv[2]), readFloats (argv[3]));

    if (argc < 3)
    {
        std::fprintf (stderr, "usage: velmora_recording_check <recording> <played loop>...\n");
        return 2;
    }

    const Recording rec { readFloats (argv[1]) };
    std::vector<std::vector<float>> states;

    for (int a = 2; a < argc; ++a)
    {
        states.push_back (readFloats (argv[a]));

        if (states.back().size() != (size_t) loopLength)
        {
            std::printf ("%s holds %zu samples, not one loop\n", argv[a], states.back().size());
            return 1;
        }
    }

    if (rec.samples.size() % outputChannelCount != 0 || rec.frames() == 0)
    {
        std::printf ("the recording holds %zu samples: no whole stereo frames\n", rec.samples.size());
        return 1;
    }

    for (size_t n = 0; n < rec.samples.size(); ++n)
        if (! (std::fabs (rec.samples[n]) <= 1.0f))
        {
            std::printf ("sample %zu is %.9g: outside -1..1, or not a number\n", n, rec.samples[n]);
            return 1;
        }

    for (size_t n = 0; n < rec.frames(); ++n)
        if (! sameBits (rec.left (n), rec.right (n)))
        {
            std::printf ("frame %zu: left %.9g and right %.9g differ\n", n, rec.left (n), rec.right (n));
            return 1;
        }

    const size_t bufferCount = (rec.frames() + framesPerBuffer - 1) / framesPerBuffer;
    std::vector<size_t> buffersHeard (states.size(), 0);
    size_t current = 0;

    for (size_t k = 0; k < bufferCount; ++k)
    {
        const size_t from = k * framesPerBuffer;
        const size_t to = std::min (from + framesPerBuffer, rec.frames());
        std::vector<size_t> matching;

        for (size_t s = 0; s < states.size(); ++s)
            if (firstDifference (rec, states[s], from, to) == to)
                matching.push_back (s);

        if (matching.size() != 1 || matching[0] < current)
        {
            const size_t n = firstDifference (rec, states[current], from, to);
            std::printf ("buffer %zu (frames %zu..%zu) matches %zu states, first %d; state %zu last played. ",
                         k, from, to - 1, matching.size(), matching.empty() ? -1 : (int) matching[0],
                         current);

            if (n < to)
                std::printf ("At frame %zu (loop position %zu) it holds %.9g where state %zu plays %.9g.\n",
                             n, n % loopLength, rec.left (n), current, states[current][n % loopLength]);
            else
                std::printf ("\n");

            return 1;
        }

        current = matching[0];
        ++buffersHeard[current];
    }

    bool allHeard = true;

    for (size_t s = 0; s < states.size(); ++s)
    {
        std::printf ("state %zu (%s): %zu buffers\n", s, argv[s + 2], buffersHeard[s]);
        allHeard = allHeard && buffersHeard[s] > 0;
    }

    std::printf ("%zu frames in %zu buffers\n", rec.frames(), bufferCount);

    if (! allHeard)
    {
        std::printf ("a state was never heard\n");
        return 1;
    }

    return 0;
}
