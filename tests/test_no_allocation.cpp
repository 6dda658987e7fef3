// Once the program is up, a load's analysis, a resynthesis and a blend allocate nothing of
// their own: the C library's allocator is wrapped for this test binary and counts while a
// test asks it to. FFTW itself allocates a scratch buffer inside every execution of these
// plans (the transform size has the prime factor 1499, which it does by Rader's algorithm), so the
// engine's work is held to exactly what the bare transforms cost. The audio callback's resampled
// feed allocates nothing at all once prepared, libsoxr's calls included.
#include "audio/ResampledFeed.h"
#include "data/PeakAnalysis.h"
#include "EngineReset.h"
#include "engine/EngineState.h"
#include "engine/LoopBlend.h"
#include "engine/PlaybackHandover.h"
#include "engine/RecordingTap.h"
#include "engine/Resynthesis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

// The sanitizers bring allocators of their own, which these wrappers would bypass.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
namespace
{
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };

void countOne()
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t size)
    {
        countOne();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        countOne();
        return __libc_calloc (count, size);
    }

    void* realloc (void* block, size_t size)
    {
        countOne();
        return __libc_realloc (block, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        countOne();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        countOne();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** block, size_t alignment, size_t size)
    {
        countOne();
        *block = __libc_memalign (alignment, size);
        return *block != nullptr || size == 0 ? 0 : ENOMEM;
    }
}

using namespace velmora;

namespace
{
struct NoAllocation : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (tryAllocateTransforms());

        for (int f = 0; f < fileCount; ++f)
            for (int b = 0; b < binCount; ++b)
                sourceSpectra[f][b][0] = 1.0 + std::sin (b * 0.01 * (f + 1));
    }

    void TearDown() override
    {
        counting = false;
        releaseTransforms();
        enginetest::clearDerivedState();
    }
};

template <typename Work>
int allocationsDuring (Work work)
{
    allocations = 0;
    counting = true;
    work();
    counting = false;
    return allocations.load();
}

void allSegmentTransforms()
{
    for (int f = 0; f < fileCount; ++f)
        for (int s = 0; s < segmentCount; ++s)
            fftw_execute (segmentPlans[f][s]);
}
} // namespace

TEST_F (NoAllocation, AnalysisResynthesisAndBlendAllocateNothingBeyondTheTransforms)
{
    // The first round may start the helper thread and give standard output its buffer.
    ::testing::internal::CaptureStdout();
    analysePeaks();
    resynthesise();
    blendLoops (1, 0.0f);

    const int bareSegmentTransforms = allocationsDuring (allSegmentTransforms);
    const int bareDisplayTransform = allocationsDuring ([] { fftw_execute (displayPlan); });

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        EXPECT_EQ (allocationsDuring (analysePeaks), 0);
        EXPECT_EQ (allocationsDuring (resynthesise), bareSegmentTransforms);
        EXPECT_EQ (allocationsDuring ([round] { blendLoops (1 + round, 0.5f * (float) round); }),
                   bareDisplayTransform);
    }

    EXPECT_FALSE (::testing::internal::GetCapturedStdout().empty()); // the analysis did run

    // The wrappers do count: a plain allocation while counting is seen.
    EXPECT_EQ (allocationsDuring ([] { std::free (std::malloc (64)); }), 1);
}

// Twenty seconds of callbacks at each rate, in callbacks of several sizes, with a recording open:
// every engine buffer, every resampler call and every offer to the tap, on the allocator's count.
TEST (ResampledFeedAllocation, FillAllocatesNothingOnceItIsPrepared)
{
    std::vector<double> loop (loopLength);

    for (int i = 0; i < loopLength; ++i)
        loop[(size_t) i] = std::sin (i * 0.37) * 0.8;

    playbackHandover.publish (loop.data());
    masterGain.store (1.0f);
    std::vector<float> taken (RecordingTap::capacity);
    std::vector<BufferStamp> stamps (RecordingTap::stampCapacity);
    recordingTap.open();

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const unsigned long frames : { 64ul, 441ul, 1024ul, 4096ul })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << frames << " frames a callback");
            ResampledFeed feed;

            // libsoxr's allocations are seen too: its making of the resampler is counted.
            EXPECT_GT (allocationsDuring ([&] { ASSERT_TRUE (feed.prepare (rate, outputChannelCount)); }), 0);

            std::vector<float> out (frames * outputChannelCount);
            const int64_t before = playPosition.load();
            int inFill = 0;

            for (auto done = 0.0; done < 20.0 * rate; done += (double) frames)
            {
                inFill += allocationsDuring ([&] { feed.fill (out.data(), frames); });
                recordingTap.take (taken.data(), taken.size());
                recordingTap.takeStamps (stamps.data(), stamps.size());
            }

            EXPECT_EQ (inFill, 0);
            EXPECT_NE (playPosition.load(), before); // the engine was stepped
            EXPECT_EQ (recordingTap.samplesDropped(), 0u);
        }
    }

    recordingTap.close();
}
#endif
