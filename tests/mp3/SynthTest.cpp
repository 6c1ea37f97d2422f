// Polyphase synthesis and the 16-bit conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mp3/Mp3Internal.h"

namespace
{

TEST (Mp3Synth, ScalePcmRounding)
{
    const struct
    {
        float in;
        int out;
    } cases[] = {
        { -1.2f, 0 },
        { -1.6f, -2 },
        { -2.5f, -3 },
        { 0.4f, 0 },
        { 0.5f, 1 },
        { 2.5f, 3 },
        { 32767.4f, 32767 },
        { 40000.0f, 32767 },
        { -32767.6f, -32768 },
        { -40000.0f, -32768 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mp3ScalePcm (c.in), c.out) << c.in;
}

// Runs one granule of 18 slots with a single non-zero sub-band sample in the given slot
// position and returns the output of channel 0.
std::vector<int16_t> synthesize (int channels, std::vector<float>& history, const std::vector<float>& granule)
{
    // 18 slots of 32 output samples each for every channel, so a mono call needs 576 samples.
    std::vector<int16_t> pcm (18 * 32 * channels);
    // Scratch space for the synthesis, sized by the decoder's own constant so the test never
    // guesses the size.
    std::vector<float> work (mp3SynthWorkFloats);
    // history is read and rewritten in place. Passing the same vector to later calls carries the
    // filter state from one granule to the next.
    mp3SynthesizeGranule (history.data(), granule.data(), 18, channels, pcm.data(), work.data());
    return pcm;
}

TEST (Mp3Synth, MonoKeepsOnlyItsOwnHistory)
{
    // 15 rows of 64 floats. Each row holds channel 0 in positions 0..31 and the second channel in
    // 32..63, as the loop below assumes.
    std::vector<float> history (960, 0.0f);
    for (int s = 0; s < 15; ++s)
        for (int i = 32; i < 64; ++i)
            history[s * 64 + i] = 123.0f; // the second channel's positions
    // Room for two channels of 576 sub-band samples, stored sub-band-major: sub-band sb, slot s
    // sits at sb * 18 + s. Only the first 576 are filled.
    std::vector<float> granule (2 * 576, 0.0f);
    for (int sb = 0; sb < 32; ++sb)
        for (int s = 0; s < 18; ++s)
            granule[sb * 18 + s] = 0.001f * float ((sb * 7 + s * 3) % 13);
    // A mono call must write only channel 0's halves of the history rows. The 123s in the second
    // channel's halves must survive it.
    synthesize (1, history, granule);
    for (int s = 0; s < 15; ++s)
        for (int i = 32; i < 64; ++i)
            ASSERT_EQ (history[s * 64 + i], 123.0f);
}

// The folded synthesis against the standard's direct form: V = N S, U from the last
// 16 V vectors, 16 windowed taps per output sample.
TEST (Mp3Synth, MatchesTheDirectForm)
{
    // Rebuilds the full 512-tap window from the stored half (0..256). Past 256 it mirrors with a
    // sign flip, except at multiples of 64. For example, d[300] = -D[212] and d[320] = +D[192].
    std::vector<double> d (512);
    for (int i = 0; i < 512; ++i)
    {
        if (i <= 256)
            d[static_cast<size_t> (i)] = mp3SynthWindowD[i];
        else
            d[static_cast<size_t> (i)] = (i % 64 == 0 ? 1.0 : -1.0) * mp3SynthWindowD[512 - i];
    }
    const double pi = std::acos (-1.0);
    // 16 vectors of 64 values form the standard's V shift register, with the newest vector at
    // index 0.
    std::vector<double> v (1024, 0.0);
    std::vector<float> history (960, 0.0f);
    // Three granules, so the second and third depend on history left by the one before. A fault in
    // carrying state over would show up here.
    for (int granuleIndex = 0; granuleIndex < 3; ++granuleIndex)
    {
        std::vector<float> granule (2 * 576, 0.0f);
        for (int sb = 0; sb < 32; ++sb)
            for (int s = 0; s < 18; ++s)
                granule[sb * 18 + s] = float (0.02 * std::sin (0.3 * sb + 0.7 * s + granuleIndex) / (1 + sb));
        const std::vector<int16_t> pcm = synthesize (1, history, granule);
        for (int s = 0; s < 18; ++s)
        {
            for (int i = 1023; i >= 64; --i)
                v[static_cast<size_t> (i)] = v[static_cast<size_t> (i - 64)];
            for (int i = 0; i < 64; ++i)
            {
                double sum = 0.0;
                for (int k = 0; k < 32; ++k)
                    sum += std::cos ((16 + i) * (2 * k + 1) * pi / 64.0) * granule[k * 18 + s];
                v[static_cast<size_t> (i)] = sum;
            }
            for (int j = 0; j < 32; ++j)
            {
                double out = 0.0;
                // Each of the 8 groups of 128 V values gives two taps. The first 32 values pair
                // with d[64t + j], and values 96..127 pair with d[64t + 32 + j]. That makes 16
                // taps per output sample.
                for (int t = 0; t < 8; ++t)
                {
                    out += v[static_cast<size_t> (128 * t + j)] * d[static_cast<size_t> (64 * t + j)];
                    out += v[static_cast<size_t> (128 * t + 96 + j)] * d[static_cast<size_t> (64 * t + 32 + j)];
                }
                // Positions 0 and 16 use the one-at-a-time rounding, which can be 1.5 off.
                const double tolerance = (j == 0 || j == 16) ? 1.5 : 0.51;
                ASSERT_NEAR (pcm[static_cast<size_t> (s * 32 + j)], out, tolerance) << granuleIndex << " " << s << " " << j;
            }
        }
    }
}

} // namespace
