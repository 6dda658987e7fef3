/*
 * Turns a data folder, and a score if one is given, into a sound or video output. runRenderCommand
 * reads the words and turns a Refusal thrown at any depth into one line and status 2, so the steps
 * below it throw instead of passing errors back. run checks the score, the folder and the output
 * before the long work, then settles the length, renders into a sound file on disk while the
 * timeline records the controls for a video, and last hands both to output::write.
 */
#include "RenderCommand.h"

#include "CommandLine.h"
#include "ProgressLine.h"
#include "RenderOptions.h"
#include "ScoreInput.h"

#include "score/Words.h"
#include "engine/EngineConstants.h"
#include "output/Output.h"
#include "output/PartFile.h"
#include "render/Renderer.h"
#include "session/Session.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace velmora::cli
{
namespace
{
using score::longestRenderSeconds;
using score::quotedWord;

score::Score readScore (const std::string& path)
{
    std::string text;

    if (const auto problem = readScoreText (path, text); ! problem.empty())
        throw Refusal { "cannot read the score " + quotedWord (path) + ": " + problem };

    auto score = score::parseScore (text);

    if (! score.error.empty())
        throw Refusal { "score " + quotedWord (path) + " " + score.error };

    return score;
}

// One line for however many moves come too late to be heard.
void tellOfLateMoves (const std::vector<score::TimedMove>& score, int64_t frames)
{
    int count = 0, firstLine = 0, lastLine = 0;

    for (const auto& move : score)
    {
        // Frames count from 0, so a move at exactly the render's length is already too late.
        if (score::frameOfMove (move.seconds) < frames)
            continue;

        // The moves' order need not be that of their lines, so both ends are searched for. The
        // first late move sets firstLine outright, since std::min with its initial 0 would stay at
        // 0.
        firstLine = count == 0 ? move.line : std::min (firstLine, move.line);
        lastLine = std::max (lastLine, move.line);
        ++count;
    }

    if (count == 1)
        std::fprintf (stderr,
                      "velmora render: the score's line %d comes after the render's end; it is not heard\n",
                      firstLine);
    else if (count > 1)
        std::fprintf (stderr,
                      "velmora render: %d of the score's moves, on lines %d to %d, come after the render's "
                      "end; they are not heard\n",
                      count, firstLine, lastLine);
}

// The first length given wins: seconds, then loops, then the score's own end, and only then a
// length worked out from its moves. Seconds are rounded to the nearest frame, with at least one
// frame kept however short the time asked for.
int64_t framesToRender (const RenderOptions& options, const std::vector<score::TimedMove>& score,
                        const std::optional<double>& end)
{
    if (options.seconds)
        return std::max<int64_t> (1, std::llround (*options.seconds * sampleRate));

    if (options.loops)
        return (int64_t) *options.loops * loopLength;

    if (end)
        return score::frameOfMove (*end);

    // One loop, or one loop beyond the score's last move.
    const int64_t lastMove = score.empty() ? 0 : score::frameOfMove (score.back().seconds);
    // Only the last move is looked at, so this relies on the moves being in order of time. The
    // extra loop lets that move be heard, up to the longest render allowed.
    return std::min<int64_t> (lastMove + loopLength, std::llround (longestRenderSeconds * sampleRate));
}

int run (const RenderOptions& options)
{
    // Comes first, to be in place before the steps that make files.
    output::removeTemporaryFilesWhenInterrupted();

    const auto score = options.scoreFile ? readScore (*options.scoreFile) : score::Score {};
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (
        juce::String::fromUTF8 (options.folder.c_str()));

    if (options.folder.empty() || ! folder.isDirectory())
        throw Refusal { "no data folder " + quotedWord (options.folder) };

    // A folder without any of the files is a mistake to name in one line, not fifteen.
    if (! session::holdsAnyDataFile (folder.getFullPathName().toStdString()))
        throw Refusal { quotedWord (options.folder) +
                        " holds none of the data files conf1_min.dat ... conf5_max.dat" };

    const auto& output = *options.output;
    // A copy, because the options are const and run still has to fill in the folder's name, the
    // kept standard output and the progress callback.
    auto request = options.request;
    request.folderName = folder.getFileName().toStdString();

    if (const auto problem = output::checkWritable (request); ! problem.empty())
        throw Refusal { "cannot write " + quotedWord (output) + ": " + problem };

    const int64_t frames = framesToRender (options, score.moves, score.end);
    tellOfLateMoves (score.moves, frames);

    // The sound written to standard output keeps it to itself: the analysis lines go nowhere.
    if (output == "-")
    {
        std::fflush (stdout);
        // Has to come before the freopen below: this copy still leads to the real output once
        // stdout points at /dev/null. It is numbered 3 or above, clear of the standard streams,
        // and closes by itself in any program started with exec.
        request.standardOutput = fcntl (STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);

        if (request.standardOutput < 0)
            throw Refusal { "cannot write \"-\": standard output cannot be kept" };
    }

    if (options.quiet || output == "-")
        std::fflush (stdout), std::freopen ("/dev/null", "w", stdout);

    // The sound goes to a file of its own as it is made, and from there to the output, so a render
    // of any length takes the same memory. Making it is quick beside resampling, and much quicker
    // than encoding a video: the shares of the progress shown.
    output::SoundOnDisk sound;

    if (const auto problem = sound.open (output::foldersForSound (output)); ! problem.empty())
        throw Refusal { "cannot write " + quotedWord (output) + ": " + problem };

    // When a Refusal leaves run, this is destroyed before runRenderCommand prints the reason, so
    // the message doesn't land on the progress line.
    ProgressLine progress (! options.quiet);
    // At the native rate without video, half the sound made shows 5%, and half the writing done
    // shows 0.1 + 0.9 * 0.5 = 55%.
    const double renderShare = request.video ? 0.01 : request.rate == output::nativeRate ? 0.1 : 0.03;
    const auto showWriting = [&] (double done)
    {
        progress.show (renderShare + (1.0 - renderShare) * done);
        return true;
    };

    // The timeline takes the engine's pictures while it is shown; it goes before the engine does.
    video::PictureTimeline timeline;
    {
        const session::EngineInUse engine;
        session::Controls controls;

        if (request.video)
            timeline.show();

        // A recording's score starts where the recording did.
        const auto folderName = folder.getFullPathName().toStdString();
        const int read =
            score.start ? score::applyStart (controls, *score.start, folderName) : controls.load (folderName);

        // Only a count of zero refuses; with some of the files read, the render goes on.
        if (read == 0)
            throw Refusal { "none of the fifteen data files could be read in \"" + options.folder + "\"" };

        // Applied after the load and before the first frame, so they change the state the render
        // starts from; the score's moves go to renderPlay to be made in their time.
        for (const auto& move : options.moves)
            score::applyMove (controls, move);

        const bool made = render::renderPlay (
            controls, score.moves, frames, score.start ? score.start->position : 0,
            [&] (int64_t frame)
            {
                if (request.video)
                    timeline.record (frame, controls.values());
            },
            [&] (const float* buffer, size_t count)
            {
                // Reported before the append, so the share counts only what is already stored, not
                // this buffer.
                progress.show (renderShare * (double) sound.size() / (double) frames);
                return sound.append (buffer, count);
            });

        if (! made || ! sound.finish())
            throw Refusal { "cannot write " + quotedWord (output) + ": " + sound.problem() };

        // Has to stay inside this block, while the engine still exists. The timeline itself is
        // declared outside it because output::write reads it afterwards.
        timeline.hide();
    }
    std::fflush (stdout);

    request.progress = showWriting;
    const auto written = output::write (request, sound, timeline);
    // Cleared before the notice, which would otherwise be printed onto the end of the progress
    // line.
    progress.clear();

    if (! written.notice.empty())
        std::fprintf (stderr, "velmora render: %s\n", written.notice.c_str());

    if (! written.error.empty())
        throw Refusal { "cannot write " + quotedWord (output) + ": " + written.error };

    return 0;
}
} // namespace

int runRenderCommand (const std::vector<std::string>& args)
{
    try
    {
        const auto options = parseRenderOptions (args);

        if (options.helpAsked)
        {
            std::fputs (helpText (Command::render).c_str(), stdout);
            return 0;
        }

        return run (options);
    }
    catch (const Refusal& refusal)
    {
        std::fprintf (stderr, "velmora render: %s\n", refusal.text.c_str());
        return 2;
    }
}
} // namespace velmora::cli
