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

// Fast 32-point DCT-II, X[m] = sum_k x[k] cos((2k + 1) m pi / 64), of all slots at once
// (rows are sub-bands, one float per slot, so every step is a loop over adjacent floats).
// Even/odd split: with a[n] = x[n] + x[N-1-n] and b[n] = (x[n] - x[N-1-n]) / (2 cos(pi (2n+1) / 2N)),
// X[2k] = DCT(a)[k] and X[2k+1] = DCT(b)[k] + DCT(b)[k+1].
// W is the row width: the slot count rounded up to whole vectors (12 for layers I and II,
// 20 for the 18 slots of layer III), so the loops vectorise without a remainder.
template <int W>
using Rows = float[W];

// The loops over a row, four slots at a time.
template <int W>
inline void butterfly (const float* lo, const float* hi, float c, float* a, float* b)
{
#if defined(__SSE2__)
    const __m128 cv = _mm_set1_ps (c);
    for (int s = 0; s < W; s += 4)
    {
        const __m128 l = _mm_load_ps (lo + s);
        const __m128 h = _mm_load_ps (hi + s);
        _mm_store_ps (a + s, _mm_add_ps (l, h));
        _mm_store_ps (b + s, _mm_mul_ps (_mm_sub_ps (l, h), cv));
    }
#else
    for (int s = 0; s < W; ++s)
    {
        a[s] = lo[s] + hi[s];
        b[s] = (lo[s] - hi[s]) * c;
    }
#endif
}

template <int W>
inline void recombine (const float* a, const float* b, const float* b1, float* even, float* odd)
{
#if defined(__SSE2__)
    for (int s = 0; s < W; s += 4)
    {
        _mm_store_ps (even + s, _mm_load_ps (a + s));
        const __m128 bv = _mm_load_ps (b + s);
        _mm_store_ps (odd + s, b1 != nullptr ? _mm_add_ps (bv, _mm_load_ps (b1 + s)) : bv);
    }
#else
    for (int s = 0; s < W; ++s)
    {
        even[s] = a[s];
        odd[s] = b1 != nullptr ? b[s] + b1[s] : b[s];
    }
#endif
}

#if MP3_WIDE
// The same row loops eight slots at a time, the last four of a row of 12 or 20 as above.
template <int W>
MP3_WIDE_TARGET inline void butterflyWide (const float* lo, const float* hi, float c, float* a, float* b)
{
    const __m256 cv = _mm256_set1_ps (c);
    int s = 0;
    for (; s + 8 <= W; s += 8)
    {
        const __m256 l = _mm256_loadu_ps (lo + s);
        const __m256 h = _mm256_loadu_ps (hi + s);
        _mm256_storeu_ps (a + s, _mm256_add_ps (l, h));
        _mm256_storeu_ps (b + s, _mm256_mul_ps (_mm256_sub_ps (l, h), cv));
    }
    if constexpr (W % 8 != 0)
    {
        const __m128 l = _mm_load_ps (lo + s);
        const __m128 h = _mm_load_ps (hi + s);
        _mm_store_ps (a + s, _mm_add_ps (l, h));
        _mm_store_ps (b + s, _mm_mul_ps (_mm_sub_ps (l, h), _mm256_castps256_ps128 (cv)));
    }
}

template <int W>
MP3_WIDE_TARGET inline void recombineWide (const float* a, const float* b, const float* b1, float* even, float* odd)
{
    int s = 0;
    for (; s + 8 <= W; s += 8)
    {
        _mm256_storeu_ps (even + s, _mm256_loadu_ps (a + s));
        const __m256 bv = _mm256_loadu_ps (b + s);
        _mm256_storeu_ps (odd + s, b1 != nullptr ? _mm256_add_ps (bv, _mm256_loadu_ps (b1 + s)) : bv);
    }
    if constexpr (W % 8 != 0)
    {
        _mm_store_ps (even + s, _mm_load_ps (a + s));
        const __m128 bv = _mm_load_ps (b + s);
        _mm_store_ps (odd + s, b1 != nullptr ? _mm_add_ps (bv, _mm_load_ps (b1 + s)) : bv);
    }
}

