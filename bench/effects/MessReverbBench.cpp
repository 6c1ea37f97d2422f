// Cost of the Mess reverb per 1024-frame stereo block at 48 kHz, as a
// multiple of real time (x_realtime: how many times faster than the block
// plays).
#include "effects/MessReverb.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr std::int32_t kBlock = messBlockFrames;
constexpr double kRate = 48000.0;

struct Block
{
    std::vector<float> inL, inR, outL, outR;
    const float* in[2];
    float* out[2];

    Block() : inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock),
              in { inL.data(), inR.data() }, out { outL.data(), outR.data() }
    {
        for (std::int32_t i = 0; i < kBlock; ++i)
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

void BM_MessBlock (benchmark::State& state, float size)
{
    auto st = std::make_unique<mess_state>();
    mess_init (st.get());
    mess_set_sample_rate (st.get(), (float) kRate);
    for (const auto& p : messParameterTable)
        mess_set_parameter (st.get(), p.index, p.defaultValue);
    mess_set_parameter (st.get(), messSize, size);
    Block b;
    mess_process (st.get(), b.in, b.out, kBlock); // settles the ramps outside the timing

    for (auto _ : state)
    {
        mess_process (st.get(), b.in, b.out, kBlock);
        benchmark::DoNotOptimize (b.outL.data());
        benchmark::DoNotOptimize (b.outR.data());
        benchmark::ClobberMemory();
    }
    report (state);
}
} // namespace

BENCHMARK_CAPTURE (BM_MessBlock, defaults, 0.63f);
BENCHMARK_CAPTURE (BM_MessBlock, size1, 1.0f);
