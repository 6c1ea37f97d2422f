// Cost of the voice morph per 1024-frame stereo block, as a multiple of real
// time at 48 kHz (x_realtime). The morph has no rate of its own; 48 kHz is the
// rate its output is played at. Each block includes both 16-bit conversions.
#include "effects/VoiceMorphEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr std::uint32_t kBlock = 1024;
constexpr double kRate = 48000.0;

struct Block
{
    std::vector<float> inL, inR, outL, outR;
    const float* in[2];
    float* out[2];

    Block() : inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock),
              in { inL.data(), inR.data() }, out { outL.data(), outR.data() }
    {
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            inL[i] = 0.5f * std::sin (0.031f * (float) i);
            inR[i] = 0.5f * std::sin (0.017f * (float) i + 1.0f);
        }
    }
};

void report (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter ((kBlock / kRate) * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
    state.SetItemsProcessed (state.iterations() * kBlock);
}

void BM_MorphBlock (benchmark::State& state, bool simple, float pitchShift, float robot, float echo)
{
    VoiceMorphEngine engine;
    engine.setParameter (morphSimpleMode, simple ? 1.0f : 0.0f);
    engine.setParameter (morphPitchShift, pitchShift);
    engine.setParameter (morphRobotLevel, robot);
    engine.setParameter (morphEchoLevel, echo);
    Block b;
    for (int i = 0; i < 4; ++i) // past the vocoder's silent start
        engine.process (b.in, b.out, kBlock);

    for (auto _ : state)
    {
        engine.process (b.in, b.out, kBlock);
        benchmark::DoNotOptimize (b.outL.data());
        benchmark::DoNotOptimize (b.outR.data());
        benchmark::ClobberMemory();
    }
    report (state);
}
} // namespace

BENCHMARK_CAPTURE (BM_MorphBlock, simple_up12, true, 12.0f, 0.0f, 0.0f);
BENCHMARK_CAPTURE (BM_MorphBlock, simple_down5_robot_echo, true, -5.0f, 1.0f, 0.5f);
BENCHMARK_CAPTURE (BM_MorphBlock, export_up12, false, 12.0f, 0.0f, 0.0f);
BENCHMARK_CAPTURE (BM_MorphBlock, export_down12_robot_echo, false, -12.0f, 1.0f, 0.5f);
BENCHMARK_CAPTURE (BM_MorphBlock, defaults_copy, true, 0.0f, 0.0f, 0.0f);
