// Cost of the early-reflection engine per 1024-frame stereo block at 48 kHz,
// as a multiple of real time (x_realtime: how many times faster than the block
// plays). The engine adds the parameter check and the dry/wet mix to the model.
#include "effects/ReverbEarefDSP.h"
#include "EngineBench.h"

namespace
{
constexpr double kRate = 48000.0;

// program: row of the program list; size: the Size parameter (10 .. 60).
void BM_EarefBlock (benchmark::State& state, float program, float size)
{
    ReverbEarefDSP engine (kRate);
    engine.setParameter (earefProgram, program);
    engine.setParameter (earefSize, size);
    EngineBench::timeSteadyBlocks (state, engine, kRate);
}

// A width change on every block: the cost of the hand-over itself.
void BM_EarefBlockWidthChanging (benchmark::State& state)
{
    ReverbEarefDSP engine (kRate);
    float width = 50.0f;
    EngineBench::timeBlocks (state, engine, kRate, [&]
                             {
        width = width >= 150.0f ? 50.0f : width + 1.0f;
        engine.setParameter (earefWidth, width); });
}
// A Program and Size change on every block: the pattern is reloaded into
// lines sized once for the largest Size, so only tap lengths move.
void BM_EarefBlockProgramAndSizeChanging (benchmark::State& state)
{
    ReverbEarefDSP engine (kRate);
    int block = 0;
    EngineBench::timeBlocks (state, engine, kRate, [&]
                             {
        ++block;
        engine.setParameter (earefProgram, (float) (block % 8));
        engine.setParameter (earefSize, 10.0f + (float) (block % 51)); });
}
} // namespace

BENCHMARK_CAPTURE (BM_EarefBlock, defaults_concert_venue_size20, 2.0f, 20.0f); // 18 + 18 taps
BENCHMARK_CAPTURE (BM_EarefBlock, abrupt_echo_size10, 0.0f, 10.0f); // 4 + 4 taps
BENCHMARK_CAPTURE (BM_EarefBlock, concert_venue_size60, 2.0f, 60.0f); // longest lines
BENCHMARK (BM_EarefBlockWidthChanging);
BENCHMARK (BM_EarefBlockProgramAndSizeChanging);
