// Cost of the hall engine per 1024-frame stereo block, as a multiple of real
// time (x_realtime: how many times faster than the block plays), at 48 kHz with
// the defaults ("Small Clear Hall") and with the largest preset ("Great Hall"),
// and at 44.1 kHz. With ZUN_HALL_BENCH_FILE naming a raw file of interleaved
// stereo 32-bit floats at 48 kHz, BM_HallFile renders all of it per iteration.
// bench/effects/reverbs_vs_sox.sh sets every reverb beside sox's.
#include "effects/ReverbHallDSP.h"

#include "EngineBench.h"
#include "support/StereoFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr std::uint32_t kBlock = BlockBench::frames;

// "Great Hall": Size 50, Decay 3.8 and the rest of its row.
void greatHall (ReverbHallDSP& e)
{
    const float values[numHallParameters] = { 80, 10, 20, 50, 90, 20, 95, 4, 750, 2.5f, 5500, 4000, 0.3f, 2.6f, 22, 3.8f, 20, 15 };
    for (std::uint32_t i = 0; i < numHallParameters; ++i)
        e.setParameter (i, values[i]);
}

void BM_HallBlock (benchmark::State& state, double rate, bool great)
{
    ReverbHallDSP engine (48000.0);
    engine.setSampleRate (rate);
    if (great)
        greatHall (engine);
    EngineBench::timeSteadyBlocks (state, engine, rate);
}
// The whole file, deinterleaved outside the timing, in 1024-frame blocks.
void BM_HallFile (benchmark::State& state, std::vector<float> left, std::vector<float> right)
{
    ReverbHallDSP engine (48000.0);
    std::vector<float> outL (kBlock), outR (kBlock);
    float* out[2] { outL.data(), outR.data() };
    const std::size_t frames = left.size() - left.size() % kBlock;

    for (auto _ : state)
    {
        for (std::size_t off = 0; off < frames; off += kBlock)
        {
            const float* in[2] { left.data() + off, right.data() + off };
            engine.process (in, out, kBlock);
            benchmark::DoNotOptimize (outL.data());
        }
        benchmark::ClobberMemory();
    }
    const double seconds = static_cast<double> (frames) / 48000.0;
    state.counters["audio_seconds"] = seconds;
    state.counters["x_realtime"] = benchmark::Counter (seconds * static_cast<double> (state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

const bool fileBenchmarkRegistered = []
{
    const char* path = std::getenv ("ZUN_HALL_BENCH_FILE");
    if (path == nullptr)
        return false;
    std::vector<float> left, right;
    readStereoFloats (path, left, right);
    if (left.size() < kBlock)
        return false;
    benchmark::RegisterBenchmark ("BM_HallFile", BM_HallFile, left, right)->Unit (benchmark::kMillisecond);
    return true;
}();
} // namespace

BENCHMARK_CAPTURE (BM_HallBlock, small_clear_hall_48k, 48000.0, false);
BENCHMARK_CAPTURE (BM_HallBlock, great_hall_48k, 48000.0, true);
BENCHMARK_CAPTURE (BM_HallBlock, small_clear_hall_44k1, 44100.0, false);