template <int N, int W>
struct FastDctWide
{
    MP3_WIDE_TARGET static void run (Rows<W>* x, Rows<W>* scratch)
    {
        constexpr int half = N / 2;
        const float* twiddle = mp3DctTwiddle + (N == 32 ? 0 : N == 16 ? 16
                                                          : N == 8    ? 24
                                                          : N == 4    ? 28
                                                                      : 30);
        for (int n = 0; n < half; ++n)
            butterflyWide<W> (x[n], x[N - 1 - n], twiddle[n], scratch[n], scratch[half + n]);
        FastDctWide<half, W>::run (scratch, x);
        FastDctWide<half, W>::run (scratch + half, x + half);
        for (int k = 0; k < half; ++k)
            recombineWide<W> (scratch[k], scratch[half + k], k + 1 < half ? scratch[half + k + 1] : nullptr, x[2 * k],
                              x[2 * k + 1]);
    }
};

template <int W>
struct FastDctWide<1, W>
{
    static void run (Rows<W>*, Rows<W>*) {}
};
#endif

template <int N, int W>
struct FastDct
{
    static_assert (W % 4 == 0, "rows are whole vectors");

    static void run (Rows<W>* x, Rows<W>* scratch)
    {
        constexpr int half = N / 2;
        const float* twiddle = mp3DctTwiddle + (N == 32 ? 0 : N == 16 ? 16
                                                          : N == 8    ? 24
                                                          : N == 4    ? 28
                                                                      : 30);
        for (int n = 0; n < half; ++n)
            butterfly<W> (x[n], x[N - 1 - n], twiddle[n], scratch[n], scratch[half + n]);
        FastDct<half, W>::run (scratch, x);
        FastDct<half, W>::run (scratch + half, x + half);
        for (int k = 0; k < half; ++k)
            recombine<W> (scratch[k], scratch[half + k], k + 1 < half ? scratch[half + k + 1] : nullptr, x[2 * k],
                          x[2 * k + 1]);
    }
};

template <int W>
struct FastDct<1, W>
{
    static void run (Rows<W>*, Rows<W>*) {}
};

