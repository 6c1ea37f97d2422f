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

// The file's bytes, read once; null, with the benchmark skipped, when no file is named.
const std::vector<uint8_t>* benchFile (benchmark::State& state)
{
    static const std::vector<uint8_t> data = loadBenchFile();
    if (data.empty())
    {
        state.SkipWithError ("set ZUN_MP3_BENCH_FILE (an MPEG audio file to decode)");
        return nullptr;
    }
    return &data;
}

// Decodes the frame found from pos on into pcm; returns its samples per channel.
// frameBytes becomes the bytes it took (0 when no frame is left), hz its rate
// when it gave samples.
int decodeAt (Mp3Decoder& dec, const std::vector<uint8_t>& data, size_t pos, std::vector<int16_t>& pcm, int& frameBytes,
              int& hz)
{
    Mp3FrameInfo info;
    const int n = mp3DecodeFrame (&dec, data.data() + pos, static_cast<int> (data.size() - pos), pcm.data(), &info);
    frameBytes = info.frameBytes;
    if (n > 0)
        hz = info.hz;
    return n;
}

void BM_Mp3DecodeFile (benchmark::State& state)
{
    const std::vector<uint8_t>* file = benchFile (state);
    if (file == nullptr)
        return;
    const std::vector<uint8_t>& data = *file;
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
            int frameBytes = 0;
            const int n = decodeAt (dec, data, pos, pcm, frameBytes, hz);
            if (frameBytes == 0)
                break;
            pos += static_cast<size_t> (frameBytes);
            samples += n;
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
    const std::vector<uint8_t>* file = benchFile (state);
    if (file == nullptr)
        return;
    const std::vector<uint8_t>& data = *file;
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
            int frameBytes = 0;
            produced += decodeAt (dec, data, pos, pcm, frameBytes, hz);
            pos = frameBytes == 0 ? data.size() : pos + static_cast<size_t> (frameBytes);
        }
        frames += produced;
    }
    state.counters["x_realtime"] = benchmark::Counter (double (frames) / hz, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_Mp3DecodeBlock)->UseRealTime();

} // namespace
