#include "RecordedScore.h"

#include "engine/EngineConstants.h"
#include "engine/EngineState.h"
#include "Moves.h"
#include "Words.h"

#include <algorithm>
#include <optional>

namespace velmora::score
{
namespace
{
struct Line
{
    int64_t buffer;
    std::string text;
};

// The load being written: where its first blend was heard, and where the first of its resets
// that blend again was. Every such blend gives the same loop (configuration 1 at position 0 of the
// loops the load built), so from that buffer on the load is over as far as anyone can hear.
struct PendingLoad
{
    int64_t first;
    std::optional<int64_t> settled;
};

// A move's line after its time: "blend 0.5".
std::string line (MoveKind kind, double value)
{
    return nameOf (kind) + " " + exactNumber (value);
}
} // namespace

ScoreStart startOfRecording (const session::ControlValues& controls)
{
    const auto& origin = session::soundOrigin();
    ScoreStart start;
    start.controls = controls;

    if (origin.read)
        start.read = origin.beforeRead;

    if (origin.built)
        start.built = ScoreStart::Built { origin.builtBandLow, origin.builtBandHigh, origin.builtPeakWidth,
                                          origin.beforeBuild };

    // Before the first blend every loop is silent, and so is the blend that stands for it here.
    start.playing =
        ScoreStart::Playing { origin.blendedFileNumber, origin.blendedPosition, (double) masterGain.load() };

    start.random = currentRandomState();
    return start;
}

std::string timeOfBuffer (int64_t buffer)
{
    const int64_t milliseconds =
        buffer * framesPerBuffer * 1000 / (int64_t) sampleRate; // cut, never rounded up
    char text[32];
    std::snprintf (text, sizeof text, "%lld.%03lld", (long long) (milliseconds / 1000),
                   (long long) (milliseconds % 1000));
    return text;
}

std::string recordedScore (const ScoreStart& givenStart, const std::vector<session::Step>& steps,
                           const std::vector<BufferStamp>& stamps)
{
    auto start = givenStart;

    if (! stamps.empty())
        start.position = stamps.front().position;

    // The controls as the score has left them so far, which tells a move by hand from a load's
    // reset arriving: a reset changes nothing the load had not already set.
    auto model = start.controls;
    const auto heard = [&stamps] (uint64_t published) -> std::optional<int64_t>
    {
        const auto at =
            std::find_if (stamps.begin(), stamps.end(),
                          [published] (const BufferStamp& s) { return s.loopSequence >= published; });
        return at == stamps.end() ? std::nullopt : std::optional<int64_t> (at - stamps.begin());
    };

    std::vector<Line> lines;
    const auto add = [&lines] (int64_t buffer, const std::string& text) {
        lines.push_back ({ buffer, text });
    };

    // The gain as each buffer played it; a load's reset of the master is heard this way too.
    const double startGain = start.playing ? start.playing->gain : 0.0;
    double gain = startGain;

    for (size_t b = 0; b < stamps.size(); ++b)
    {
        if ((double) stamps[b].gain != gain)
            add ((int64_t) b, nameOf (MoveKind::gain) + " " + exactNumber (stamps[b].gain));

        gain = stamps[b].gain;
    }

    std::optional<PendingLoad> load;
    double gainBeforeLoad = 0.0;
    const auto finishLoad = [&]
    {
        if (! load)
            return;

        // Without a reset that blends, the master's is the last one heard, if it changes the gain;
        // it always comes before those that blend.
        auto last = load->first;

        if (load->settled)
            last = *load->settled;
        else if (gainBeforeLoad != (double) 0.5f)
            for (auto b = (size_t) load->first; b < stamps.size(); ++b)
                if (stamps[b].gain == 0.5f)
                {
                    last = (int64_t) b;
                    break;
                }

        if (last > load->first)
            add (load->first, nameOf (MoveKind::loadBegins));

        add (last, nameOf (MoveKind::load));
        load.reset();
    };

    for (const auto& step : steps)
    {
        const auto buffer = heard (step.published);
        std::vector<std::string> moves;

        switch (step.kind)
        {
        case session::Step::read:
            finishLoad();
            model = session::afterLoad (model);

            if (buffer)
            {
                gainBeforeLoad = *buffer > 0 ? (double) stamps[(size_t) *buffer - 1].gain : startGain;
                load = PendingLoad { *buffer, std::nullopt };
            }
            continue;

        case session::Step::band:
        {
            const double low = step.first, high = step.second;
            const bool lowMoved = low != model.bandLow, highMoved = high != model.bandHigh;

            if (lowMoved && highMoved && low == high)
                moves.push_back (low > model.bandHigh ? line (MoveKind::bandLow, low)
                                                      : line (MoveKind::bandHigh, high));
            else if (lowMoved && highMoved)
                moves.push_back (line (MoveKind::band, low) + " " + exactNumber (high));
            else if (lowMoved)
                moves.push_back (line (MoveKind::bandLow, low));
            else if (highMoved)
                moves.push_back (line (MoveKind::bandHigh, high));

            model.bandLow = low;
            model.bandHigh = high;
            break;
        }

        case session::Step::peakWidth:
            if (step.first != model.peakWidth)
                moves.push_back (line (MoveKind::peakWidth, step.first));

            model.peakWidth = step.first;
            break;

        case session::Step::selection:
            if (step.first != model.fileNumber)
                moves.push_back (line (MoveKind::fileNumber, step.first));

            if (step.second != model.blend)
                moves.push_back (line (MoveKind::blend, step.second));

            model.fileNumber = step.first;
            model.blend = step.second;
            break;
        }

        if (moves.empty())
        {
            // Nothing moved: one of a load's resets.
            if (load && buffer && ! load->settled)
                load->settled = *buffer;

            continue;
        }

        finishLoad();

        if (buffer)
            for (const auto& move : moves)
                add (*buffer, move);
    }

    finishLoad();

    std::stable_sort (lines.begin(), lines.end(),
                      [] (const Line& a, const Line& b) { return a.buffer < b.buffer; });

    std::string text =
        "# A Velmora recording's score: where the recording began, then every move that reached the\n"
        "# sound, at the first buffer that played it. velmora render FOLDER --score THIS -o OUT,\n"
        "# FOLDER being the data folder that was loaded, writes the recording again.\n";
    text += startLines (start);

    for (const auto& line : lines)
        text += timeOfBuffer (line.buffer) + " " + line.text + "\n";

    text += timeOfBuffer ((int64_t) stamps.size()) + " end\n";
    return text;
}
} // namespace velmora::score
