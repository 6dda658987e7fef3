// How fast a performance becomes a video, and how large it is: the 60-second score of the render
// benchmarks (a move every second, the picture changing with most of them) at 1280x720 and 30 frames
// a second, as MP4 (H.264 and AAC) and as MKV (FFV1 and FLAC). "x_realtime" is seconds of video per
// second of wall-clock time, the render of the sound included; "MB_per_minute" is the file's size
// for a minute of it. The goal for MP4 is at least 10x real time on two cores.
#include "RenderScores.h"
#include "engine/EngineState.h"
#include "output/Output.h"
#include "render/Renderer.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

using namespace velmora;

namespace
{
void BM_renderVideoOfSixtySecondScore (benchmark::State& state)
{
    auto* controls = loadedControls();
    const auto score = scoreOfMoves (false);

    if (controls == nullptr)
        return state.SkipWithError ("the example data set could not be read");

    const auto format = state.range (0) == 0 ? video::VideoFormat::mp4 : video::VideoFormat::mkv;
    const juce::TemporaryFile file (format == video::VideoFormat::mp4 ? ".mp4" : ".mkv");
    output::Request request { file.getFile().getFullPathName().toStdString() };
    request.video = video::VideoSettings { format };
    request.folderName = "cmb-tt";
    int64_t bytes = 0;

    for (auto _ : state)
    {
        video::PictureTimeline timeline;
        timeline.show();
        timeline.setSpectrum (displaySpectrum); // what the view shows after the moves before
        const auto samples =
            render::renderPlay (*controls, score, (int64_t) scoreSeconds * output::nativeRate, 0,
                                [&] (int64_t frame) { timeline.record (frame, controls->values()); });
        timeline.hide();

        if (const auto written = output::write (request, output::SoundInMemory (samples), timeline);
            ! written.error.empty())
            return state.SkipWithError (written.error.c_str());

        bytes = file.getFile().getSize();
    }

    state.counters["x_realtime"] =
        benchmark::Counter (scoreSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB_per_minute"] = (double) bytes / 1.0e6 * 60.0 / scoreSeconds;
}
} // namespace

BENCHMARK (BM_renderVideoOfSixtySecondScore)
    ->ArgName ("mkv")
    ->Arg (0)
    ->Arg (1)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
