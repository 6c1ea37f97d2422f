// Polyphase synthesis shared by all layers, and the conversion to 16-bit samples.
//
// The standard's synthesis computes, per slot, V = N x S (64 values from the 32 sub-band
// samples) and sums 16 windowed taps of the last 16 V vectors. V is a folded 32-point
// DCT-II X of the slot: V[0..15] = X[16..31], V[16] = 0, V[17..31] = -X[31..17],
// V[32..47] = -X[16..1], V[48..63] = -X[0..15]. So each slot only keeps X, arranged as
// H = X[16..31], X[15..0], and out[j] and out[32 - j] share their two inputs.
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mp3/Mp3Internal.h"

namespace
{

constexpr int historySlots = 15;
constexpr int slotFloats = 64; // 32 per channel

float windowD (int i)
{
    // The upper half mirrors the lower one: D[512 - i] = -D[i], but +D[i] at multiples of 64.
    if (i <= 256)
        return static_cast<float> (mp3SynthWindowD[i]);
    const float mirrored = static_cast<float> (mp3SynthWindowD[512 - i]);
    return i % 64 == 0 ? mirrored : -mirrored;
}

// Fast 32-point DCT-II, X[m] = sum_k x[k] cos((2k + 1) m pi / 64), of all 18 slots at once
// (rows are sub-bands, 18 slots each, so every step is a loop over 18 adjacent floats).
// Even/odd split: with a[n] = x[n] + x[N-1-n] and b[n] = (x[n] - x[N-1-n]) / (2 cos(pi (2n+1) / 2N)),
// X[2k] = DCT(a)[k] and X[2k+1] = DCT(b)[k] + DCT(b)[k+1].
using Rows = float[18];

template <int N>
struct FastDct
{
    static void run (Rows* x, Rows* scratch)
    {
        constexpr int half = N / 2;
        const float* twiddle = mp3DctTwiddle + (N == 32 ? 0 : N == 16 ? 16
                                                          : N == 8    ? 24
                                                          : N == 4    ? 28
                                                                      : 30);
        for (int n = 0; n < half; ++n)
        {
            const float c = twiddle[n];
            const float* lo = x[n];
            const float* hi = x[N - 1 - n];
            float* a = scratch[n];
            float* b = scratch[half + n];
            for (int s = 0; s < 18; ++s)
            {
                a[s] = lo[s] + hi[s];
                b[s] = (lo[s] - hi[s]) * c;
            }
        }
        FastDct<half>::run (scratch, x);
        FastDct<half>::run (scratch + half, x + half);
        for (int k = 0; k < half; ++k)
        {
            const float* a = scratch[k];
            const float* b = scratch[half + k];
            float* even = x[2 * k];
            float* odd = x[2 * k + 1];
            if (k + 1 < half)
            {
                const float* b1 = scratch[half + k + 1];
                for (int s = 0; s < 18; ++s)
                {
                    even[s] = a[s];
                    odd[s] = b[s] + b1[s];
                }
            }
            else
            {
                for (int s = 0; s < 18; ++s)
                {
                    even[s] = a[s];
                    odd[s] = b[s];
                }
            }
        }
    }
};

template <>
struct FastDct<1>
{
    static void run (Rows*, Rows*) {}
};

// 32-point DCT of every slot column of one channel into the history layout:
// out[s * slotFloats + r] = X[16 + r] for r < 16, X[31 - r] above.
void slotDct (const float* subbands, int slots, float* out)
{
    Rows x[32];
    Rows scratch[32];
    std::memcpy (x, subbands, sizeof (x));
    FastDct<32>::run (x, scratch);
    for (int s = 0; s < slots; ++s)
    {
        float* o = out + s * slotFloats;
        for (int r = 0; r < 16; ++r)
            o[r] = x[16 + r][s];
        for (int r = 16; r < 32; ++r)
            o[r] = x[31 - r][s];
    }
}

// Converts 32 samples per channel, clamping to [-32768, 32767] and rounding to nearest
// with ties to even, and stores them interleaved. A NaN comes out as the upper clamp.
void storePcm (const float (*slot)[32], int channels, int16_t* out)
{
#if defined(__SSE2__)
    const __m128 top = _mm_set1_ps (32767.0f);
    const __m128 bottom = _mm_set1_ps (-32768.0f);
    for (int i = 0; i < 32; i += 8)
    {
        // _mm_min_ps returns its second operand for a NaN; the default rounding mode of
        // the conversion is to nearest, ties to even.
        const __m128i l0 = _mm_cvtps_epi32 (_mm_max_ps (_mm_min_ps (_mm_load_ps (slot[0] + i), top), bottom));
        const __m128i l1 = _mm_cvtps_epi32 (_mm_max_ps (_mm_min_ps (_mm_load_ps (slot[0] + i + 4), top), bottom));
        const __m128i left = _mm_packs_epi32 (l0, l1);
        if (channels == 2)
        {
            const __m128i r0 = _mm_cvtps_epi32 (_mm_max_ps (_mm_min_ps (_mm_load_ps (slot[1] + i), top), bottom));
            const __m128i r1 = _mm_cvtps_epi32 (_mm_max_ps (_mm_min_ps (_mm_load_ps (slot[1] + i + 4), top), bottom));
            const __m128i right = _mm_packs_epi32 (r0, r1);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 2 * i), _mm_unpacklo_epi16 (left, right));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 2 * i + 8), _mm_unpackhi_epi16 (left, right));
        }
        else
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), left);
        }
    }
