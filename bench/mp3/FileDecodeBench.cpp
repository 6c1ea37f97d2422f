// Cost of decoding whole files through the container level (tag trimming, scan, VBR tag,
// growing sample block), reported as a multiple of real time (x_realtime: seconds of
// audio decoded per second; the cost of one 1024-frame stereo block is its inverse times
// the block's 1024 / rate seconds).
#include "mp3/Mp3File.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::vector<uint8_t> fixture (const char* name)
{
    std::ifstream in (std::string (ZUN_MP3_FILE_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<uint8_t> (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

void BM_DecodeWholeFile (benchmark::State& state, const char* name)
{
    const std::vector<uint8_t> bytes = fixture (name);
    double audioSeconds = 0.0;
    for (auto _ : state)
    {
        Mp3Decoder decoder {};
        Mp3FileInfo info;
        const Mp3Status status = mp3DecodeBuffer (&decoder, bytes.data(), bytes.size(), &info);
        if (status != mp3StatusOk || info.samples == nullptr)
        {
            state.SkipWithError ("decoding failed");
            std::free (info.samples);
            return;
        }
        audioSeconds = double (info.sampleCount / size_t (info.channels)) / info.hz;
        benchmark::DoNotOptimize (info.samples);
        std::free (info.samples);
    }
    state.counters["x_realtime"] =
        benchmark::Counter (audioSeconds * static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE (BM_DecodeWholeFile, layer3_44100_cbr, "file_l3_44100.mp3");
BENCHMARK_CAPTURE (BM_DecodeWholeFile, layer3_44100_vbr, "file_l3_vbr_44100.mp3");
BENCHMARK_CAPTURE (BM_DecodeWholeFile, layer2_48000, "file_l2_48000.mp2");
BENCHMARK_CAPTURE (BM_DecodeWholeFile, layer1_48000, "file_l1_48000.mp1");

} // namespace
