#pragma once

#include <cstdint>
#include <cstring>

/** What the golden-output tests share: a fixed input generator and a hash of
    every output bit, so a rework of an engine can be held to its old output. */
namespace golden
{
/** A fixed integer generator, so the input is the same on every library;
    next() gives values in [-0.5, 0.5). */
struct Lcg
{
    std::uint32_t state;

    float next()
    {
        state = state * 1664525u + 1013904223u;
        return (float) ((double) (state >> 8) / 16777216.0 - 0.5);
    }
};

/** FNV-1a over the bytes of each float, in the order they are added. */
struct Fnv
{
    std::uint64_t hash = 14695981039346656037ull;

    void add (float v)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
};
} // namespace golden
