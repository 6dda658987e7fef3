// Bytes in, read four at a time as the float argument of an OSC message (any bit pattern: NaN
// payloads, infinities, subnormals), through what the two handlers ask of their sliders. A NaN
// must move nothing; anything else must land in the slider's range, the file number on a whole
// number that truncation toward zero gives, and a larger value never on a smaller position.
// Undefined behaviour (a float-to-int conversion out of range, above all) ends the run.
#include "FuzzCheck.h"

#include "osc/OscValues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace velmora;

namespace
{
// The panel's two remotely moved sliders.
constexpr SliderRange fileNumberRange { 1.0, 5.0 };
constexpr SliderRange blendRange { 0.0, 2.0 };

void checkOne (float value)
{
    const auto fileNumber = fileNumberFromOsc (value, fileNumberRange);
    const auto blend = blendFromOsc (value, blendRange);

    if (std::isnan (value))
    {
        FUZZ_CHECK (! fileNumber && ! blend);
        return;
    }

    FUZZ_CHECK (fileNumber && blend);

    // Truncation in double needs no int, so it holds for every float: the int range hold must
    // change nothing that the slider's range does not change anyway.
    const double truncated = std::trunc ((double) value);
    FUZZ_CHECK (*fileNumber == std::clamp (truncated, fileNumberRange.minimum, fileNumberRange.maximum));
    FUZZ_CHECK (*fileNumber >= fileNumberRange.minimum && *fileNumber <= fileNumberRange.maximum);

    FUZZ_CHECK (*blend >= blendRange.minimum && *blend <= blendRange.maximum);

    if (value >= blendRange.minimum && value <= blendRange.maximum)
        FUZZ_CHECK (*blend == (double) value);
}

void checkOrder (float a, float b)
{
    if (std::isnan (a) || std::isnan (b))
        return;

    if (a > b)
        std::swap (a, b);

    FUZZ_CHECK (*fileNumberFromOsc (a, fileNumberRange) <= *fileNumberFromOsc (b, fileNumberRange));
    FUZZ_CHECK (*blendFromOsc (a, blendRange) <= *blendFromOsc (b, blendRange));
}

float floatAt (const uint8_t* bytes)
{
    float value;
    std::memcpy (&value, bytes, sizeof value);
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const size_t count = size / sizeof (float);

    for (size_t i = 0; i < count; ++i)
    {
        const float value = floatAt (data + i * sizeof (float));
        checkOne (value);

        if (i > 0)
            checkOrder (floatAt (data + (i - 1) * sizeof (float)), value);
    }

    return 0;
}
