// The blend of two neighbouring loops into the playing loop, its hand-over to the audio
// callback, the display transform and the hand-off to the view, and what out-of-range
// arguments do.
#include "engine/EngineState.h"
#include "engine/LoopBlend.h"
#include "engine/PlaybackHandover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace velmora;

namespace
{
// Checks blendLoops through the globals it fills. The fixture prepares the transforms and gives
// the loops known contents; a test then blends and reads playbackLoop, displayFrame,
// displaySpectrum or the buffer that playbackHandover gives out. A view is set in spectrumView
// before the blend, because the blend itself calls it. TearDown undoes the shared state, so that
// one test's loops and view do not reach the next.
struct RecordingDisplay : SpectrumDisplay
{
    const double* received = nullptr;
    std::vector<double> valuesAtCall;

    void setSpectrum (const double* spectrum) override
    {
        received = spectrum;
        // Copied during the call, since the pointer alone would show what the spectrum holds
        // later, not what the view was given.
        valuesAtCall.assign (spectrum, spectrum + transformSize);
    }
};

void clearLoops()
{
    for (auto& loop : loops)
        std::fill (loop, loop + loopLength, 0.0);
}

struct Blend : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure here skips the test's body, so no blend runs without its transforms;
        // TearDown still runs.
        ASSERT_TRUE (tryAllocateTransforms());

        // Every loop different, and differently shaped, so that a wrong pick or a wrong
        // fraction shows.
        for (int f = 0; f < fileCount; ++f)
            for (int i = 0; i < loopLength; ++i)
                loops[f][i] = std::sin (i * 0.0137 * (f + 1)) * (0.3 + 0.04 * f) + 0.01 * f;
    }

    void TearDown() override
    {
        releaseTransforms();
        clearLoops();
        std::fill (playbackLoop, playbackLoop + loopLength, 0.0);
        std::fill (displayFrame, displayFrame + transformSize, 0.0);
        // The view is a local of the test's body and is already gone here, so a later blend must
        // not find the pointer.
        spectrumView = nullptr;
    }
};

bool playbackLoopIs (const double* expected)
{
    // Compares bytes, so the match is exact to the last bit and even 0.0 and -0.0 differ.
    return std::memcmp (playbackLoop, expected, sizeof (playbackLoop)) == 0;
}
} // namespace

TEST_F (Blend, PositionPicksTwoNeighbouringLoopsAndTheFraction)
{
    struct Row
    {
        float position;
        int lowSetting, highSetting;
        float t;
    };

    // At a whole position both settings are the same loop, so the difference is zero and t has no
    // effect.
    const Row table[] {
        { 0.0f, 0, 0, 0.0f }, { 0.25f, 0, 1, 0.25f }, { 0.5f, 0, 1, 0.5f },
        { 1.0f, 1, 1, 1.0f }, { 1.5f, 1, 2, 0.5f },   { 2.0f, 2, 2, 1.0f },
    };

    for (const int configuration : { 1, 2, 3, 5 })
        for (const auto& row : table)
        {
            SCOPED_TRACE (::testing::Message()
                          << "configuration " << configuration << ", position " << row.position);
            blendLoops (configuration, row.position);

            // Configurations count from 1, loops from 0. Configuration 2 at position 1.5 needs
            // loops 4 and 5, settings 1 and 2 after a first loop of 3.
            const int first = settingsPerConfiguration * (configuration - 1);
            const double* a = loops[first + row.lowSetting];
            const double* c = loops[first + row.highSetting];
            const double t = row.t;

            // Exact equality holds only for this order of operations; the same blend written
            // otherwise may round differently. The fractions in the table are exact in binary.
            for (int i = 0; i < loopLength; ++i)
                ASSERT_EQ (playbackLoop[i], (c[i] - a[i]) * t + a[i]) << i;

            if (row.lowSetting == row.highSetting)
            {
                EXPECT_TRUE (playbackLoopIs (a)) << "a whole position plays one loop exactly";
            }
        }
}

TEST_F (Blend, HalfWayIsTheMeanOfTheTwoLoops)
{
    blendLoops (2, 1.5f);

    // The mean rounds differently from the blend's own formula, hence a tolerance. The loops are
    // named by plain numbers, as a check on the index arithmetic.
    for (int i = 0; i < loopLength; ++i)
        ASSERT_NEAR (playbackLoop[i], 0.5 * (loops[4][i] + loops[5][i]), 1e-15);
}

