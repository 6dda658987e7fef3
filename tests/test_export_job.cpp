// The window's export thread (panel/ExportJob): its result reaches the message thread once the
// work is done, and a job destroyed while it runs tells its work to stop and waits for it. Run in
// the ThreadSanitizer build too, where the hand-over is checked.
#include "GuiTestSupport.h"
#include "panel/ExportJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace velmora;
using namespace velmora::guitest;

TEST (ExportJob, TheResultReachesTheMessageThreadOnceTheWorkIsDone)
{
    ExportJob job;
    // Atomic because the test's thread sets it while the work reads it. The result, the flag and
    // toldOn are plain variables, written in the callback that runs on the message thread.
    std::atomic<bool> mayFinish { false };
    std::thread::id workedOn, toldOn;
    ExportJob::Result got;
    bool told = false;

    job.start (
        [&] (const std::function<bool (double)>& keepGoing)
        {
            workedOn = std::this_thread::get_id();

            // Holds the work open until the test releases it, so that a result told before then
            // must be an error.
            while (! mayFinish && keepGoing (0.5))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            return ExportJob::Result { "", "a notice" };
        },
        [&] (const ExportJob::Result& result)
        {
            toldOn = std::this_thread::get_id();
            got = result;
            told = true;
        });

    EXPECT_TRUE (job.isRunning());
    // Runs the message loop while the work is still held: a result posted too early would be
    // delivered here and set the flag.
    drainMessageLoop (100);
    EXPECT_FALSE (told) << "told before the work was done";

    mayFinish = true;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return told; })) << "no result on the message thread";
    EXPECT_FALSE (job.isRunning());
    EXPECT_EQ (got.notice, "a notice");
    EXPECT_EQ (toldOn, std::this_thread::get_id());
    EXPECT_NE (workedOn, std::this_thread::get_id());
}

TEST (ExportJob, AJobDestroyedWhileItRunsStopsItsWorkAndWaitsForIt)
{
    // Declared before the job so that they outlive it, since both lambdas hold references to them.
    std::atomic<bool> started { false }, stopped { false };
    bool told = false;
    auto job = std::make_unique<ExportJob>();

    job->start (
        [&] (const std::function<bool (double)>& keepGoing)
        {
            started = true;

            // The one way out is keepGoing answering false, so the reset below returns only if the
            // job really tells its work to stop.
            while (keepGoing (0.1))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            stopped = true;
            return ExportJob::Result { "stopped", "" };
        },
        [&] (const ExportJob::Result&) { told = true; });

    // Without this wait the reset could come before the work had begun, and a stop in mid-run
    // would go untested.
    while (! started)
        std::this_thread::yield();

    job.reset();
    EXPECT_TRUE (stopped) << "the job was gone before its work had stopped";
    // Gives a result posted during the reset its chance to arrive, which must not happen.
    drainMessageLoop (100);
    EXPECT_FALSE (told) << "a destroyed job still told its result";
}
