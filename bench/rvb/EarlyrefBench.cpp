// Cost of the early-reflection model per 1024-frame stereo block at 48 kHz,
// reported as a multiple of real time (x_realtime: how many times faster than
// the block plays). Set up as the early-reflection engine runs it: pattern 0,
// size factor 2, width 1, 50 Hz high-pass, 10 kHz low-pass, 256-frame chunks.
#include "rvb/earlyref.h"
#include "support/BlockBench.h"

#include <algorithm>

namespace
{

constexpr int kBlock = (int) BlockBench::frames;
constexpr int kChunk = 256;
constexpr double kRate = 48000.0;

void BM_EarlyrefBlock (benchmark::State& state, int pattern, float size)
{
    rvb::earlyref_f er;
    er.setsamplerate (static_cast<float> (kRate));
    er.setdry (0.0f);
    er.setwetdb (0.0f);
    er.loadpresetreflection (pattern);
    er.setsizefactor (size);
    er.setwidth (1.0f);
    er.setoutputhpf (50.0f);
    er.setoutputlpf (10000.0f);
    BlockBench::Block b;
    for (auto _ : state)
    {
        for (int off = 0; off < kBlock; off += kChunk)
            er.process (b.inL.data() + off, b.inR.data() + off, b.outL.data() + off, b.outR.data() + off, kChunk);
        b.keep();
    }
    BlockBench::report (state, kRate);
}

// Baseline: copying the block, the least any stage costs.
void BM_CopyBlock (benchmark::State& state)
{
    BlockBench::Block b;
    for (auto _ : state)
    {
        std::copy (b.inL.begin(), b.inL.end(), b.outL.begin());
        std::copy (b.inR.begin(), b.inR.end(), b.outR.begin());
        b.keep();
    }
    BlockBench::report (state, kRate);
}

} // namespace

BENCHMARK (BM_CopyBlock);
BENCHMARK_CAPTURE (BM_EarlyrefBlock, pattern0_size2, 0, 2.0f); // engine default, 18 + 18 taps
BENCHMARK_CAPTURE (BM_EarlyrefBlock, pattern2_size1, 2, 1.0f); // fewest taps
BENCHMARK_CAPTURE (BM_EarlyrefBlock, pattern14_size6, 14, 6.0f); // 11 + 13 taps, largest size