TEST_F (Blend, DisplayIsTheTransformOfTheLoopsFirstSecondAndGoesToTheView)
{
    RecordingDisplay display;
    spectrumView = &display;
    blendLoops (4, 0.7f);

    ASSERT_EQ (std::memcmp (displayFrame, playbackLoop, sizeof (displayFrame)), 0);
    EXPECT_EQ (display.received, displaySpectrum);
    ASSERT_EQ (display.valuesAtCall.size(), (size_t) transformSize);
    EXPECT_EQ (std::memcmp (display.valuesAtCall.data(), displaySpectrum, transformSize * sizeof (double)),
               0);

    // Half-complex order: real parts of bins 0..N/2, then imaginary parts from N/2-1 down.
    for (const int k : { 0, 1, 17, 1000, hopSize - 1, hopSize })
    {
        double re = 0.0, im = 0.0;

        for (int n = 0; n < transformSize; ++n)
        {
            // Whole turns are dropped in integers first, which keeps the angle below 2 pi and its
            // rounding error small.
            const double angle = 2.0 * M_PI * (double) ((long long) k * n % transformSize) / transformSize;
            re += playbackLoop[n] * std::cos (angle);
            im -= playbackLoop[n] * std::sin (angle);
        }

        EXPECT_NEAR (displaySpectrum[k], re, 1e-9) << k;

        // Bins 0 and N/2 of a real signal have no imaginary part. For k = 0 the index would lie
        // past the end, and for N/2 it would hit the real part again.
        if (k > 0 && k < hopSize)
        {
            EXPECT_NEAR (displaySpectrum[transformSize - k], im, 1e-9) << k;
        }
    }
}

TEST_F (Blend, TheAudioSideReceivesACopyOfTheBlend)
{
    // The second round shows that a newer blend replaces one already acquired.
    for (const float position : { 0.3f, 1.9f })
    {
        blendLoops (3, position);
        const double* heard = playbackHandover.acquireLatest();
        EXPECT_NE (heard, playbackLoop);
        EXPECT_TRUE (playbackLoopIs (heard));
    }
}

TEST_F (Blend, SilentLoopsGiveSilenceAndAFlatSpectrum)
{
    clearLoops();
    RecordingDisplay display;
    spectrumView = &display;
    blendLoops (1, 0.0f);

    for (int i = 0; i < loopLength; ++i)
        ASSERT_EQ (playbackLoop[i], 0.0);

    for (int k = 0; k < transformSize; ++k)
        ASSERT_EQ (displaySpectrum[k], 0.0);

    EXPECT_EQ (display.received, displaySpectrum);
}

TEST_F (Blend, ArgumentsOutsideTheirRangesAreClampedIntoThem)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    struct Row
    {
        int32_t configuration;
        float position;
        int32_t clampedConfiguration;
        float clampedPosition;
    };

    // Configurations are held to 1..5 and positions to 0..2, with NaN taken as 0. 2.0000002f is
    // the next float above 2.
    const Row table[] {
        { 0, 0.5f, 1, 0.5f },       { 9, 0.5f, 5, 0.5f },       { INT_MIN, 1.5f, 1, 1.5f },
        { INT_MAX, 2.0f, 5, 2.0f }, { -3, -0.0f, 1, 0.0f },     { 3, -1.0f, 3, 0.0f },
        { 3, 7.0f, 3, 2.0f },       { 3, nan, 3, 0.0f },        { 3, infinity, 3, 2.0f },
        { 3, -infinity, 3, 0.0f },  { 5, 2.0000002f, 5, 2.0f }, { 1, -1e-30f, 1, 0.0f },
    };

    std::vector<double> expected (loopLength);

    for (const auto& row : table)
    {
        SCOPED_TRACE (::testing::Message() << row.configuration << ", " << row.position);
        blendLoops (row.clampedConfiguration, row.clampedPosition);
        expected.assign (playbackLoop, playbackLoop + loopLength);

        // Overwrites the reference result, already copied, so that a blend that wrote nothing
        // could not pass.
        std::fill (playbackLoop, playbackLoop + loopLength, -7.0);
        blendLoops (row.configuration, row.position);
        EXPECT_TRUE (playbackLoopIs (expected.data()));
    }
}
