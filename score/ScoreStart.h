#pragma once

#include "engine/RandomPhase.h"
#include "session/Controls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where a recording began, as its score keeps it: the lines "start <what> <values>", each at most
// once, in any order and anywhere in the score. A render with them starts from that state instead
// of from a fresh load:
//
//   start position    N           the frame of the loop the sound starts at (0 to 17987)
//   start gain        G           the controls as they stood (also master, blend, file-number,
//   start band        LOW HIGH    peak-width); the band's thumbs stand at 0 before the first load
//   start read        STATE       the data was read, the random sequence standing at STATE
//   start built       LOW HIGH F STATE   the loops were built for that band and peak width, the
//                                 random sequence standing at STATE
//   start playing     N P G       what the sound card got: the selection blended and the gain
//   start random      STATE       where the random sequence stood
//
// A STATE is the generator's 32 words (RandomState) in 256 hexadecimal digits.
namespace velmora::score
{
struct ScoreStart
{
    int32_t position = 0;
    session::ControlValues controls; // as the window starts where a line does not say
    std::optional<RandomState> read;

    struct Built
    {
        int32_t low = 0, high = 0;
        double peakWidth = 1.0;
        RandomState random;
    };
    std::optional<Built> built;

    struct Playing
    {
        double fileNumber = 1.0, blend = 0.0, gain = 0.0;
    };
    std::optional<Playing> playing;

    std::optional<RandomState> random;

    std::vector<std::string> given; // which lines were read, to refuse one given twice
};

// Takes one "start" line, split into words, into `start`. Empty when it fits, else what is wrong.
std::string readStartLine (const std::vector<std::string>& words, ScoreStart& start);

// The start as score lines, one a line, each ending in a newline; the controls' lines always.
std::string startLines (const ScoreStart& start);

// Puts the engine and the controls where the start says, reading the data from `folder` where it
// says the data was read. Returns how many of the fifteen files that read found (fifteen where
// nothing was read).
int applyStart (session::Controls& controls, const ScoreStart& start, const std::string& folder);

// A random state as 256 hexadecimal digits, and back (nothing for other text or an invalid state).
std::string hexOf (const RandomState& state);
std::optional<RandomState> randomStateOf (const std::string& hex);
} // namespace velmora::score
