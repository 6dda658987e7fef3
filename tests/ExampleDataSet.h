#pragma once

#include "engine/EngineConstants.h"
#include "engine/EngineState.h"

#include <fstream>
#include <string>

// The example data set read straight into the source spectra without the program's reader, for
// the tests and benchmarks of what comes after reading: line i of a file is "i value", and the
// value becomes the real part of bin i (no phases drawn).
namespace velmora::exampledata
{
inline const char* const fileNames[fileCount] = {
    "conf1_min", "conf1_med", "conf1_max", "conf2_min", "conf2_med", "conf2_max", "conf3_min", "conf3_med",
    "conf3_max", "conf4_min", "conf4_med", "conf4_max", "conf5_min", "conf5_med", "conf5_max",
};

inline bool readExampleDataSet (const std::string& folder)
{
    for (int f = 0; f < fileCount; ++f)
    {
        std::ifstream in (folder + "/" + fileNames[f] + ".dat");
        int lines = 0;
        int l;
        double value;

        while (lines < binCount && in >> l >> value)
        {
            sourceSpectra[f][lines][0] = value;
            sourceSpectra[f][lines][1] = 0.0;
            ++lines;
        }

        if (lines != binCount)
            return false;
    }

    return true;
}
} // namespace velmora::exampledata
