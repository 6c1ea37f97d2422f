#pragma once
// Reader for the frame fixtures' reference decodings (written by
// tests/mp3/tools/make_frame_fixtures.py).
//
// File layout, little-endian: "ZREF", u32 channels, u32 frames (mpg123, per channel),
// u32 diffStart, u32 diffFrames, u32 bytesA, u32 bytesB, then two Rice-coded streams:
// A = mpg123's samples (order-2 fixed prediction per channel), B = ffmpeg minus mpg123
// for mpg123 frames diffStart .. diffStart + diffFrames (no prediction). Each stream
// codes one channel after the other in blocks of 256: a 5-bit parameter k, then per
// value a unary quotient (24 ones escape to a raw 32-bit value), a 0 and k low bits of
// the zigzagged residual.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zun_test
{

struct FrameReference
{
    int channels = 0;
    std::vector<int16_t> mpg123; // interleaved
    std::vector<int16_t> ffmpeg; // interleaved, aligned with mpg123 frames diffStart..
    int diffStart = 0;
};

namespace detail
{

class RiceReader
{
public:
    RiceReader (const uint8_t* data, size_t bytes) : data_ (data), bits_ (bytes * 8) {}

    bool failed() const { return pos_ > bits_; }

    uint32_t bit()
    {
        if (pos_ >= bits_)
        {
            pos_ = bits_ + 1;
            return 0;
        }
        const uint32_t b = (data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u;
        ++pos_;
        return b;
    }
    uint32_t bits (int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | bit();
        return v;
    }

private:
    const uint8_t* data_;
    size_t bits_;
    size_t pos_ = 0;
};

inline uint32_t readU32 (const uint8_t* p)
{
    return uint32_t (p[0]) | uint32_t (p[1]) << 8 | uint32_t (p[2]) << 16 | uint32_t (p[3]) << 24;
}

inline bool decodeStream (const uint8_t* data, size_t bytes, int channels, size_t frames, int order,
                          std::vector<int16_t>& out)
{
    RiceReader r (data, bytes);
    out.assign (frames * static_cast<size_t> (channels), 0);
    for (int ch = 0; ch < channels; ++ch)
    {
        int64_t x1 = 0;
        int64_t x2 = 0;
        for (size_t b = 0; b < frames; b += 256)
        {
            const int k = static_cast<int> (r.bits (5));
            for (size_t i = b; i < frames && i < b + 256; ++i)
            {
                int q = 0;
                while (q < 24 && r.bit())
                    ++q;
                uint32_t u;
                if (q == 24)
                    u = r.bits (32);
                else
                    u = (static_cast<uint32_t> (q) << k) | r.bits (k);
                const int64_t residual = (u & 1u) ? -static_cast<int64_t> ((u + 1) >> 1) : static_cast<int64_t> (u >> 1);
                int64_t prediction = 0;
                if (order == 2)
                    prediction = i >= 2 ? 2 * x1 - x2 : (i == 1 ? x1 : 0);
                const int64_t x = prediction + residual;
                if (x < -32768 || x > 32767)
                    return false;
                out[i * static_cast<size_t> (channels) + static_cast<size_t> (ch)] = static_cast<int16_t> (x);
                x2 = x1;
                x1 = x;
            }
        }
    }
    return ! r.failed();
}

} // namespace detail

inline bool loadFrameReference (const std::string& path, FrameReference& ref)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<uint8_t> file ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (file.size() < 28 || file[0] != 'Z' || file[1] != 'R' || file[2] != 'E' || file[3] != 'F')
        return false;
    const uint8_t* p = file.data() + 4;
    ref.channels = static_cast<int> (detail::readU32 (p));
    const size_t frames = detail::readU32 (p + 4);
    ref.diffStart = static_cast<int> (detail::readU32 (p + 8));
    const size_t diffFrames = detail::readU32 (p + 12);
    const size_t bytesA = detail::readU32 (p + 16);
    const size_t bytesB = detail::readU32 (p + 20);
    if (ref.channels < 1 || ref.channels > 2 || 28 + bytesA + bytesB != file.size())
        return false;
    if (! detail::decodeStream (file.data() + 28, bytesA, ref.channels, frames, 2, ref.mpg123))
        return false;
    std::vector<int16_t> diff;
    if (! detail::decodeStream (file.data() + 28 + bytesA, bytesB, ref.channels, diffFrames, 0, diff))
        return false;
    const size_t start = static_cast<size_t> (ref.diffStart) * static_cast<size_t> (ref.channels);
    if (start + diff.size() > ref.mpg123.size())
        return false;
    ref.ffmpeg.resize (diff.size());
    for (size_t i = 0; i < diff.size(); ++i)
        ref.ffmpeg[i] = static_cast<int16_t> (ref.mpg123[start + i] + diff[i]);
    return true;
}

} // namespace zun_test
