#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// Standard output of the window program goes through a queue that a writer thread of its own
// empties into descriptor 1, so that the threads that print (the message thread its set-up and
// analysis lines, the OSC server its echoes) never wait for whoever reads it. A reader that keeps
// up gets every byte in order. One that falls behind by more than `limitBytes` loses whole lines,
// which are counted; standard error says how many at exit.
//
// It takes the C library's `stdout` (glibc lets a program assign it): whatever is printed there,
// from any thread, becomes a line of the queue once its newline is written.
namespace velmora
{
class StandardOutputQueue
{
public:
    static constexpr size_t limitBytes = 4 << 20;

    // Takes stdout and starts the writer. Main thread, before any other thread prints.
    StandardOutputQueue();

    // Gives stdout back, lets the writer finish what waits for as long as the reader takes it
    // (it gives up after a second in which nothing could be written), and reports the lines lost.
    ~StandardOutputQueue();

    StandardOutputQueue (const StandardOutputQueue&) = delete;
    StandardOutputQueue& operator= (const StandardOutputQueue&) = delete;

private:
    std::FILE* original = nullptr;
    std::FILE* stream = nullptr;
    std::string partial; // the unfinished line, guarded by the stream's own lock

    std::mutex lock;
    std::condition_variable linesWaiting;
    std::deque<std::string> queue; // each entry ends with a newline, except the last at exit
    size_t queuedBytes = 0;
    uint64_t linesDropped = 0;
    bool closing = false;
    std::thread writer;

    static ssize_t take (void* cookie, const char* bytes, size_t size);
    void enqueue (std::string&& lines);
    void writeLines();
    bool writeOut (const std::string& lines);
};
} // namespace velmora
