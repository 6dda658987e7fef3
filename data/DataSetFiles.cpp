#include "DataSetFiles.h"

namespace velmora
{
const char* const dataFileSuffixes[fileCount] = {
    "/conf1_min.dat", "/conf1_med.dat", "/conf1_max.dat", "/conf2_min.dat", "/conf2_med.dat",
    "/conf2_max.dat", "/conf3_min.dat", "/conf3_med.dat", "/conf3_max.dat", "/conf4_min.dat",
    "/conf4_med.dat", "/conf4_max.dat", "/conf5_min.dat", "/conf5_med.dat", "/conf5_max.dat",
};

int readDataSet (const std::string& folder, fftw_complex* const spectra[fileCount],
                 ReadResult results[fileCount])
{
    int read = 0;

    for (int i = 0; i < fileCount; ++i)
    {
        results[i] = readSpectrumFile (folder + dataFileSuffixes[i], spectra[i]);

        if (results[i] == ReadResult::read)
            ++read;
    }

    return read;
}
} // namespace velmora
