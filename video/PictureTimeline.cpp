/*
 * Records which spectrum picture and controls belong to which sound frame, so that a video can
 * look them up later. While shown, the object receives spectra through spectrumView and keeps the
 * latest scaled one in current; record pairs that with the controls, and stateAt searches the
 * resulting list.
 */
#include "PictureTimeline.h"

#include "engine/EngineState.h"
#include "picture/SpectrumPicture.h"

#include <algorithm>
#include <cstdio>

namespace velmora::video
{
PictureTimeline::PictureTimeline() : current (std::make_shared<std::vector<double>> (binCount, 0.0)) {}

PictureTimeline::~PictureTimeline()
{
    hide();
}

void PictureTimeline::show()
{
    spectrumView = this;
    isShown = true;
}

void PictureTimeline::hide()
{
    // Another view may have taken over since show, and it must not be unhooked.
    if (isShown && spectrumView == this)
        spectrumView = nullptr;

    isShown = false;
}

void PictureTimeline::setSpectrum (const double* spectrum)
{
    auto heights = std::make_shared<std::vector<double>> (binCount);
    picture::scaleSpectrum (spectrum, heights->data());

    // A picture like the one before shares it, so a long render keeps one copy of each.
    if (*heights != *current)
        current = std::move (heights);
}

void PictureTimeline::record (int64_t frame, const session::ControlValues& controls)
{
    // A second record at the same frame replaces the first. Frames have to arrive in ascending
    // order, since stateAt does a binary search on them.
    if (! recorded.empty() && recorded.back().frame == frame)
        recorded.pop_back();

    recorded.push_back ({ frame, current, controls });
}

size_t PictureTimeline::stateAt (int64_t index, int framesPerSecond) const
{
    // State s has begun by the instant when s.frame / 5996 <= index / fps, compared exactly.
    const auto instant = (int64_t) sampleRate * index;
    // At 30 frames a second, index 3 gives 17988: a state at frame 599 (17970) has begun, one at
    // 600 (18000) has not. The result is 0 even when nothing is recorded.
    const auto after = std::upper_bound (recorded.begin(), recorded.end(), instant,
                                         [framesPerSecond] (int64_t t, const PictureState& s)
                                         { return t < s.frame * framesPerSecond; });
    return after == recorded.begin() ? 0 : (size_t) (after - recorded.begin() - 1);
}

std::vector<std::string> captionOf (const std::string& folderName, const session::ControlValues& c)
{
    char line[256];
    std::snprintf (line, sizeof line,
                   "omega vacuum file number %d    omega baryon config %.3f    bpf %d to %d Hz    "
                   "peak bw %.4f    master %.2f",
                   (int) c.fileNumber, c.blend, (int) c.bandLow, (int) c.bandHigh, c.peakWidth, c.master);
    return { folderName, line };
}
} // namespace velmora::video
