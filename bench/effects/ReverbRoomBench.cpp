// Cost of the room reverb per 1024-frame stereo block at 48 kHz, as a multiple
// of real time (x_realtime: how many times faster than the block plays), and,
// when sox is installed, sox's own `reverb` on the same input in the same run.
//
// Both read the same 10 s of seeded stereo noise: the engine block by block
// from memory, sox from a float WAV file of it. sox's figure is taken from the
// whole run of the program (start-up and file reading included) less a run
// with no effect on the same file, so only its reverb is counted. After the
// benchmarks the program prints the ratio of the two.
#include "effects/ReverbRoomDSP.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr std::uint32_t kBlock = 1024;
constexpr double kRate = 48000.0;
constexpr std::size_t kFrames = 480 * 1024; // 10.24 s

struct Input
{
    std::vector<float> l, r;
    Input() : l (kFrames), r (kFrames)
    {
        std::mt19937 gen (1234);
        std::uniform_real_distribution<float> d (-0.5f, 0.5f);
        for (std::size_t i = 0; i < kFrames; ++i)
        {
            l[i] = d (gen);
            r[i] = d (gen);
        }
    }
};

const Input& input()
{
    static const Input in;
    return in;
}

void quiet (const char*) {}

void report (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter ((kBlock / kRate) * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
    state.SetItemsProcessed (state.iterations() * kBlock);
}

// preset: Size, Decay, Diffuse of a panel preset; the trace line goes nowhere
// (its cost is the ring store, measured here; the writer runs on its own thread).
void BM_RoomBlock (benchmark::State& state, float size, float decay, float diffuse)
{
    ReverbRoomDSP engine (kRate, quiet);
    engine.setParameter (roomSize, size);
    engine.setParameter (roomDecay, decay);
    engine.setParameter (roomDiffuse, diffuse);
    std::vector<float> outL (kBlock), outR (kBlock);
    float* out[2] { outL.data(), outR.data() };
    std::size_t offset = 0;

    for (auto _ : state)
    {
        const float* in[2] { input().l.data() + offset, input().r.data() + offset };
        engine.process (in, out, kBlock);
        offset = (offset + kBlock) % kFrames;
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        benchmark::ClobberMemory();
    }
    report (state);
}

// The late model alone, as the engine runs it (256-frame chunks).
void BM_Progenitor2Block (benchmark::State& state)
{
    rvb::progenitor2_f late;
    late.setdry (0.0f);
    late.setsamplerate ((float) kRate);
    late.setsizefactor (2.5f);
    std::vector<float> outL (kBlock), outR (kBlock);
    std::size_t offset = 0;

    for (auto _ : state)
    {
        for (std::uint32_t c = 0; c < kBlock; c += 256)
            late.process (input().l.data() + offset + c, input().r.data() + offset + c, outL.data() + c,
                          outR.data() + c, 256);
        offset = (offset + kBlock) % kFrames;
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
    }
    report (state);
}

//==============================================================================
// sox on a float WAV of the same input.
std::string soxInputFile()
{
    static std::string path;
    if (! path.empty())
        return path;

    char name[] = "/tmp/zun-room-bench-XXXXXX.wav";
    const int fd = mkstemps (name, 4);
    if (fd < 0)
        return {};
    close (fd);
    path = name;

    std::FILE* f = std::fopen (path.c_str(), "wb");
    auto u32 = [f] (std::uint32_t v)
    { std::fwrite (&v, 4, 1, f); };
    auto u16 = [f] (std::uint16_t v)
    { std::fwrite (&v, 2, 1, f); };
    const std::uint32_t dataBytes = (std::uint32_t) (kFrames * 2 * sizeof (float));
    std::fwrite ("RIFF", 1, 4, f);
    u32 (36 + dataBytes);
    std::fwrite ("WAVEfmt ", 1, 8, f);
    u32 (16);
    u16 (3); // IEEE float
    u16 (2);
    u32 ((std::uint32_t) kRate);
    u32 ((std::uint32_t) kRate * 8);
    u16 (8);
    u16 (32);
    std::fwrite ("data", 1, 4, f);
    u32 (dataBytes);
    for (std::size_t i = 0; i < kFrames; ++i)
    {
        const float frame[2] { input().l[i], input().r[i] };
        std::fwrite (frame, sizeof (float), 2, f);
    }
    std::fclose (f);
    std::atexit ([]
                 { std::remove (path.c_str()); });
    return path;
}

bool haveSox() { return std::system ("command -v sox >/dev/null 2>&1") == 0; }

// Wall time of one sox run, in seconds.
double timeSox (const std::string& effect)
{
    const std::string command = "sox -q -D " + soxInputFile() + " -t f32 /dev/null " + effect;
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system (command.c_str()) != 0)
        return -1.0;
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
}

// sox's reverb on the same input: its run less a run without the effect.
void BM_SoxReverb (benchmark::State& state)
{
    if (! haveSox() || soxInputFile().empty())
    {
        state.SkipWithError ("sox not found");
        return;
    }

    double reverbBest = 1e9, plainBest = 1e9;
    for (auto _ : state)
    {
        const double reverb = timeSox ("reverb 50 50 100 100 4");
        const double plain = timeSox ("");
        if (reverb < 0.0 || plain < 0.0)
        {
            state.SkipWithError ("sox failed");
            return;
        }
        reverbBest = std::min (reverbBest, reverb);
        plainBest = std::min (plainBest, plain);
        state.SetIterationTime (reverb);
    }
    const double effectSeconds = std::max (reverbBest - plainBest, 1e-6);
    state.counters["x_realtime"] = (double) kFrames / kRate / effectSeconds;
}
} // namespace

BENCHMARK_CAPTURE (BM_RoomBlock, vocal_hall_defaults, 25.0f, 2.0f, 98.0f);
BENCHMARK_CAPTURE (BM_RoomBlock, small_bright_room, 8.0f, 0.2f, 60.0f);
BENCHMARK_CAPTURE (BM_RoomBlock, long_tunnel, 25.0f, 8.0f, 90.0f);
BENCHMARK (BM_Progenitor2Block);
BENCHMARK (BM_SoxReverb)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);

namespace
{
// Console output as usual, plus the ratio of the engine's real-time multiple
// to sox's at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            const auto it = run.counters.find ("x_realtime");
            if (it != run.counters.end() && ! run.error_occurred)
                multiples[run.benchmark_name()] = it->second.value;
        }
    }

    std::map<std::string, double> multiples;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    const auto room = reporter.multiples.find ("BM_RoomBlock/vocal_hall_defaults");
    const auto sox = reporter.multiples.find ("BM_SoxReverb/iterations:5/manual_time");
    if (room != reporter.multiples.end() && sox != reporter.multiples.end() && sox->second > 0.0)
        std::printf ("room reverb (defaults) / sox reverb, real-time multiples: %.1f / %.1f = %.2f\n",
                     room->second, sox->second, room->second / sox->second);
    benchmark::Shutdown();
    return 0;
}
