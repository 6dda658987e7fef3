/*
 * Runs handed-over tasks on one lasting thread, and lets threads wait for a rising count. start()
 * files a task and sets busy; run() takes it, works with the lock released, then clears busy,
 * which frees waitUntilDone(). Both directions share one condition variable, so each side tests
 * its own condition on waking.
 */
#include "HelperThread.h"

namespace velmora
{
HelperThread::HelperThread() : thread ([this] { run(); }) {}

HelperThread::~HelperThread()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        quitting = true;
    }

    wake.notify_all();
    thread.join();
}

void HelperThread::start (Task task, void* context)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        pending = task;
        pendingContext = context;
        busy = true;
    }

    wake.notify_all();
}

void HelperThread::waitUntilDone()
{
    std::unique_lock<std::mutex> guard (lock);
    wake.wait (guard, [this] { return ! busy; });
}

void HelperThread::run()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        wake.wait (guard, [this] { return quitting || pending != nullptr; });

        // Tested before quitting, so a task handed over just before destruction still runs.
        if (pending != nullptr)
        {
            const Task task = pending;
            void* const context = pendingContext;
            pending = nullptr;

            guard.unlock();
            task (context);
            guard.lock();

            busy = false;
            wake.notify_all();
        }
        else if (quitting)
        {
            return;
        }
    }
}

void ProgressGate::advanceTo (int count)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        // Storing under the lock keeps the count from rising between a waiter's test and its
        // sleep, which would lose the wake-up.
        reached.store (count, std::memory_order_release);
    }

    changed.notify_all();
}

void ProgressGate::waitFor (int count)
{
    if (reached.load (std::memory_order_acquire) >= count)
        return;

    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this, count] { return reached.load (std::memory_order_relaxed) >= count; });
}
} // namespace velmora
