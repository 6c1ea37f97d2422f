#pragma once
// Helpers for frame-level tests: a bit writer and a builder of MPEG-1 layer III frames
// with chosen side information and main data.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mp3/Mp3Decoder.h"

namespace zun_test
{

class BitWriter
{
public:
    void put (uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            putBit (i < 32 ? (value >> i) & 1u : 0u); // wide fields of zeros are allowed
    }
    void putBits (const std::string& bits)
    {
        for (char c : bits)
            putBit (c == '1' ? 1u : 0u);
    }
    size_t bitCount() const { return count_; }
    std::vector<uint8_t> bytes (size_t size) const
    {
        std::vector<uint8_t> out = bytes_;
        out.resize (size, 0);
        return out;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void putBit (uint32_t b)
    {
        if ((count_ & 7) == 0)
            bytes_.push_back (0);
        if (b)
            bytes_.back() |= static_cast<uint8_t> (0x80u >> (count_ & 7));
        ++count_;
    }
    std::vector<uint8_t> bytes_;
    size_t count_ = 0;
};

// One long-block granule/channel of MPEG-1 side information.
struct L3Granule
{
    int part23 = 0;
    int bigValues = 0;
    int globalGain = 210;
    int scalefacCompress = 0;
    int table[3] = { 0, 0, 0 };
    int region0 = 15;
    int region1 = 7;
    int count1Table = 0;
};

// MPEG-1 layer III, 44.1 kHz, no CRC. mode: 0 stereo, 1 joint, 3 mono; byte3Extra is
// OR-ed into header byte 3 (mode extension). bitrateIndex 14 = 320 kbps (1044 bytes).
inline std::vector<uint8_t> makeL3Frame (int mode, int byte3Extra, int mainDataBegin, const L3Granule gr[2][2],
                                         const std::string& mainDataBits, int bitrateIndex = 14)
{
    const int channels = mode == 3 ? 1 : 2;
    const uint8_t header[4] = { 0xFF, 0xFB, static_cast<uint8_t> (bitrateIndex << 4), static_cast<uint8_t> ((mode << 6) | byte3Extra) };
    const int length = mp3FrameLength (header, 0);
    BitWriter w;
    for (uint8_t b : header)
        w.put (b, 8);
    w.put (static_cast<uint32_t> (mainDataBegin), 9);
    w.put (0, channels == 1 ? 5 : 3);
    w.put (0, 4 * channels); // scfsi
    for (int g = 0; g < 2; ++g)
        for (int ch = 0; ch < channels; ++ch)
        {
            const L3Granule& x = gr[g][ch];
            w.put (static_cast<uint32_t> (x.part23), 12);
            w.put (static_cast<uint32_t> (x.bigValues), 9);
            w.put (static_cast<uint32_t> (x.globalGain), 8);
            w.put (static_cast<uint32_t> (x.scalefacCompress), 4);
            w.put (0, 1); // no window switching
            for (int t = 0; t < 3; ++t)
                w.put (static_cast<uint32_t> (x.table[t]), 5);
            w.put (static_cast<uint32_t> (x.region0), 4);
            w.put (static_cast<uint32_t> (x.region1), 3);
            w.put (0, 1); // preflag
            w.put (0, 1); // scalefac_scale
            w.put (static_cast<uint32_t> (x.count1Table), 1);
        }
    w.putBits (mainDataBits);
    return w.bytes (static_cast<size_t> (length));
}

inline std::vector<uint8_t> readBinary (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::vector<uint8_t> ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

// A fresh decoder with room for one frame's output, for tests that call the frame
// entry themselves and then look at what it reported.
struct FrameCall
{
    Mp3Decoder dec {};
    Mp3FrameInfo info;
    int16_t pcm[mp3MaxSamplesPerFrame * 2];

    int decode (const uint8_t* data, int size) { return mp3DecodeFrame (&dec, data, size, pcm, &info); }
};

// Decodes data frame by frame with a fresh decoder, up to the first place where
// no frame is found, and hands each frame that gives samples to
// onFrame (pcm, samples per channel, info).
template <typename OnFrame>
void forEachDecodedFrame (const std::vector<uint8_t>& data, OnFrame onFrame)
{
    Mp3Decoder dec {};
    int16_t pcm[mp3MaxSamplesPerFrame * 2];
    size_t pos = 0;
    while (pos < data.size())
    {
        Mp3FrameInfo info;
        const int n = mp3DecodeFrame (&dec, data.data() + pos, static_cast<int> (data.size() - pos), pcm, &info);
        if (info.frameBytes == 0)
            break;
        pos += static_cast<size_t> (info.frameBytes);
        if (n > 0)
            onFrame (static_cast<const int16_t*> (pcm), n, static_cast<const Mp3FrameInfo&> (info));
    }
}

// Decodes data frame by frame with a fresh decoder; returns the concatenated samples.
inline std::vector<int16_t> decodeFrames (const std::vector<uint8_t>& data, int* framesWithSamples = nullptr)
{
    std::vector<int16_t> out;
    int counted = 0;
    forEachDecodedFrame (data, [&] (const int16_t* pcm, int n, const Mp3FrameInfo& info)
                         {
        ++counted;
        out.insert (out.end(), pcm, pcm + n * info.channels); });
    if (framesWithSamples)
        *framesWithSamples = counted;
    return out;
}

} // namespace zun_test