// 32-point DCT of every slot column of one channel (granule rows of 18 floats) into the
// history layout: out[s * slotFloats + r] = X[16 + r] for r < 16, X[31 - r] above.
template <int W, int Slots, bool Wide>
void slotDct (const float* subbands, float* out)
{
    constexpr int slots = Slots;
    alignas (16) Rows<W> x[32];
    alignas (16) Rows<W> scratch[32];
    for (int sb = 0; sb < 32; ++sb)
    {
        for (int s = 0; s < slots; ++s)
            x[sb][s] = subbands[sb * 18 + s];
        for (int s = slots; s < W; ++s)
            x[sb][s] = 0.0f;
    }
#if MP3_WIDE
    if constexpr (Wide)
        FastDctWide<32, W>::run (x, scratch);
    else
#endif
        FastDct<32, W>::run (x, scratch);
#if defined(__SSE2__)
    // Rows to slots, four by four: a 4 x 4 transpose gives four rows of one slot.
    for (int s0 = 0; s0 < slots; s0 += 4)
    {
        const int count = slots - s0 < 4 ? slots - s0 : 4;
        for (int r = 0; r < 16; r += 4)
        {
            // Rows 16 + r .. 19 + r go to positions r .. r + 3 in order; rows 12 - r .. 15 - r
            // to positions 16 + r .. 19 + r in reverse.
            __m128 a0 = _mm_load_ps (x[16 + r] + s0);
            __m128 a1 = _mm_load_ps (x[17 + r] + s0);
            __m128 a2 = _mm_load_ps (x[18 + r] + s0);
            __m128 a3 = _mm_load_ps (x[19 + r] + s0);
            _MM_TRANSPOSE4_PS (a0, a1, a2, a3);
            __m128 b0 = _mm_load_ps (x[15 - r] + s0);
            __m128 b1 = _mm_load_ps (x[14 - r] + s0);
            __m128 b2 = _mm_load_ps (x[13 - r] + s0);
            __m128 b3 = _mm_load_ps (x[12 - r] + s0);
            _MM_TRANSPOSE4_PS (b0, b1, b2, b3);
            const __m128 forward[4] = { a0, a1, a2, a3 };
            const __m128 backward[4] = { b0, b1, b2, b3 };
            for (int k = 0; k < count; ++k)
            {
                float* o = out + (s0 + k) * slotFloats;
                _mm_storeu_ps (o + r, forward[k]);
                _mm_storeu_ps (o + 16 + r, backward[k]);
            }
        }
    }
#else
    for (int s = 0; s < slots; ++s)
    {
        float* o = out + s * slotFloats;
        for (int r = 0; r < 16; ++r)
            o[r] = x[16 + r][s];
        for (int r = 16; r < 32; ++r)
            o[r] = x[31 - r][s];
    }
#endif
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
// 2t back and b the one before it. Both channels share each window load. The channel
// count is a template parameter so that the tap loop unrolls into straight code.
template <int Channels>
inline void windowSlot (const float* work, int n, float (*lo)[16], float (*hi)[16])
{
#if defined(__SSE2__)
    // One channel at a time keeps the two accumulators and two inputs in registers and
    // lets every window factor be an aligned memory operand of its multiply.
    for (int ch = 0; ch < Channels; ++ch)
    {
        for (int g = 0; g < 16; g += 4)
        {
            __m128 lov = _mm_setzero_ps();
            __m128 hiv = _mm_setzero_ps();
#pragma GCC unroll 8
            for (int t = 0; t < 8; ++t)
            {
                const __m128 p = _mm_loadu_ps (work + (n - 2 * t) * slotFloats + ch * 32 + 1 + g);
                const __m128 q = _mm_loadu_ps (work + (n - 2 * t - 1) * slotFloats + ch * 32 + 16 + g);
                lov = _mm_add_ps (lov, _mm_sub_ps (_mm_mul_ps (p, _mm_load_ps (mp3SynthWin[t][0] + g)),
                                                   _mm_mul_ps (q, _mm_load_ps (mp3SynthWin[t][1] + g))));
                hiv = _mm_sub_ps (hiv, _mm_add_ps (_mm_mul_ps (p, _mm_load_ps (mp3SynthWin[t][2] + g)),
                                                   _mm_mul_ps (q, _mm_load_ps (mp3SynthWin[t][3] + g))));
            }
            _mm_store_ps (lo[ch] + g, lov);
            _mm_store_ps (hi[ch] + g, hiv);
        }
    }
#else
    for (int ch = 0; ch < Channels; ++ch)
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

#if MP3_WIDE
// windowSlot's sums sixteen at a time, with the same order of operations on every lane.
template <int Channels>
MP3_WIDE_TARGET void windowSlotWide (const float* work, int n, float (*lo)[16], float (*hi)[16])
{
    for (int ch = 0; ch < Channels; ++ch)
    {
        for (int g = 0; g < 16; g += 8)
        {
            __m256 lov = _mm256_setzero_ps();
            __m256 hiv = _mm256_setzero_ps();
#pragma GCC unroll 8
            for (int t = 0; t < 8; ++t)
            {
                const __m256 p = _mm256_loadu_ps (work + (n - 2 * t) * slotFloats + ch * 32 + 1 + g);
                const __m256 q = _mm256_loadu_ps (work + (n - 2 * t - 1) * slotFloats + ch * 32 + 16 + g);
                lov = _mm256_add_ps (lov, _mm256_sub_ps (_mm256_mul_ps (p, _mm256_loadu_ps (mp3SynthWin[t][0] + g)),
                                                         _mm256_mul_ps (q, _mm256_loadu_ps (mp3SynthWin[t][1] + g))));
                hiv = _mm256_sub_ps (hiv, _mm256_add_ps (_mm256_mul_ps (p, _mm256_loadu_ps (mp3SynthWin[t][2] + g)),
                                                         _mm256_mul_ps (q, _mm256_loadu_ps (mp3SynthWin[t][3] + g))));
            }
            _mm256_storeu_ps (lo[ch] + g, lov);
            _mm256_storeu_ps (hi[ch] + g, hiv);
        }
    }
}
#endif

// Puts the windowed sums of one channel into slot order: o[j] = lo[j - 1] and
// o[32 - j] = hi[j - 1] for j = 1..16 (o[0] and o[16] are then set by the caller).
void placeSlot (const float* lo, const float* hi, float* o)
{
#if defined(__SSE2__)
    for (int g = 0; g < 16; g += 4)
    {
        // hi[g..g+3] go to o[32 - g - 1 .. 32 - g - 4], reversed.
        const __m128 h = _mm_load_ps (hi + g);
        _mm_storeu_ps (o + 28 - g, _mm_shuffle_ps (h, h, _MM_SHUFFLE (0, 1, 2, 3)));
    }
    for (int g = 0; g < 16; g += 4)
        _mm_storeu_ps (o + 1 + g, _mm_load_ps (lo + g));
#else
    for (int j = 1; j <= 16; ++j)
        o[32 - j] = hi[j - 1];
    for (int j = 1; j <= 16; ++j)
        o[j] = lo[j - 1];
#endif
}

inline int16_t scalePcm (float x)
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

template <int Channels, bool Wide>
void windowSlots (const float* work, int slots, int16_t* pcm)
{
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
#if MP3_WIDE
        if constexpr (Wide)
            windowSlotWide<Channels> (work, n, lo, hi);
        else
#endif
            windowSlot<Channels> (work, n, lo, hi);
        alignas (16) float slot[2][32];
        for (int ch = 0; ch < Channels; ++ch)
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
            placeSlot (lo[ch], hi[ch], o);
            o[0] = out0;
            o[16] = out16;
        }
        int16_t* out = pcm + s * 32 * Channels;
        storePcm (slot, Channels, out);
        // Positions 0 and 16 take the one-at-a-time rounding.
        for (int ch = 0; ch < Channels; ++ch)
        {
            out[ch] = scalePcm (slot[ch][0]);
            out[16 * Channels + ch] = scalePcm (slot[ch][16]);
        }
    }
}

