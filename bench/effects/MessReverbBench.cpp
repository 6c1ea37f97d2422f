// Cost of the Mess reverb stage per 1024-frame stereo block at 48 kHz, as a
// multiple of real time.
#include "effects/MessReverbDSP.h"
#include "EngineBench.h"

#include <memory>

namespace
{
constexpr double kRate = 48000.0;

void BM_MessBlock (benchmark::State& state, float size)
{
    auto engine = std::make_unique<MessReverbDSP>();
    engine->setSampleRate (kRate);
    engine->setParameter (messSize, size);
    EngineBench::timeSteadyBlocks (state, *engine, kRate);
}

// A Decay change on every block: the hand-over and the ramps recomputed.
void BM_MessBlockDecayChanging (benchmark::State& state)
{
    auto engine = std::make_unique<MessReverbDSP>();
    engine->setSampleRate (kRate);
    float decay = 0.2f;
    EngineBench::timeBlocks (state, *engine, kRate, [&]
                             {
        decay = decay >= 0.8f ? 0.2f : decay + 0.01f;
        engine->setParameter (messDecay, decay); });
}
} // namespace

BENCHMARK_CAPTURE (BM_MessBlock, defaults, 0.63f);
BENCHMARK_CAPTURE (BM_MessBlock, size1_longest_tank, 1.0f);
BENCHMARK (BM_MessBlockDecayChanging);
