// Cost of the plate engine per 1024-frame stereo block at 48 kHz, for each
// algorithm, as a multiple of real time (x_realtime: how many times faster than
// the block plays).
//
// BM_PlateVsSox renders the same 20 s of stereo noise through the engine and
// through `sox in.wav -n reverb` in the same run and reports
//   sox_ratio        = sox's whole command time / our time for the same input
//   sox_effect_ratio = (that time - the time of `sox in.wav -n`) / our time,
// that is, with sox's start-up and file reading taken out. Above 1 means faster
// than sox. Skipped when sox is not installed.
#include "effects/ReverbPlateDSP.h"
#include "EngineBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr std::uint32_t kBlock = 1024;
constexpr double kRate = 48000.0;

// Stereo noise at -6 dBFS, the input both the engine and sox get.
struct Signal
{
    std::vector<float> inL, inR, outL, outR;
    const float* in[2];
    float* out[2];

    explicit Signal (std::size_t frames)
        : inL (frames), inR (frames), outL (frames), outR (frames),
          in { inL.data(), inR.data() }, out { outL.data(), outR.data() }
    {
        std::mt19937 gen (1);
        std::uniform_real_distribution<float> d (-0.5f, 0.5f);
        for (std::size_t i = 0; i < frames; ++i)
        {
            inL[i] = d (gen);
            inR[i] = d (gen);
        }
    }
};

void BM_PlateBlock (benchmark::State& state, float algorithm)
{
    ReverbPlateDSP engine (kRate);
    engine.setParameter (plateAlgorithm, algorithm);
    EngineBench::timeSteadyBlocks (state, engine, kRate);
}

//==============================================================================
// 16-bit stereo WAV of the block's samples, for sox.
bool writeWav (const std::string& path, const Signal& b)
{
    FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const auto frames = (std::uint32_t) b.inL.size();
    const std::uint32_t dataBytes = frames * 4u;
    auto u32 = [f] (std::uint32_t v)
    {
        const unsigned char c[4] = { (unsigned char) v, (unsigned char) (v >> 8), (unsigned char) (v >> 16), (unsigned char) (v >> 24) };
        std::fwrite (c, 1, 4, f);
    };
    auto u16 = [f] (std::uint16_t v)
    {
        const unsigned char c[2] = { (unsigned char) v, (unsigned char) (v >> 8) };
        std::fwrite (c, 1, 2, f);
    };
    std::fwrite ("RIFF", 1, 4, f);
    u32 (36u + dataBytes);
    std::fwrite ("WAVEfmt ", 1, 8, f);
    u32 (16);
    u16 (1);
    u16 (2);
    u32 ((std::uint32_t) kRate);
    u32 ((std::uint32_t) kRate * 4u);
    u16 (4);
    u16 (16);
    std::fwrite ("data", 1, 4, f);
    u32 (dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        u16 ((std::uint16_t) (std::int16_t) std::lrint (b.inL[i] * 32767.0f));
        u16 ((std::uint16_t) (std::int16_t) std::lrint (b.inR[i] * 32767.0f));
    }
    return std::fclose (f) == 0;
}

// Best wall time of three runs of a fixed command, in seconds; < 0 on failure.
double timeCommand (const std::string& command)
{
    double best = -1.0;
    for (int run = 0; run < 3; ++run)
    {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system (command.c_str()) != 0)
            return -1.0;
        const double s = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        if (best < 0.0 || s < best)
            best = s;
    }
    return best;
}

void BM_PlateVsSox (benchmark::State& state, float algorithm)
{
    constexpr double seconds = 20.0;
    const Signal b ((std::size_t) (seconds * kRate));

    char dir[] = "/tmp/zun-plate-bench-XXXXXX";
    if (mkdtemp (dir) == nullptr)
    {
        state.SkipWithError ("no temporary folder");
        return;
    }
    const std::string wav = std::string (dir) + "/in.wav";
    const bool haveSox = std::system ("command -v sox >/dev/null 2>&1") == 0;
    const bool written = writeWav (wav, b);
    const double soxReverb = haveSox && written ? timeCommand ("sox -q " + wav + " -n reverb") : -1.0;
    const double soxNull = haveSox && written ? timeCommand ("sox -q " + wav + " -n") : -1.0;
    std::remove (wav.c_str());
    rmdir (dir);
    if (soxReverb <= 0.0 || soxNull < 0.0)
    {
        state.SkipWithError ("sox is not available");
        return;
    }

    Signal out ((std::size_t) (seconds * kRate));
    double ours = 0.0;
    for (auto _ : state)
    {
        ReverbPlateDSP engine (kRate);
        engine.setParameter (plateAlgorithm, algorithm);
        const auto t0 = std::chrono::steady_clock::now();
        for (std::size_t off = 0; off < b.inL.size(); off += kBlock)
        {
            const float* in[2] { b.inL.data() + off, b.inR.data() + off };
            float* o[2] { out.outL.data() + off, out.outR.data() + off };
            engine.process (in, o, (std::uint32_t) std::min<std::size_t> (kBlock, b.inL.size() - off));
        }
        ours += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize (out.outL.data());
        benchmark::ClobberMemory();
    }
    const double perPass = ours / (double) state.iterations();
    state.counters["x_realtime"] = seconds / perPass;
    state.counters["sox_ratio"] = soxReverb / perPass;
    state.counters["sox_effect_ratio"] = (soxReverb - soxNull) / perPass;
}
} // namespace

BENCHMARK_CAPTURE (BM_PlateBlock, simple, (float) plateSimple);
BENCHMARK_CAPTURE (BM_PlateBlock, nested, (float) plateNested);
BENCHMARK_CAPTURE (BM_PlateBlock, tank, (float) plateTank);
BENCHMARK_CAPTURE (BM_PlateVsSox, simple, (float) plateSimple)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_PlateVsSox, nested, (float) plateNested)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_PlateVsSox, tank, (float) plateTank)->Unit (benchmark::kMillisecond)->Iterations (3);