bool processorHasWide()
{
#if MP3_WIDE
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
#else
    return false;
#endif
}

} // namespace

std::atomic<bool> mp3WideInUse { processorHasWide() };

bool mp3WideAvailable() { return processorHasWide(); }

bool mp3SetWide (bool wide)
{
    const bool available = processorHasWide();
    mp3WideInUse.store (wide && available, std::memory_order_relaxed);
    return available || ! wide;
}

int16_t mp3ScalePcm (float x) { return scalePcm (x); }

void mp3SynthLoadHistory (const float* history, float* work)
{
    std::memcpy (work, history, historySlots * slotFloats * sizeof (float));
}

void mp3SynthTransform (const float* granule, int slots, int channels, float* work, int firstSlot)
{
    float* out = work + (historySlots + firstSlot) * slotFloats;
    const bool wide = mp3UseWide();
    for (int ch = 0; ch < channels; ++ch)
    {
        float* channelOut = out + ch * 32;
        const float* subbands = granule + ch * 576;
        if (slots == 12)
            wide ? slotDct<12, 12, true> (subbands, channelOut) : slotDct<12, 12, false> (subbands, channelOut);
        else
            wide ? slotDct<20, 18, true> (subbands, channelOut) : slotDct<20, 18, false> (subbands, channelOut);
    }
}

void mp3SynthWindow (const float* work, int slots, int channels, int16_t* pcm)
{
    if (mp3UseWide())
    {
        channels == 2 ? windowSlots<2, true> (work, slots, pcm) : windowSlots<1, true> (work, slots, pcm);
        return;
    }
    channels == 2 ? windowSlots<2, false> (work, slots, pcm) : windowSlots<1, false> (work, slots, pcm);
}

void mp3SynthStoreHistory (float* history, const float* work, int slots, int channels)
{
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

void mp3SynthesizeGranule (float* history, const float* granule, int slots, int channels, int16_t* pcm, float* work)
{
    mp3SynthLoadHistory (history, work);
    mp3SynthTransform (granule, slots, channels, work, 0);
    mp3SynthWindow (work, slots, channels, pcm);
    mp3SynthStoreHistory (history, work, slots, channels);
}
