/*
 * Loads a folder's data files into the spectra and puts the outcome into words. One table of
 * suffixes fixes which file belongs to which index, and the results and tallies run parallel to
 * it. The load fills both arrays; the three reporting functions only read them, so they need a
 * load that was given tallies. They count a file as having given nothing when its read failed or
 * no bin took a value.
 */
#include "DataSetFiles.h"

#include <cstdio>
#include <vector>

namespace velmora
{
const char* const dataFileSuffixes[fileCount] = {
    "/conf1_min.dat", "/conf1_med.dat", "/conf1_max.dat", "/conf2_min.dat", "/conf2_med.dat",
    "/conf2_max.dat", "/conf3_min.dat", "/conf3_med.dat", "/conf3_max.dat", "/conf4_min.dat",
    "/conf4_med.dat", "/conf4_max.dat", "/conf5_min.dat", "/conf5_med.dat", "/conf5_max.dat",
};

int readDataSet (const std::string& folder, fftw_complex* const spectra[fileCount],
                 ReadResult results[fileCount], LineTally* tallies)
{
    int read = 0;

    for (int i = 0; i < fileCount; ++i)
    {
        // A failed read does not end the loop, so every result is set and later files still get
        // their turn.
        results[i] = readSpectrumFile (folder + dataFileSuffixes[i], spectra[i],
                                       tallies != nullptr ? &tallies[i] : nullptr);

        if (results[i] == ReadResult::read)
            ++read;
    }

    return read;
}

void reportDataSetProblems (const std::string& folder, const ReadResult results[fileCount],
                            const LineTally tallies[fileCount])
{
    for (int i = 0; i < fileCount; ++i)
    {
        const char* suffix = dataFileSuffixes[i];
        const LineTally& tally = tallies[i];

        if (results[i] != ReadResult::read)
            std::fprintf (stderr, "Velmora: could not read %s%s (%s); its spectrum is unchanged.\n",
                          folder.c_str(), suffix, describe (results[i]));
        else if (tally.binsStored == 0)
            std::fprintf (stderr, "Velmora: %s%s gave no bin a value; its spectrum is unchanged.\n",
                          folder.c_str(), suffix);

        // Tested apart from the chain above: a file whose values were all nan is told of twice,
        // once for giving nothing and once for the bad lines.
        if (tally.nonFiniteValues > 0)
            std::fprintf (stderr,
                          "Velmora: %s%s: %d line%s with a value that is not a finite number stored "
                          "nothing, the first at line %d.\n",
                          folder.c_str(), suffix, tally.nonFiniteValues,
                          tally.nonFiniteValues == 1 ? "" : "s", tally.firstNonFiniteLine);
    }

    std::fflush (stderr);
}

std::string summariseDataSetProblems (const ReadResult results[fileCount], const LineTally tallies[fileCount])
{
    int failed = 0;
    std::string first;

    for (int i = 0; i < fileCount; ++i)
    {
        const bool gaveNothing = results[i] != ReadResult::read || tallies[i].binsStored == 0;

        // The count moves only when gaveNothing holds, and its old value is compared, so first
        // keeps the lowest-index failure. The + 1 skips the suffix's slash.
        if (gaveNothing && failed++ == 0)
            first = std::string (dataFileSuffixes[i] + 1) + ": " +
                    (results[i] != ReadResult::read ? describe (results[i]) : "no values");
    }

    if (failed == 0)
        return {};

    if (failed == 1)
        return "could not load " + first + "; its spectrum is unchanged";

    // With all 15 failed this reads "any of the 15 data files", followed by the first and "14
    // more".
    const auto which = (failed == fileCount ? std::string ("any") : std::to_string (failed)) + " of the";
    return "could not load " + which + " " + std::to_string (fileCount) + " data files (" + first + ", and " +
           std::to_string (failed - 1) + " more); their spectra are unchanged";
}

std::string describeDataSetLoad (const ReadResult results[fileCount], const LineTally tallies[fileCount])
{
    std::vector<std::string> failed;

    for (int i = 0; i < fileCount; ++i)
        if (results[i] != ReadResult::read || tallies[i].binsStored == 0)
            failed.push_back (dataFileSuffixes[i] + 1);

    auto said = std::to_string (fileCount - (int) failed.size()) + " of " + std::to_string (fileCount) +
                " files gave spectra";

    // Names help only in a mixed outcome; "15 of 15" and "0 of 15" already say it all.
    if (failed.empty() || failed.size() == (size_t) fileCount)
        return said;

    said += "; ";

    // The first name is tested before the last, so a lone failure gets no "and"; three give "a, b
    // and c".
    for (size_t i = 0; i < failed.size(); ++i)
        said += (i == 0 ? "" : i + 1 == failed.size() ? " and " : ", ") + failed[i];

    return said + " did not";
}
} // namespace velmora
