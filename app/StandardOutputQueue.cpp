#include "StandardOutputQueue.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <poll.h>
#include <unistd.h>

namespace velmora
{
namespace
{
using Clock = std::chrono::steady_clock;

// How often a writer that waits for the reader looks whether the program is closing, and how long
// it waits then for a reader that takes nothing.
constexpr int lookIntervalMs = 200;
constexpr auto patienceAtExit = std::chrono::seconds (1);

uint64_t countLines (const std::string& text)
{
    return (uint64_t) std::max<std::ptrdiff_t> (1, std::count (text.begin(), text.end(), '\n'));
}
} // namespace

StandardOutputQueue::StandardOutputQueue()
{
    cookie_io_functions_t functions {};
    functions.write = take;
    stream = ::fopencookie (this, "w", functions);

    if (stream == nullptr)
        return; // stdout stays as it is

    std::setvbuf (stream, nullptr, _IOLBF, BUFSIZ);
    std::fflush (stdout);
    original = stdout;
    stdout = stream;
    writer = std::thread ([this] { writeLines(); });
}

StandardOutputQueue::~StandardOutputQueue()
{
    if (stream == nullptr)
        return;

    std::fflush (stream);
    stdout = original;
    std::fclose (stream);

    uint64_t dropped = 0;
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (! partial.empty())
            enqueue (std::move (partial));

        closing = true;
    }
    linesWaiting.notify_one();
    writer.join();
    dropped = linesDropped;

    if (dropped > 0)
    {
        std::fprintf (stderr,
                      "Velmora: %llu lines of standard output were dropped: nothing read them in time\n",
                      (unsigned long long) dropped);
        std::fflush (stderr);
    }
}

// The stream's write function, called under the stream's lock by whichever thread printed.
ssize_t StandardOutputQueue::take (void* cookie, const char* bytes, size_t size)
{
    auto& self = *static_cast<StandardOutputQueue*> (cookie);
    self.partial.append (bytes, size);
    const auto end = self.partial.rfind ('\n');

    if (end != std::string::npos)
    {
        std::string lines = self.partial.substr (0, end + 1);
        self.partial.erase (0, end + 1);
        {
            const std::lock_guard<std::mutex> guard (self.lock);
            self.enqueue (std::move (lines));
        }
        self.linesWaiting.notify_one();
    }

    return (ssize_t) size;
}

// With `lock` held.
void StandardOutputQueue::enqueue (std::string&& lines)
{
    if (queuedBytes + lines.size() > limitBytes)
    {
        linesDropped += countLines (lines);
        return;
    }

    queuedBytes += lines.size();
    queue.push_back (std::move (lines));
}

void StandardOutputQueue::writeLines()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        linesWaiting.wait (guard, [this] { return ! queue.empty() || closing; });

        if (queue.empty())
            return;

        const std::string lines = std::move (queue.front());
        queue.pop_front();
        queuedBytes -= lines.size();

        guard.unlock();
        const bool written = writeOut (lines);
        guard.lock();

        if (! written)
        {
            linesDropped += countLines (lines);

            if (closing)
            {
                for (const auto& left : queue)
                    linesDropped += countLines (left);

                queue.clear();
                return;
            }
        }
    }
}

// False when the descriptor refused the lines, or when the program closes and the reader has taken
// nothing for a while. Writes at most PIPE_BUF bytes once poll() says there is room, so that a
// write into a pipe never waits.
bool StandardOutputQueue::writeOut (const std::string& lines)
{
    auto lastProgress = Clock::now();

    for (size_t done = 0; done < lines.size();)
    {
        pollfd out { STDOUT_FILENO, POLLOUT, 0 };
        const int ready = ::poll (&out, 1, lookIntervalMs);

        if (ready == 0 || (ready < 0 && errno == EINTR))
        {
            const std::lock_guard<std::mutex> guard (lock);

            if (closing && Clock::now() - lastProgress > patienceAtExit)
                return false;

            continue;
        }

        if (ready < 0)
            return false;

        const auto n =
            ::write (STDOUT_FILENO, lines.data() + done, std::min<size_t> (lines.size() - done, PIPE_BUF));

        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;

        if (n <= 0)
            return false;

        done += (size_t) n;
        lastProgress = Clock::now();
    }

    return true;
}
} // namespace velmora
