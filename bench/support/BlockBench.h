#pragma once

// What every stage benchmark shares: one 1024-frame stereo block prepared
// outside the timed loop, and the cost reported as a multiple of real time
// (x_realtime: how many times faster than the block plays).
//
//   BlockBench::Block b;                       // before the loop
//   for (auto _ : state) { engine.process (b.in, b.out, BlockBench::frames); b.keep(); }
//   BlockBench::report (state, 48000.0);

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace BlockBench
{
constexpr std::uint32_t frames = 1024;

/** Two sines at -6 dBFS in, room for the output. */
struct Block
{
    Block() : inL (frames), inR (frames), outL (frames), outR (frames)
    {
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            inL[i] = 0.5f * std::sin (0.031f * (float) i);
            inR[i] = 0.5f * std::sin (0.017f * (float) i + 1.0f);
        }
    }

    Block (const Block&) = delete;
    Block& operator= (const Block&) = delete;

    /** Keeps the optimiser from dropping the work. */
    void keep()
    {
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        benchmark::ClobberMemory();
    }

    std::vector<float> inL, inR, outL, outR;
    const float* in[2] { inL.data(), inR.data() };
    float* out[2] { outL.data(), outR.data() };
    float* inOut[2] { inL.data(), inR.data() }; // for stages that take writable inputs
};

/** Counter x_realtime: seconds of audio per second of work, for blocks of
    framesPerIteration frames at rate. */
inline void report (benchmark::State& state, double rate, std::uint32_t framesPerIteration = frames)
{
    state.counters["x_realtime"] = benchmark::Counter (((double) framesPerIteration / rate) * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
    state.SetItemsProcessed (state.iterations() * (std::int64_t) framesPerIteration);
}
} // namespace BlockBench
