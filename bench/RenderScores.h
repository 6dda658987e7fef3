#pragma once

// What the render benchmarks render: the example data set, loaded once, and a 60-second score.
#include "BenchSupport.h"
#include "engine/EngineState.h"
#include "score/Moves.h"
#include "session/Controls.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace velmora
{
constexpr int scoreSeconds = 60;

// The controls after a load of the example data set, or nothing if it could not be read.
inline session::Controls* loadedControls()
{
    static session::Controls controls;
    static const bool loaded = []
    {
        allocateTransforms();
        std::srand (1);
        StandardOutputSilenced quiet;
        return controls.load (std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt") == fileCount;
    }();

    return loaded ? &controls : nullptr;
}

// A move every second, each changing its control: blend, file number and gain by turns; with
// rebuilds, every tenth move is a peak width instead, which rebuilds every loop.
inline std::vector<score::TimedMove> scoreOfMoves (bool withRebuilds)
{
    using namespace score;
    std::vector<TimedMove> moves;

    for (int s = 0; s < scoreSeconds; ++s)
    {
        Move move { MoveKind::blend, 0.1 * (s % 20) };

        if (withRebuilds && s % 10 == 5)
            move = { MoveKind::peakWidth, 0.3 + 0.01 * s };
        else if (s % 3 == 1)
            move = { MoveKind::fileNumber, (double) (1 + s % 5) };
        else if (s % 3 == 2)
            move = { MoveKind::gain, 0.2 + 0.01 * s };

        moves.push_back ({ (double) s, move, s + 1 });
    }

    return moves;
}
} // namespace velmora
