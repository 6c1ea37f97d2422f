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

// The file, read once, with a decoder and a frame's worth of samples to run it
// through; the decoder is large, so it lives here rather than on the stack.
struct FrameDecoding
{
    std::vector<uint8_t> data = loadBenchFile();
    Mp3Decoder dec {};
    std::vector<int16_t> pcm = std::vector<int16_t> (mp3MaxSamplesPerFrame * 2);

    // Back to unsynchronised, as at the start of a new file.
    void restart() { dec.header[0] = 0; }

    // Decodes the frame found from pos on; returns its samples per channel.
    // frameBytes becomes the bytes it took (0 when no frame is left), hz its
    // rate when it gave samples.
    int decodeAt (size_t pos, int& frameBytes, int& hz)
    {
        Mp3FrameInfo info;
        const int n = mp3DecodeFrame (&dec, data.data() + pos, static_cast<int> (data.size() - pos), pcm.data(), &info);
        frameBytes = info.frameBytes;
        if (n > 0)
            hz = info.hz;
        return n;
    }
};

// Null, with the benchmark skipped, when no file is named.
FrameDecoding* frameDecoding (benchmark::State& state)
{
    static FrameDecoding decoding;
    if (decoding.data.empty())
    {
        state.SkipWithError ("set ZUN_MP3_BENCH_FILE (an MPEG audio file to decode)");
        return nullptr;
    }
    return &decoding;
}

void BM_Mp3DecodeFile (benchmark::State& state)
{
    FrameDecoding* d = frameDecoding (state);
    if (d == nullptr)
        return;
    double audioSeconds = 0.0;
    double bestMs = 1e300;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        d->restart();
        size_t pos = 0;
        long samples = 0;
        int hz = 1;
        while (pos < d->data.size())
        {
            int frameBytes = 0;
            const int n = d->decodeAt (pos, frameBytes, hz);
            if (frameBytes == 0)
                break;
            pos += static_cast<size_t> (frameBytes);
            samples += n;
        }
        benchmark::DoNotOptimize (d->pcm.data());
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
    FrameDecoding* d = frameDecoding (state);
    if (d == nullptr)
        return;
    size_t pos = d->data.size();
    long frames = 0;
    int hz = 44100;
    for (auto _ : state)
    {
        long produced = 0;
        while (produced < 1024)
        {
            if (pos >= d->data.size())
            {
                pos = 0;
                d->restart();
            }
            int frameBytes = 0;
            produced += d->decodeAt (pos, frameBytes, hz);
            pos = frameBytes == 0 ? d->data.size() : pos + static_cast<size_t> (frameBytes);
        }
        frames += produced;
    }
    state.counters["x_realtime"] = benchmark::Counter (double (frames) / hz, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_Mp3DecodeBlock)->UseRealTime();

} // namespace
