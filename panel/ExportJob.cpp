#include "ExportJob.h"

namespace velmora
{
ExportJob::~ExportJob()
{
    stopAsked = true;
    join();
    cancelPendingUpdate();
}

void ExportJob::start (std::function<Result (const std::function<bool (double)>&)> work,
                       std::function<void (const Result&)> whenDone)
{
    jassert (! isRunning());
    stopAsked = false;
    finished = false;
    done = std::move (whenDone);

    worker = std::thread (
        [this, work = std::move (work)]
        {
            result = work ([this] (double) { return ! stopAsked.load(); });
            finished = true;
            triggerAsyncUpdate();
        });
}

void ExportJob::join()
{
    if (worker.joinable())
        worker.join();
}

void ExportJob::handleAsyncUpdate()
{
    if (! finished || ! isRunning())
        return;

    join();

    if (done)
        done (result);
}
} // namespace velmora
