// Cost of the equaliser stage per 1024-frame stereo block at 48 kHz, as a
// multiple of real time, and of the plain filter run band after band as the
// baseline the interleaved form is measured against.
#include "effects/EqualiserDSP.h"
#include "EngineBench.h"

namespace
{
constexpr double kRate = 48000.0;

void boostAllBands (EqualiserDSP& engine)
{
    engine.setBand (0, 125.0, 6.0, 0.8);
    engine.setBand (1, 1000.0, -6.0, 1.0);
    engine.setBand (2, 4165.0, 12.0, 0.5);
}

void BM_EqBlock (benchmark::State& state)
{
    EqualiserDSP engine;
    engine.setSampleRate (kRate);
    boostAllBands (engine);
    EngineBench::timeSteadyBlocks (state, engine, kRate);
}

// A band dragged on every block: a re-design per block.
void BM_EqBlockBandMoving (benchmark::State& state)
{
    EqualiserDSP engine;
    engine.setSampleRate (kRate);
    double freq = 500.0;
    EngineBench::timeBlocks (state, engine, kRate, [&]
                             {
        freq = freq >= 2000.0 ? 500.0 : freq + 10.0;
        engine.setBand (1, freq, 9.0, 0.8); });
}

// Baseline: each band's filter over the whole block in turn, one channel after the other.
void BM_EqFilterBandAfterBand (benchmark::State& state)
{
    eq_filter filters[2][3];
    const float freqs[3] = { 125.0f, 1000.0f, 4165.0f };
    for (int band = 0; band < 3; ++band)
        for (auto& channel : filters)
        {
            eq_filter_init (&channel[band]);
            eq_filter_design (&channel[band], (float) kRate, freqs[band], 6.0f, 0.8f);
        }
    BlockBench::Block b;

    for (auto _ : state)
    {
        for (int band = 0; band < 3; ++band)
        {
            eq_filter_process (&filters[0][band], b.in[0], b.out[0]);
            eq_filter_process (&filters[1][band], b.in[1], b.out[1]);
        }
        b.keep();
    }
    BlockBench::report (state, kRate);
}
} // namespace

BENCHMARK (BM_EqBlock);
BENCHMARK (BM_EqBlockBandMoving);
BENCHMARK (BM_EqFilterBandAfterBand);
