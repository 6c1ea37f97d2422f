#pragma once
// The container-level fuzz targets. The libFuzzer harnesses call these, and so does the
// corpus replay test, so the committed corpus runs through the same code in every build.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mp3/Mp3Decoder.h"
#include "mp3/Mp3File.h"

namespace filefuzz
{

// Invariants are checked with abort() so a violation is a finding under libFuzzer and a
// crash under the replay test.
inline void check (bool ok)
{
    if (! ok)
        std::abort();
}

// Collects what mp3DecodeBufferToSink hands over.
struct CollectingSink : Mp3SampleSink
{
    int channels = 0;
    int begun = 0;
    std::vector<int16_t> values;

    bool begin (int c, size_t) override
    {
        channels = c;
        ++begun;
        return true;
    }

    bool write (const int16_t* v, size_t count) override
    {
        check (channels != 0 && count % size_t (channels) == 0);
        values.insert (values.end(), v, v + count);
        return true;
    }
};

// The whole-buffer path, as a file reaches it: the result's own block and a sink get the
// same statuses, fields and values.
inline void decodeBuffer (const uint8_t* data, size_t size)
{
    Mp3Decoder sinkDecoder {};
    Mp3FileInfo sinkInfo;
    CollectingSink sink;
    const Mp3Status sinkStatus = mp3DecodeBufferToSink (&sinkDecoder, data, size, &sink, &sinkInfo);
    check (sinkInfo.samples == nullptr && sink.begun <= 1);
    check (sinkInfo.sampleCount <= sink.values.size());

    Mp3Decoder decoder {};
    Mp3FileInfo info;
    const Mp3Status status = mp3DecodeBuffer (&decoder, data, size, &info);
    check (status == mp3StatusOk || status == mp3StatusOutOfMemory || status == mp3StatusFormatChanged);
    if (info.samples != nullptr)
    {
        check (info.sampleCount > 0);
        check (info.channels == 1 || info.channels == 2);
        check (info.sampleCount % size_t (info.channels) == 0);
        check (info.layer >= 1 && info.layer <= 3);
        check (info.hz >= 8000 && info.hz <= 48000);
        // Touch every value so a short block shows under ASan.
        int64_t sum = 0;
        for (size_t i = 0; i < info.sampleCount; ++i)
            sum += info.samples[i];
        check (sum != INT64_MIN);
    }
    else
    {
        check (info.sampleCount == 0);
    }
    check (status == sinkStatus && info.sampleCount == sinkInfo.sampleCount && info.channels == sinkInfo.channels
           && info.hz == sinkInfo.hz && info.layer == sinkInfo.layer && info.avgBitrateKbps == sinkInfo.avgBitrateKbps);
    check (info.sampleCount == 0 || std::memcmp (info.samples, sink.values.data(), info.sampleCount * 2) == 0);
    std::free (info.samples);
}

// Tag trimming, the ID3v2 size, the VBR tag reader and the frame scanner on raw bytes.
inline void tagsAndScan (const uint8_t* data, size_t size)
{
    const size_t id3 = mp3Id3v2Size (data, size);
    check (id3 == 0 || id3 >= 10);

    const uint8_t* trimmed = data;
    size_t left = size;
    mp3SkipTags (&trimmed, &left);
    check (trimmed >= data && trimmed + left <= data + size);

    if (size < mp3MaxInputBytes)
    {
        uint32_t frames = 0;
        int delay = 0;
        int padding = 0;
        const int tag = mp3ReadVbrTag (data, int (size), &frames, &delay, &padding);
        check (tag >= -1 && tag <= 1);
        if (tag == 1)
            check (delay >= 0 && delay <= 4095 + 529 && padding >= -529 && padding <= 4095 - 529);

        int freeFormat = 0;
        int frameBytes = 0;
        const int offset = mp3FindFrame (data, int (size), &freeFormat, &frameBytes);
        check (offset >= 0 && offset <= int (size));
        if (frameBytes != 0)
        {
            check (offset + frameBytes <= int (size));
            check (mp3HeaderValid (data + offset));
            check (frameBytes < mp3MaxFrameBytes + 8);
        }
    }
}

} // namespace filefuzz
