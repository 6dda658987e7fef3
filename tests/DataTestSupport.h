/*
 * Lets a test predict what a reader stores and check what it left alone. A Spectrum starts from
 * known values, so an untouched bin still shows them. The phase and draw helpers both reseed the
 * process-wide C generator, so the order in which a test calls them matters.
 */
#pragma once

#include "engine/EngineConstants.h"
#include "engine/RandomPhase.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fftw3.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Helpers shared by the data-reading tests: spectra with a recognisable fill, the phases that the
// generator yields after srand (1), and a private temporary folder.
namespace velmora::datatest
{
constexpr double oldReal = 42.0;
constexpr double oldImaginary = -7.0;

struct Spectrum
{
    Spectrum() { fill (oldReal, oldImaginary); }

    void fill (double re, double im)
    {
        for (int b = 0; b < binCount; ++b)
        {
            bins[b][0] = re;
            bins[b][1] = im;
        }
    }

    // Comparing bytes makes identical NaNs equal and tells -0.0 from 0.0, which == would not.
    bool sameBits (const Spectrum& other) const
    {
        return std::memcmp (bins.get(), other.bins.get(), sizeof (fftw_complex) * binCount) == 0;
    }

    std::unique_ptr<fftw_complex[]> bins = std::make_unique<fftw_complex[]> (binCount);
};

// Leaves the generator advanced, so seed with 1 again before running code that should draw these
// same phases.
inline std::vector<double> phasesAfterSeedOne (int count)
{
    std::srand (1);
    std::vector<double> phases;

    for (int i = 0; i < count; ++i)
        phases.push_back (randomPhase());

    return phases;
}

// How many numbers the generator has given since srand (1), judged by the next one.
inline int drawsSinceSeedOne (int limit = 2 * binCount)
{
    const int next = std::rand();
    std::srand (1);

    // After three draws, next is the fourth number, so the replay matches it at i = 3. The search
    // leaves the generator just past the match.
    for (int i = 0; i <= limit; ++i)
        if (std::rand() == next)
            return i;

    return -1;
}

class TempFolder
{
public:
    TempFolder()
    {
        auto pattern = (std::filesystem::temp_directory_path() / "velmora-data-XXXXXX").string();
        if (mkdtemp (pattern.data()) != nullptr)
            path = pattern;
    }

    ~TempFolder()
    {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all (path, ignored);
    }

    std::string file (const std::string& name) const { return (path / name).string(); }

    std::string write (const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are flushed
        // before the path is returned.
        std::ofstream (file (name), std::ios::binary) << bytes;
        return file (name);
    }

    std::filesystem::path path;
};

inline std::string readWholeFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), {});
}

inline std::string examplePath (const char* suffix)
{
    return std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt" + suffix;
}
} // namespace velmora::datatest
