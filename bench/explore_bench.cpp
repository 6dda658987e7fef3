// What a key on the view costs the message thread: the data read again (the blended magnitude
// curve of two files and its peaks, inside the band) and the words for the cursor's place. Every
// key and every move under the focused view does this once before anything is spoken.
#include "explore/DataCursor.h"
#include "session/Session.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace velmora;

static void BM_exploreReadAndSay (benchmark::State& state)
{
    const session::EngineInUse engine;
    session::readAndAnalyse (std::string (VELMORA_EXAMPLES_DIR) + "/cmb-tt");
    explore::DataCursor cursor;
    float position = 0.0f;

    for (auto _ : state)
    {
        position = position > 1.9f ? 0.0f : position + 0.013f; // a blend between two files, moving
        cursor.read (explore::DataInForce { 3, position, 40, 2999 });
        cursor.toNextPeak();
        benchmark::DoNotOptimize (cursor.sayHere());
    }
}
BENCHMARK (BM_exploreReadAndSay)->Unit (benchmark::kMicrosecond);
