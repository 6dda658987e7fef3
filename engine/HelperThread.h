#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora
{
// One extra thread that lives as long as its owner and runs one task at a time for it, so
// that work can be shared without creating a thread or allocating on every call. The owner
// hands over a task, does its own share, and then waits for the helper to finish.
class HelperThread
{
public:
    using Task = void (*) (void* context);

    HelperThread();
    ~HelperThread(); // lets a running task finish, then ends and joins the thread

    HelperThread (const HelperThread&) = delete;
    HelperThread& operator= (const HelperThread&) = delete;

    // Owner only; the previous task must have been waited for.
    void start (Task task, void* context);

    // Owner only. Everything the task wrote is visible to the owner afterwards.
    void waitUntilDone();

private:
    void run();

    std::mutex lock;
    std::condition_variable wake;
    Task pending = nullptr;
    void* pendingContext = nullptr;
    bool busy = false;
    bool quitting = false;
    std::thread thread; // declared last: it starts once everything above exists
};

// A count that one thread raises and others wait for: work item n may start once the count
// has passed n. Raising it publishes everything the raiser wrote before.
class ProgressGate
{
public:
    // Only while nobody waits.
    void reset() noexcept { reached.store (0, std::memory_order_relaxed); }

    void advanceTo (int count);
    void waitFor (int count);

private:
    std::atomic<int> reached { 0 };
    std::mutex lock;
    std::condition_variable changed;
};
} // namespace velmora
