#pragma once

#include "engine/EngineConstants.h"
#include "engine/SpectrumDisplay.h"
#include "session/Controls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the window shows while a render plays, instant by instant: the view's picture, as the engine
// hands it over, and the controls as they stand, from each buffer at which moves were made.
namespace velmora::video
{
struct PictureState
{
    int64_t frame = 0;                                  // the first sound frame it is shown with
    std::shared_ptr<const std::vector<double>> heights; // binCount heights (picture/SpectrumPicture.h)
    session::ControlValues controls;
};

// Takes the engine's display spectra as the view does (it is spectrumView while it is `shown`), and
// keeps a state at each frame it is told of. Before any spectrum the picture is black, as the
// window's is before its first load.
class PictureTimeline final : public SpectrumDisplay
{
public:
    PictureTimeline();
    ~PictureTimeline() override;

    PictureTimeline (const PictureTimeline&) = delete;
    PictureTimeline& operator= (const PictureTimeline&) = delete;

    // Makes this the engine's spectrumView until hidden or destroyed.
    void show();
    void hide();

    void setSpectrum (const double* spectrum) override;

    // From `frame` on, the picture handed over last and the controls as they stand now are shown.
    void record (int64_t frame, const session::ControlValues& controls);

    // The states in the order of their frames; the first is at frame 0 once anything was recorded.
    const std::vector<PictureState>& states() const noexcept { return recorded; }

    // Which state video frame `index` shows at `framesPerSecond`: the last one whose sound has begun
    // at its instant, index / framesPerSecond seconds in.
    size_t stateAt (int64_t index, int framesPerSecond) const;

private:
    std::shared_ptr<const std::vector<double>> current;
    std::vector<PictureState> recorded;
    bool isShown = false;
};

// The caption of a state, in the window's own words: the data set's folder name on the first line,
// the controls on the second.
std::vector<std::string> captionOf (const std::string& folderName, const session::ControlValues& controls);
} // namespace velmora::video
