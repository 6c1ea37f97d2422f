// Frame decoder throughput on a whole file named by ZUN_MP3_BENCH_FILE (skipped when unset),
// for example 60 s of stereo 44.1 kHz at 192 kbps from `lame -b 192`. This times the frame
// loop alone, into a reused buffer; the comparison with other decoders times whole-file
// decoding instead (bench/mp3/run_vs_ffmpeg.sh).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "mp3/Mp3Decoder.h"

namespace
{

std::vector<uint8_t> loadBenchFile()
{
    const char* path = std::getenv ("ZUN_MP3_BENCH_FILE");
    if (path == nullptr)
        return {};
    std::ifstream in (path, std::ios::binary);
    return std::vector<uint8_t> ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

void BM_Mp3DecodeFile (benchmark::State& state)
{
    static const std::vector<uint8_t> data = loadBenchFile();
    if (data.empty())
    {
        state.SkipWithError ("set ZUN_MP3_BENCH_FILE (an MPEG audio file to decode)");
        return;
    }
    static Mp3Decoder dec;
    std::vector<int16_t> pcm (mp3MaxSamplesPerFrame * 2);
    double audioSeconds = 0.0;
    double bestMs = 1e300;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        dec.header[0] = 0; // start unsynchronised, as a new file does
        size_t pos = 0;
        long samples = 0;
        int hz = 1;
        while (pos < data.size())
        {
            Mp3FrameInfo info;
            const int n = mp3DecodeFrame (&dec, data.data() + pos, static_cast<int> (data.size() - pos), pcm.data(), &info);
            if (info.frameBytes == 0)
                break;
            pos += static_cast<size_t> (info.frameBytes);
            samples += n;
            if (n > 0)
                hz = info.hz;
        }
        benchmark::DoNotOptimize (pcm.data());
        audioSeconds = double (samples) / hz;
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        if (ms < bestMs)
            bestMs = ms;
    }
    // The fastest pass, for comparisons on a busy machine.
    state.counters["best_ms"] = bestMs;
    // Multiple of real time: seconds of audio decoded per second of wall time.
    state.counters["x_realtime"] = benchmark::Counter (audioSeconds * double (state.iterations()), benchmark::Counter::kIsRate);
    state.counters["audio_seconds"] = audioSeconds;
}
BENCHMARK (BM_Mp3DecodeFile)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);

// One 1024-frame stereo block's worth of decoding, as a multiple of real time (the
// figure the other benchmarks of this program report): the same file, counted per
// 1024 frames of output.
void BM_Mp3DecodeBlock (benchmark::State& state)
{
    static const std::vector<uint8_t> data = loadBenchFile();
    if (data.empty())
    {
        state.SkipWithError ("set ZUN_MP3_BENCH_FILE (an MPEG audio file to decode)");
        return;
    }
    static Mp3Decoder dec;
    std::vector<int16_t> pcm (mp3MaxSamplesPerFrame * 2);
    size_t pos = data.size();
    long frames = 0;
    int hz = 44100;
    for (auto _ : state)
    {
        long produced = 0;
        while (produced < 1024)
        {
            if (pos >= data.size())
            {
                pos = 0;
                dec.header[0] = 0;
            }
            Mp3FrameInfo info;
            const int n = mp3DecodeFrame (&dec, data.data() + pos, static_cast<int> (data.size() - pos), pcm.data(), &info);
            pos = info.frameBytes == 0 ? data.size() : pos + static_cast<size_t> (info.frameBytes);
            produced += n;
            if (n > 0)
                hz = info.hz;
        }
        frames += produced;
    }
    state.counters["x_realtime"] = benchmark::Counter (double (frames) / hz, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_Mp3DecodeBlock)->UseRealTime();

} // namespace
