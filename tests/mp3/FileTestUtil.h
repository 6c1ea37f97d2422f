#pragma once
// Helpers shared by the container-level tests: fixtures, synthetic frames, decoding.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "mp3/Mp3Decoder.h"
#include "mp3/Mp3File.h"

namespace filetest
{

using Bytes = std::vector<uint8_t>;

inline std::string fixturePath (const std::string& name)
{
    return std::string (ZUN_MP3_FILE_FIXTURES) + "/" + name;
}

inline Bytes readFixture (const std::string& name)
{
    std::ifstream in (fixturePath (name), std::ios::binary);
    return Bytes (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

// A decoded result that frees its samples.
struct Decoded
{
    Mp3Status status = mp3StatusOk;
    Mp3FileInfo info;
    std::vector<int16_t> samples;
};

inline Decoded take (Mp3Status status, Mp3FileInfo& info)
{
    Decoded d;
    d.status = status;
    d.info = info;
    if (info.samples != nullptr)
        d.samples.assign (info.samples, info.samples + info.sampleCount);
    std::free (info.samples);
    d.info.samples = nullptr;
    return d;
}

inline Decoded decode (const uint8_t* data, size_t size)
{
    Mp3Decoder decoder {};
    Mp3FileInfo info;
    const Mp3Status status = mp3DecodeBuffer (&decoder, data, size, &info);
    return take (status, info);
}

// Decodes from an exactly sized heap copy, so any read past the end is seen by ASan.
inline Decoded decode (const Bytes& bytes)
{
    if (bytes.empty())
    {
        const uint8_t none = 0;
        return decode (&none, 0);
    }
    std::unique_ptr<uint8_t[]> copy (new uint8_t[bytes.size()]);
    std::memcpy (copy.get(), bytes.data(), bytes.size());
    return decode (copy.get(), bytes.size());
}

inline Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

inline Bytes text (const char* s) { return Bytes (s, s + std::strlen (s)); }

inline Bytes filled (size_t n, uint8_t value) { return Bytes (n, value); }

inline Bytes be32 (uint32_t v)
{
    return { uint8_t (v >> 24), uint8_t (v >> 16), uint8_t (v >> 8), uint8_t (v) };
}

inline Bytes le32 (uint32_t v)
{
    return { uint8_t (v), uint8_t (v >> 8), uint8_t (v >> 16), uint8_t (v >> 24) };
}

// Header bytes: version bits (3 MPEG-1, 2 MPEG-2, 0 MPEG 2.5), layer 1..3, bit-rate index,
// sampling-rate index, padding, mode (3 = single channel). No CRC.
inline Bytes header (int version, int layer, int bitrateIndex, int rateIndex, bool padding, int mode)
{
    return { 0xFF, uint8_t (0xE0 | (version << 3) | ((4 - layer) << 1) | 1),
             uint8_t ((bitrateIndex << 4) | (rateIndex << 2) | (padding ? 2 : 0)), uint8_t (mode << 6) };
}

// A frame of the given header with an all-zero body: for layer III that is side
// information of empty granules with main_data_begin 0, which decodes to silence.
inline Bytes zeroFrame (const Bytes& h, int freeFormatBytes = 0)
{
    const int length = mp3FrameLength (h.data(), freeFormatBytes) + mp3HeaderPadding (h.data());
    Bytes f (size_t (length), 0);
    std::memcpy (f.data(), h.data(), 4);
    return f;
}

inline Bytes repeat (const Bytes& frame, int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.insert (out.end(), frame.begin(), frame.end());
    return out;
}

// MPEG-1 layer III, 128 kbps, 44100 Hz, joint stereo: 417 bytes (418 with padding).
inline Bytes l3Header128 (bool padding = false) { return header (3, 3, 9, 0, padding, 1); }

} // namespace filetest
