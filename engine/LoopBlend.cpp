/*
 * Turns a control position into the sound that plays and the spectrum shown. blendedFiles() clamps
 * the request and picks two loops and a weight; blendLoops() mixes them into playbackLoop, then
 * feeds both the audio callback and the view from that result.
 */
#include "LoopBlend.h"

#include "EngineState.h"
#include "PlaybackHandover.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
int32_t validConfiguration (int32_t configuration)
{
    return configuration < 1 ? 1 : (configuration > configurationCount ? configurationCount : configuration);
}

float validPosition (float position)
{
    constexpr float last = (float) (settingsPerConfiguration - 1);

    if (! (position > 0.0f)) // also NaN
        return 0.0f;

    return position > last ? last : position;
}
} // namespace

BlendedFiles blendedFiles (int32_t configuration, float position)
{
    configuration = validConfiguration (configuration);
    position = validPosition (position);

    // Configuration 2 at position 1.5: base is 3, t becomes 0.5, and the files are 4 and 5.
    const float base = (float) (settingsPerConfiguration * configuration - settingsPerConfiguration);
    float t = position;

    // At exactly 1.0 t stays 1, which changes nothing, since floor and ceil pick the same file.
    if (t > 1.0f)
        t = t - 1.0f;

    return { (int) (floorf (position) + base), (int) (ceilf (position) + base), (double) t };
}

void blendLoops (int32_t configuration, float position)
{
    const auto files = blendedFiles (configuration, position);
    const double fraction = files.fraction;
    const double* lower = loops[files.lower];
    const double* upper = loops[files.upper];

    for (int i = 0; i < loopLength; ++i)
    {
        const double a = lower[i];
        const double c = upper[i];
        playbackLoop[i] = (c - a) * fraction + a;
    }

    // displayPlan is bound to displayFrame, so the samples must be there before it runs.
    std::copy (playbackLoop, playbackLoop + transformSize, displayFrame);

    fftw_execute (displayPlan);
    playbackHandover.publish (playbackLoop);

    if (spectrumView != nullptr)
        spectrumView->setSpectrum (displaySpectrum);
}
} // namespace velmora
