// Cost of the "AEC" stage per 1024-frame stereo block at 48 kHz, as a multiple
// of real time, beside the bare speexdsp calls it makes on the same data: what
// the stage adds is the conversions, the reference ring and the pre-AEC chain.
#include "effects/EchoCancellerEngine.h"

#include <benchmark/benchmark.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <random>
#include <vector>

namespace
{
constexpr int kBlock = 1024;
constexpr double kRate = 48000.0;
constexpr int kBlocks = 64; // a few seconds of signal, cycled

struct Signal
{
    std::vector<float> far, near;
    std::vector<std::int16_t> far16, near16;

    Signal() : far ((size_t) kBlock * kBlocks), near (far.size()), far16 (far.size()), near16 (far.size())
    {
        std::mt19937 rng (7);
        std::normal_distribution<float> n (0.0f, 0.1f);
        for (auto& x : far)
            x = n (rng);
        // The echo: the far end 12 ms later at half level, plus a little noise.
        for (size_t i = 0; i < near.size(); ++i)
            near[i] = (i >= 576 ? 0.5f * far[i - 576] : 0.0f) + 0.01f * n (rng);
        for (size_t i = 0; i < far.size(); ++i)
        {
            far16[i] = EchoCancellerEngine::toInt16 (far[i]);
            near16[i] = EchoCancellerEngine::toInt16 (near[i]);
        }
    }
};

void report (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter ((kBlock / kRate) * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
}

void BM_AecStage (benchmark::State& state, bool preAec)
{
    static const Signal s;
    EchoCancellerEngine engine (kRate);
    engine.setPreAecEnabled (preAec);
    std::vector<float> inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock);
    float* in[2] = { inL.data(), inR.data() };
    float* out[2] = { outL.data(), outR.data() };
    size_t b = 0;

    for (auto _ : state)
    {
        const size_t at = (b++ % kBlocks) * kBlock;
        engine.feedFarEnd (s.far.data() + at, s.far.data() + at, kBlock, kRate);
        // Each block is announced, as the processing step does: without it every
        // run after the first would cancel against the first block's reference.
        engine.setCaptureBacklog (kBlock);
        std::copy_n (s.near.data() + at, kBlock, inL.data());
        std::copy_n (s.near.data() + at, kBlock, inR.data());
        engine.process (in, out, kBlock);
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
    }
    report (state);
}

// The same speexdsp calls on already converted data, nothing else.
void BM_BareSpeexdsp (benchmark::State& state)
{
    static const Signal s;
    SpeexEchoState* echo[2];
    SpeexPreprocessState* pre[2];
    for (int c = 0; c < 2; ++c)
    {
        echo[c] = speex_echo_state_init_mc (512, EchoCancellerEngine::filterLengthFor (25, kRate), 1, 1);
        pre[c] = speex_preprocess_state_init (512, (int) kRate);
        speex_preprocess_ctl (pre[c], SPEEX_PREPROCESS_SET_ECHO_STATE, echo[c]);
        int suppress = -10, denoise = 1;
        speex_preprocess_ctl (pre[c], SPEEX_PREPROCESS_SET_ECHO_SUPPRESS, &suppress);
        speex_preprocess_ctl (pre[c], SPEEX_PREPROCESS_SET_DENOISE, &denoise);
    }
    std::vector<std::int16_t> out (kBlock);
    size_t b = 0;

    for (auto _ : state)
    {
        const size_t at = (b++ % kBlocks) * kBlock;
        for (int c = 0; c < 2; ++c)
            for (int h = 0; h < 2; ++h)
            {
                speex_echo_cancellation (echo[c], s.near16.data() + at + h * 512, s.far16.data() + at + h * 512, out.data() + h * 512);
                speex_preprocess_run (pre[c], out.data() + h * 512);
            }
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    report (state);

    for (int c = 0; c < 2; ++c)
    {
        speex_preprocess_state_destroy (pre[c]);
        speex_echo_state_destroy (echo[c]);
    }
}
} // namespace

BENCHMARK (BM_BareSpeexdsp);
BENCHMARK_CAPTURE (BM_AecStage, pre_aec_off, false);
BENCHMARK_CAPTURE (BM_AecStage, pre_aec_on, true);
