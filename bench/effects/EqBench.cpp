// Cost of the three-band equaliser per 1024-frame stereo block at 48 kHz, as a
// multiple of real time (x_realtime: how many times faster than the block plays).
#include "effects/EqFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kBlock = eqBlockFrames;
constexpr double kRate = 48000.0;

void report (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter ((kBlock / kRate) * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
    state.SetItemsProcessed (state.iterations() * kBlock);
}

// Three bands in series on each channel, as the stage runs them.
void BM_EqFilterBlock (benchmark::State& state)
{
    eq_filter filters[3][2];
    const float freqs[3] = { 125.0f, 1000.0f, 4165.0f };
    for (int b = 0; b < 3; ++b)
        for (auto& f : filters[b])
        {
            eq_filter_init (&f);
            eq_filter_design (&f, (float) kRate, freqs[b], 6.0f, 0.8f);
        }

    std::vector<float> l (kBlock), r (kBlock);
    for (int i = 0; i < kBlock; ++i)
    {
        l[(size_t) i] = 0.5f * std::sin (0.031f * (float) i);
        r[(size_t) i] = 0.5f * std::sin (0.017f * (float) i + 1.0f);
    }

    for (auto _ : state)
    {
        for (auto& band : filters)
        {
            eq_filter_process (&band[0], l.data(), l.data());
            eq_filter_process (&band[1], r.data(), r.data());
        }
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
        benchmark::ClobberMemory();
    }
    report (state);
}

// The same bands interleaved, as the stage runs them.
void BM_EqBandsBlock (benchmark::State& state)
{
    eq_filter filters[2][3];
    const float freqs[3] = { 125.0f, 1000.0f, 4165.0f };
    eq_filter* left[3];
    eq_filter* right[3];
    for (int b = 0; b < 3; ++b)
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& f = filters[ch][b];
            eq_filter_init (&f);
            eq_filter_design (&f, (float) kRate, freqs[b], 6.0f, 0.8f);
            (ch == 0 ? left : right)[b] = &f;
        }

    std::vector<float> l (kBlock), r (kBlock);
    for (int i = 0; i < kBlock; ++i)
    {
        l[(size_t) i] = 0.5f * std::sin (0.031f * (float) i);
        r[(size_t) i] = 0.5f * std::sin (0.017f * (float) i + 1.0f);
    }

    for (auto _ : state)
    {
        eq_filter_process_bands (left, right, 3, l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
        benchmark::ClobberMemory();
    }
    report (state);
}
} // namespace

BENCHMARK (BM_EqFilterBlock);
BENCHMARK (BM_EqBandsBlock);