#else
    // Adding and removing 1.5 x 2^23 leaves the nearest integer for |x| < 2^22 in the
    // default rounding mode (never folded away: no -ffast-math here).
    const float magic = 12582912.0f;
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < 32; ++i)
        {
            float x = slot[ch][i];
            x = x < -32768.0f ? -32768.0f : x;
            x = x <= 32767.0f ? x : 32767.0f;
            out[i * channels + ch] = static_cast<int16_t> (static_cast<int> ((x + magic) - magic));
        }
#endif
}

// The 16-wide part of the windowed sums of one slot for every channel:
// out[j] = sum_t P_a[j] D[64t + j] - Q_b[j] D[64t + 32 + j] and
// out[32 - j] = -sum_t P_a[j] D[64t + 32 - j] + Q_b[j] D[64t + 64 - j], with a the slot
// 2t back and b the one before it. Both channels share each window load.
void windowSlot (const float* work, int n, int channels, float (*lo)[16], float (*hi)[16])
{
#if defined(__SSE2__)
    for (int g = 0; g < 16; g += 4)
    {
        __m128 lo0 = _mm_setzero_ps();
        __m128 hi0 = _mm_setzero_ps();
        __m128 lo1 = _mm_setzero_ps();
        __m128 hi1 = _mm_setzero_ps();
        for (int t = 0; t < 8; ++t)
        {
            const __m128 w0 = _mm_loadu_ps (mp3SynthWin[t][0] + g);
            const __m128 w1 = _mm_loadu_ps (mp3SynthWin[t][1] + g);
            const __m128 w2 = _mm_loadu_ps (mp3SynthWin[t][2] + g);
            const __m128 w3 = _mm_loadu_ps (mp3SynthWin[t][3] + g);
            const float* a = work + (n - 2 * t) * slotFloats + 1 + g;
            const float* b = work + (n - 2 * t - 1) * slotFloats + 16 + g;
            const __m128 p0 = _mm_loadu_ps (a);
            const __m128 q0 = _mm_loadu_ps (b);
            lo0 = _mm_add_ps (lo0, _mm_sub_ps (_mm_mul_ps (p0, w0), _mm_mul_ps (q0, w1)));
            hi0 = _mm_sub_ps (hi0, _mm_add_ps (_mm_mul_ps (p0, w2), _mm_mul_ps (q0, w3)));
            if (channels == 2)
            {
                const __m128 p1 = _mm_loadu_ps (a + 32);
                const __m128 q1 = _mm_loadu_ps (b + 32);
                lo1 = _mm_add_ps (lo1, _mm_sub_ps (_mm_mul_ps (p1, w0), _mm_mul_ps (q1, w1)));
                hi1 = _mm_sub_ps (hi1, _mm_add_ps (_mm_mul_ps (p1, w2), _mm_mul_ps (q1, w3)));
            }
        }
        _mm_store_ps (lo[0] + g, lo0);
        _mm_store_ps (hi[0] + g, hi0);
        _mm_store_ps (lo[1] + g, lo1);
        _mm_store_ps (hi[1] + g, hi1);
    }
#else
    for (int ch = 0; ch < channels; ++ch)
    {
        for (int j = 0; j < 16; ++j)
            lo[ch][j] = hi[ch][j] = 0.0f;
        for (int t = 0; t < 8; ++t)
        {
            const float* p = work + (n - 2 * t) * slotFloats + ch * 32 + 1;
            const float* q = work + (n - 2 * t - 1) * slotFloats + ch * 32 + 16;
            for (int j = 0; j < 16; ++j)
            {
                lo[ch][j] += p[j] * mp3SynthWin[t][0][j] - q[j] * mp3SynthWin[t][1][j];
                hi[ch][j] -= p[j] * mp3SynthWin[t][2][j] + q[j] * mp3SynthWin[t][3][j];
            }
        }
    }
#endif
}

} // namespace

