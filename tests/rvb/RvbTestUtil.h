#pragma once

// What the reverb-library tests share: running a model as the engines run it,
// one input generator, the lengths of a set of lines, and the checks every
// model is put through (silence after mute, two runs alike to the bit).

#include "rvb/revbase.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rvbtest
{

using signals::Stereo;
using V = std::vector<std::int32_t>;

// Models are run in 256-frame chunks, as the engines run them.
template <typename Model>
Stereo render (Model& m, const std::vector<float>& inL, const std::vector<float>& inR, int chunk = 256)
{
    return signals::renderModel (m, inL, inR, chunk);
}

// One channel of uniform noise in [-0.5, 0.5), the same for the same seed.
inline std::vector<float> noise (std::size_t n, unsigned seed)
{
    std::vector<float> v (n);
    for (float& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float> (static_cast<std::int32_t> (seed >> 8) - (1 << 23)) / static_cast<float> (1 << 24);
    }
    return v;
}

// getsize() of each line of a set.
template <typename Line, std::size_t N>
V lengths (const Line (&lines)[N])
{
    V v;
    for (const auto& line : lines)
        v.push_back (line.getsize());
    return v;
}

// The plain lengths of a set of modulated lines (their buffers hold the
// modulation room too).
template <typename Line, std::size_t N>
V nominallengths (const Line (&lines)[N])
{
    V v;
    for (const auto& line : lines)
        v.push_back (line.length - line.modsize);
    return v;
}

// Wet only, no cross-mixing: the outputs are the two networks.
inline void wetonly (rvb::revbase_f& m)
{
    m.setdry (0.0f);
    m.setwet (1.0f);
    m.setwidth (1.0f);
}

// Both channels hold nothing but 0.
inline void expectsilent (const Stereo& out)
{
    for (std::size_t i = 0; i < out.frames(); ++i)
    {
        ASSERT_EQ (out.l[i], 0.0f) << i;
        ASSERT_EQ (out.r[i], 0.0f) << i;
    }
}

// Both channels hold finite samples only.
inline void expectfinite (const Stereo& out)
{
    for (std::size_t i = 0; i < out.frames(); ++i)
        ASSERT_TRUE (std::isfinite (out.l[i]) && std::isfinite (out.r[i])) << i;
}

// Two outputs alike to the bit.
inline void expectsame (const Stereo& a, const Stereo& b)
{
    EXPECT_EQ (a.l, b.l);
    EXPECT_EQ (a.r, b.r);
}

// Processing in place (outputs over the inputs, in one call) gives what `a`
// gives with separate buffers, chunk by chunk; a and b start alike. `before`
// runs before each of the two runs (a model whose modulation noise is process
// wide restarts it there).
template <typename Model, typename Before>
void expectinplacematches (Model& a, Model& b, const std::vector<float>& xl, const std::vector<float>& xr,
                           Before before)
{
    before();
    const Stereo separate = render (a, xl, xr);
    std::vector<float> l = xl, r = xr;
    before();
    b.process (l.data(), r.data(), l.data(), r.data(), static_cast<std::int32_t> (l.size()));
    EXPECT_EQ (l, separate.l);
    EXPECT_EQ (r, separate.r);
}

template <typename Model>
void expectinplacematches (Model& a, Model& b, const std::vector<float>& xl, const std::vector<float>& xr)
{
    expectinplacematches (a, b, xl, xr, [] {});
}

// The energy of the first n outputs of a one-sample-at-a-time step fed a unit
// impulse: 1 for a lossless all-pass.
template <typename Step>
double impulseenergy (int n, Step step)
{
    double energy = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double y = step (i == 0 ? 1.0f : 0.0f);
        energy += y * y;
    }
    return energy;
}

} // namespace rvbtest
