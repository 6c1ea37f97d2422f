// Decodes one file whole, pass after pass, through mp3DecodeBuffer: the work a file load
// does (tag trimming, scan, VBR tag, the frame loop and the growing sample block), with
// the file read once. run_vs_ffmpeg.sh times a one-pass run against a ten-pass run of
// this program, as it does for the reference decoders, so that process start-up and the
// file read drop out of the per-pass figure.
//
//   mp3_decode_passes [--fresh] FILE PASSES
//
// The sample block of every pass is written in full, as a file load writes it. By default
// the allocator is told to keep freed blocks, so a pass after the first reuses the memory
// of the one before, as a program that loads one file after another does; the first touch
// of fresh pages (an operating-system cost of keeping the output at all, which the
// reference decoders, writing nowhere, never pay) then falls to the first pass, which the
// script's start-up subtraction removes. With --fresh glibc's default thresholds stay, so
// every pass of a large file gets new pages from the kernel and pays those faults again.
//
// Prints the number of sample frames per channel of one pass and a checksum of the last.
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "mp3/Mp3File.h"

int main (int argc, char** argv)
{
    const bool fresh = argc == 4 && std::strcmp (argv[1], "--fresh") == 0;
    if (argc != 3 && ! fresh)
    {
        std::fprintf (stderr, "usage: %s [--fresh] FILE PASSES\n", argv[0]);
        return 2;
    }
    if (fresh)
        ++argv;
    else
    {
        // Blocks up to 256 MiB come from the heap and stay there when freed.
        mallopt (M_MMAP_THRESHOLD, 256 << 20);
        mallopt (M_TRIM_THRESHOLD, 512 << 20);
    }
    std::ifstream in (argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const int passes = std::atoi (argv[2]);
    if (bytes.empty() || passes < 1)
    {
        std::fprintf (stderr, "no data in %s, or no passes\n", argv[1]);
        return 2;
    }

    size_t frames = 0;
    uint32_t checksum = 0;
    for (int pass = 0; pass < passes; ++pass)
    {
        Mp3Decoder decoder {};
        Mp3FileInfo info;
        const Mp3Status status = mp3DecodeBuffer (&decoder, bytes.data(), bytes.size(), &info);
        if (status != mp3StatusOk || info.samples == nullptr)
        {
            std::fprintf (stderr, "decoding failed: status %d\n", int (status));
            std::free (info.samples);
            return 1;
        }
        frames = info.sampleCount / size_t (info.channels);
        if (pass == passes - 1) // once per run, so the subtraction takes it out
            for (size_t i = 0; i < info.sampleCount; ++i)
                checksum = checksum * 31u + uint16_t (info.samples[i]);
        std::free (info.samples);
    }
    std::printf ("%zu %08x\n", frames, checksum);
    return 0;
}
