#pragma once

#include <optional>

// What an OSC value asks of a slider, decided on the OSC server's thread before anything is posted to the
// message thread. Plain C++, no JUCE and no liblo, so every float can be tried against it.
namespace velmora
{
struct SliderRange
{
    double minimum;
    double maximum;
};

// The file number: the value truncated toward zero to a 32-bit int (values beyond int's range,
// infinities among them, held at its ends), then held in the slider's range. A NaN moves nothing.
std::optional<double> fileNumberFromOsc (float value, SliderRange range) noexcept;

// The blend position: the value held in the slider's range (an infinity lands on an end); the
// slider then snaps it to its steps. A NaN is no position and moves nothing.
std::optional<double> blendFromOsc (float value, SliderRange range) noexcept;
} // namespace velmora
