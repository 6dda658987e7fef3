/*
 * Turns bin values into heights relative to the largest, and bins or hertz into fractions of the
 * picture's width.
 */
#include "SpectrumPicture.h"

#include <algorithm>
#include <cmath>

namespace velmora::picture
{
void scaleSpectrum (const double* spectrum, double* heights)
{
    double max = 0.0;

    for (int i = 0; i < binCount; ++i)
        if (spectrum[i] > max)
            max = spectrum[i];

    // An infinite value becomes the largest and so flattens the whole picture. Negative values
    // keep their sign: 1, 4, -2 become 0.25, 1, -0.5.
    if (max > 0.0 && std::isfinite (max))
        for (int i = 0; i < binCount; ++i)
            heights[i] = spectrum[i] / max;
    else
        std::fill (heights, heights + binCount, 0.0);
}

bool isVertex (double height)
{
    return height != 0.0 && std::isfinite (height);
}

double placeOfHertz (double hertz)
{
    return hertz / binCount;
}

Place placeOf (int bin, double height)
{
    return { placeOfHertz ((double) bin), height };
}
} // namespace velmora::picture
