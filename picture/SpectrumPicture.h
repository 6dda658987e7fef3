#pragma once

#include "engine/EngineConstants.h"

// The spectrum picture as the window's view draws it: the real parts of bins 0..2998 of the display
// spectrum, as one white line on black, scaled so that the largest value touches the top, 0 Hz on
// the left. The OpenGL view and the video's software drawing both take the heights and places from
// here, so the two pictures cannot drift apart.
namespace velmora::picture
{
// Each bin's value over the largest, so the largest is 1.0; all 0.0 when nothing is above zero (a
// blend of silent loops), which draws no line. A NaN never becomes the largest. `spectrum` and
// `heights` hold binCount values each.
void scaleSpectrum (const double* spectrum, double* heights);

// Whether a bin with this height is a vertex of the line. A zero height is not: the line joins its
// neighbours directly. Nor is a value that is not finite.
bool isVertex (double height);

// A place in the picture as fractions of its size: x from the left edge, y up from the bottom edge.
struct Place
{
    double x, y;
};

// Where a bin's vertex stands: bin 0 on the left edge and bin 2998 just short of the right one
// (bin b is b Hz, so x is Hz over binCount); a height of 1 on the top edge, and a negative one
// below the bottom, out of sight.
Place placeOf (int bin, double height);

// Where a frequency falls across the picture, as placeOf puts its bin.
double placeOfHertz (double hertz);

// The frequency labels under the window's view, left to right, and the unit after the last.
struct FrequencyLabel
{
    const char* text;
    double hertz;
};

constexpr FrequencyLabel frequencyLabels[] = { { "0", 0.0 },       { "500", 500.0 },   { "1000", 1000.0 },
                                               { "1500", 1500.0 }, { "2000", 2000.0 }, { "2500", 2500.0 },
                                               { "3000", 3000.0 } };
constexpr const char* frequencyUnit = "Hz";
} // namespace velmora::picture
