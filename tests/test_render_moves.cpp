// A render's moves on the real engine with the example data: several moves before one buffer are
// made together (session/Controls.h), and the sound must be sample for sample what making each of
// them in full gives, as the window does, also long after them, since every rebuild draws from the
// one random sequence.
#include "engine/EngineState.h"
#include "engine/OutputSample.h"
#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::render;
using namespace velmora::score;

namespace
{
struct Rendered
{
    std::vector<float> samples;
    std::vector<double> loopsAfter;
    int nextRandom;
};

// A load of the example data as the window starts, then `play` on its controls.
template <typename Play>
Rendered afterALoad (Play play)
{
    std::srand (1);
    session::Controls controls;
    ::testing::internal::CaptureStdout();
    const int read = controls.load (std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ (read, fileCount);

    Rendered rendered;
    rendered.samples = play (controls);
    rendered.loopsAfter.assign (&loops[0][0], &loops[0][0] + fileCount * loopLength);
    rendered.nextRandom = std::rand();
    return rendered;
}

// The window's way: each move made in full the moment it comes, each buffer played after them.
std::vector<float> eachMoveInFull (session::Controls& controls, const std::vector<TimedMove>& score,
                                   int64_t frames)
{
    std::vector<float> out ((size_t) frames);
    auto next = score.begin();
    int32_t position = 0;

    for (int64_t start = 0; start < frames; start += framesPerBuffer)
    {
        for (; next != score.end() && frameOfMove (next->seconds) <= start; ++next)
            applyMove (controls, next->move);

        position = playFrames (playbackLoop, (double) masterGain.load(), position, out.data() + start,
                               (unsigned long) std::min<int64_t> (framesPerBuffer, frames - start), 1);
    }

    return out;
}

double bufferTime (int buffer)
{
    return buffer * framesPerBuffer / sampleRate;
}
} // namespace

TEST (RenderMoves, MovesBeforeOneBufferSoundAsIfEachWereMadeInFull)
{
    allocateTransforms();

    // Buffer by buffer: several rebuilds with blends between them; blends alone; a move that
    // changes nothing beside one that does; a long run of rebuilds; a single rebuild; nothing.
    std::vector<TimedMove> score;
    const auto at = [&score] (int buffer, Move move) { score.push_back ({ bufferTime (buffer), move, 0 }); };

    at (0, { MoveKind::peakWidth, 0.3 });
    at (0, { MoveKind::blend, 1.5 });
    at (0, { MoveKind::band, 100, 2000 });
    at (0, { MoveKind::peakWidth, 0.7 });
    at (0, { MoveKind::fileNumber, 3 });
    at (0, { MoveKind::gain, 0.8 });
    at (2, { MoveKind::blend, 0.5 });
    at (2, { MoveKind::fileNumber, 2 });
    at (3, { MoveKind::peakWidth, 0.7 });
    at (3, { MoveKind::bandLow, 200 });
    at (3, { MoveKind::blend, 2 });

    for (int n = 0; n < 40; ++n)
        at (5, { MoveKind::peakWidth, 0.2 + 0.01 * n });

    at (5, { MoveKind::gain, 0.3 });
    at (7, { MoveKind::bandHigh, 1500 });
    at (9, { MoveKind::gain, 1 });

    const int64_t frames = 12 * framesPerBuffer + 100;
    const auto expected =
        afterALoad ([&] (auto& controls) { return eachMoveInFull (controls, score, frames); });
    const auto rendered = afterALoad ([&] (auto& controls) { return renderPlay (controls, score, frames); });

    ASSERT_EQ (rendered.samples.size(), expected.samples.size());

    for (size_t n = 0; n < expected.samples.size(); ++n)
        ASSERT_EQ (rendered.samples[n], expected.samples[n]) << "frame " << n;

    EXPECT_EQ (rendered.loopsAfter, expected.loopsAfter) << "the loops after the last rebuild differ";
    EXPECT_EQ (rendered.nextRandom, expected.nextRandom) << "the random sequence went on elsewhere";
    releaseTransforms();
}
