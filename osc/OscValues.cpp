#include "OscValues.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace velmora
{
namespace
{
double heldIn (SliderRange range, double value) noexcept
{
    return std::clamp (value, range.minimum, range.maximum);
}

// Converting a float outside int's range to int is undefined, so those are held at the ends.
int truncatedToInt (float value) noexcept
{
    if (value >= 2147483648.0f)
        return INT_MAX;

    if (value < -2147483648.0f)
        return INT_MIN;

    return (int) value;
}
} // namespace

std::optional<double> fileNumberFromOsc (float value, SliderRange range) noexcept
{
    if (std::isnan (value))
        return std::nullopt;

    return heldIn (range, (double) truncatedToInt (value));
}

std::optional<double> blendFromOsc (float value, SliderRange range) noexcept
{
    if (std::isnan (value))
        return std::nullopt;

    return heldIn (range, (double) value);
}
} // namespace velmora
