#pragma once
// A bounded MSB-first bit reader over a byte buffer.
//
// The reader never touches a byte at or beyond data + ceil(limit / 8). A read that would
// cross the limit returns 0 and still advances pos, so a caller can decode a whole
// section without checking every field and then test `pos > limit` once: an overrun is
// sticky and visible afterwards.

#include <cstdint>

struct Mp3BitReader
{
    const uint8_t* data = nullptr; // first byte of the buffer
    int pos = 0; // bit position of the next read
    int limit = 0; // number of valid bits in the buffer
};

inline void mp3BitReaderInit (Mp3BitReader* br, const uint8_t* data, int bytes)
{
    br->data = data;
    br->pos = 0;
    br->limit = bytes > 0 ? bytes * 8 : 0;
}

inline bool mp3BitReaderOverrun (const Mp3BitReader* br) { return br->pos > br->limit; }

// Reads n bits (0..24, MSB first). Past the limit it returns 0 and only advances pos.
inline uint32_t mp3GetBits (Mp3BitReader* br, int n)
{
    const int start = br->pos;
    br->pos = start + n;
    if (n <= 0 || start < 0 || start + n > br->limit)
        return 0;

    const uint8_t* p = br->data + (start >> 3);
    const int lastByte = (start + n - 1) >> 3; // inclusive; below ceil(limit / 8)
    const int count = lastByte - (start >> 3) + 1; // 1..4 for n <= 24
    uint32_t cache = 0;
    for (int i = 0; i < count; ++i)
        cache = (cache << 8) | p[i];
    const int used = count * 8;
    const int shift = used - (start & 7) - n;
    return (cache >> shift) & ((1u << n) - 1u);
}
