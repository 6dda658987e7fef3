#pragma once

#include "output/Output.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace velmora
{
// An export written on a thread of its own, so that the window goes on answering (and playing)
// while a long one is written. The work is given a function to tell how far it is (0 to 1), which
// answers false once the job is to stop: when its owner goes. What the work returns reaches the
// message thread through an AsyncUpdater. One export at a time.
// Message thread only, but for `work`.
class ExportJob final : private juce::AsyncUpdater
{
public:
    using Result = output::Result;

    ExportJob() = default;
    ~ExportJob() override; // stops a running export, whose file is not made, and waits for it

    ExportJob (const ExportJob&) = delete;
    ExportJob& operator= (const ExportJob&) = delete;

    bool isRunning() const noexcept { return worker.joinable(); }

    // Runs `work` on the job's thread; `whenDone` gets its result on the message thread.
    void start (std::function<Result (const std::function<bool (double)>&)> work,
                std::function<void (const Result&)> whenDone);

private:
    std::thread worker;
    std::atomic<bool> stopAsked { false };
    std::atomic<bool> finished { false };
    Result result; // written by the worker before `finished`, read after the join
    std::function<void (const Result&)> done;

    void handleAsyncUpdate() override;
    void join();
};
} // namespace velmora
