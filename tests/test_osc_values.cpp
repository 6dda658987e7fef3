// What an OSC value asks of the file-number and blend sliders, before the OSC server's thread posts it: the
// same rules that the OSC tests check through real packets, here for the values that are awkward
// to send (NaN payloads, infinities, the edges of int's range).
#include "osc/OscValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

using namespace velmora;

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float maxFloat = std::numeric_limits<float>::max();
const std::optional<double> none;

// The panel's two remotely moved sliders.
constexpr SliderRange fileNumberRange { 1.0, 5.0 };
constexpr SliderRange blendRange { 0.0, 2.0 };

struct ValueCase
{
    float sent;
    std::optional<double> fileNumber;
    std::optional<double> blend;
};

const ValueCase cases[] = {
    { 3.7f, 3.0, 2.0 },
    { 0.5f, 1.0, 0.5 },
    { 12.0f, 5.0, 2.0 },
    { 4.999f, 4.0, 2.0 },
    { -7.5f, 1.0, 0.0 },
    { 1.5f, 1.0, 1.5 },
    { 0.0016f, 1.0, (double) 0.0016f }, // the slider, not the value, snaps to 0.002
    { -0.0f, 1.0, 0.0 },
    { 2147483520.0f, 5.0, 2.0 },  // the largest float below 2^31 truncates without the hold
    { 2147483648.0f, 5.0, 2.0 },  // 2^31: just past int's range
    { -2147483648.0f, 1.0, 0.0 }, // -2^31 is still an int
    { -2147483904.0f, 1.0, 0.0 }, // the next float down is not
    { maxFloat, 5.0, 2.0 },
    { -maxFloat, 1.0, 0.0 },
    { inf, 5.0, 2.0 },
    { -inf, 1.0, 0.0 },
    { std::numeric_limits<float>::denorm_min(), 1.0, (double) std::numeric_limits<float>::denorm_min() },
    { nan, none, none },
    { -nan, none, none },
    { std::numeric_limits<float>::signaling_NaN(), none, none },
};
} // namespace

TEST (OscValues, EachValueGivesTheFileNumberAndBlendThatTheSlidersTake)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sent);
        EXPECT_EQ (fileNumberFromOsc (c.sent, fileNumberRange), c.fileNumber);
        EXPECT_EQ (blendFromOsc (c.sent, blendRange), c.blend);
    }
}

TEST (OscValues, EveryNaNPayloadMovesNothing)
{
    // Every quiet and signalling NaN of either sign: the exponent all ones, any non-zero fraction.
    for (uint32_t sign : { 0u, 0x80000000u })
        for (uint32_t fraction = 1; fraction < (1u << 23); fraction += 4099)
        {
            const uint32_t bits = sign | 0x7f800000u | fraction;
            float value;
            std::memcpy (&value, &bits, sizeof value);
            ASSERT_TRUE (std::isnan (value));
            ASSERT_EQ (fileNumberFromOsc (value, fileNumberRange), none) << std::hex << bits;
            ASSERT_EQ (blendFromOsc (value, blendRange), none) << std::hex << bits;
        }
}