int16_t mp3ScalePcm (float x)
{
    if (x != x)
        return 0;
    if (x >= 32766.5f)
        return 32767;
    if (x <= -32767.5f)
        return -32768;
    int t = static_cast<int> (x + 0.5f);
    if (t < 0)
        --t;
    return static_cast<int16_t> (t);
}

void mp3SynthesizeGranule (float* history, const float* granule, int slots, int channels, int16_t* pcm, float* work)
{
    std::memcpy (work, history, historySlots * slotFloats * sizeof (float));
    for (int ch = 0; ch < channels; ++ch)
        slotDct (granule + ch * 576, slots, work + historySlots * slotFloats + ch * 32);

    float d0[8];
    float d32[8];
    float d48[8];
    for (int t = 0; t < 8; ++t)
    {
        d0[t] = windowD (64 * t);
        d32[t] = windowD (64 * t + 32);
        d48[t] = windowD (64 * t + 48);
    }

    for (int s = 0; s < slots; ++s)
    {
        const int n = historySlots + s;
        // lo[ch][j - 1] = out[j] and hi[ch][j - 1] = out[32 - j] for j = 1..15; index 15
        // (j = 16) is computed along to keep the loop 16 wide and then dropped.
        alignas (16) float lo[2][16];
        alignas (16) float hi[2][16];
        windowSlot (work, n, channels, lo, hi);
        alignas (16) float slot[2][32];
        for (int ch = 0; ch < channels; ++ch)
        {
            float out0 = 0.0f;
            float out16 = 0.0f;
            for (int t = 0; t < 8; ++t)
            {
                const float* a = work + (n - 2 * t) * slotFloats + ch * 32;
                const float* b = work + (n - 2 * t - 1) * slotFloats + ch * 32;
                out0 += a[0] * d0[t] - b[0] * d32[t];
                out16 -= b[31] * d48[t];
            }
            float* o = slot[ch];
            o[0] = out0;
            o[16] = out16;
            for (int j = 1; j < 16; ++j)
            {
                o[j] = lo[ch][j - 1];
                o[32 - j] = hi[ch][j - 1];
            }
        }
        int16_t* out = pcm + s * 32 * channels;
        storePcm (slot, channels, out);
        // Positions 0 and 16 take the one-at-a-time rounding.
        for (int ch = 0; ch < channels; ++ch)
        {
            out[ch] = mp3ScalePcm (slot[ch][0]);
            out[16 * channels + ch] = mp3ScalePcm (slot[ch][16]);
        }
    }

    // Keep the last 15 slots; a single channel keeps only its own positions.
    const float* tail = work + slots * slotFloats;
    if (channels == 2)
    {
        std::memcpy (history, tail, historySlots * slotFloats * sizeof (float));
    }
    else
    {
        for (int s = 0; s < historySlots; ++s)
            std::memcpy (history + s * slotFloats, tail + s * slotFloats, 32 * sizeof (float));
    }
}
