#include "effects/VoiceMorph.h"

#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// 2 pi as the morph has always used it: the single-precision value, widened.
constexpr double twoPi = 6.2831854820251465;
constexpr float inputScale = 1.0f / 32768.0f; // 2^-15
constexpr float echoFeedback = 0.6f;
constexpr float minimumLevel = 0.01f; // robot and echo levels below this do nothing

// |p| below this many semitones copies the signal. The threshold is the
// single-precision 0.1 and the comparison is made in double, so a shift of
// exactly 0.1f is processed.
bool isNoShift (float p) noexcept
{
    // Written so that a NaN shift copies too: nothing sensible can be read at it.
    return ! (std::fabs ((double) p) >= (double) 0.1f);
}

/** A phase taken to [-pi, pi], so that accumulated phases stay small and
    keep their precision however long the vocoder runs. */
double wrapPhase (double phase) noexcept
{
    constexpr double exactTwoPi = 6.283185307179586476925286766559;
    constexpr double turnsPerRadian = 1.0 / exactTwoPi;
    // Adding and taking away 1.5 x 2^52 rounds to the nearest whole number in
    // two additions, with no call or conversion in the per-bin chain that
    // leads to the sine and cosine. Phases here are finite and far below
    // 2^51 turns.
    constexpr double roundingShift = 6755399441055744.0;
    const double whole = (phase * turnsPerRadian + roundingShift) - roundingShift;
    return phase - exactTwoPi * whole;
}

/** The twiddle factors of every pass of the transform, pass length 2 .. 1024,
    each advanced by complex multiplication from its step angle. Laid out by
    pass: the len / 2 factors of the pass of length len start at len / 2 - 1.
    Filled once; the values are exactly those the per-pass recurrence gives. */
struct Twiddles
{
    alignas (16) double re[morphBlockSize];
    alignas (16) double im[morphBlockSize];

    Twiddles() noexcept
    {
        for (int len = 2; len <= morphBlockSize; len <<= 1)
        {
            const float angle = (float) (-twoPi / (double) len);
            const double stepRe = std::cos ((double) angle);
            const double stepIm = std::sin ((double) angle);
            double wr = 1.0, wi = 0.0;

            for (int k = 0; k < len / 2; ++k)
            {
                re[len / 2 - 1 + k] = wr;
                im[len / 2 - 1 + k] = wi;
                const double nextRe = wr * stepRe - wi * stepIm;
                wi = wr * stepIm + wi * stepRe;
                wr = nextRe;
            }
        }
        re[morphBlockSize - 1] = im[morphBlockSize - 1] = 0.0;
    }
};

const Twiddles& twiddles() noexcept
{
    static const Twiddles table;
    return table;
}

/** Bit-reversal partner of every index of a 1024-point frame. */
struct BitReversal
{
    std::int16_t partner[morphBlockSize];

    BitReversal() noexcept
    {
        for (int i = 0; i < morphBlockSize; ++i)
        {
            int r = 0;
            for (int bit = 1, mirror = morphBlockSize / 2; bit < morphBlockSize; bit <<= 1, mirror >>= 1)
                if (i & bit)
                    r |= mirror;
            partner[i] = (std::int16_t) r;
        }
    }
};

const BitReversal& bitReversal() noexcept
{
    static const BitReversal table;
    return table;
}

/** A transform frame with its real and imaginary parts apart, so that the
    butterflies of a pass run two at a time. */
struct SplitFrame
{
    alignas (16) double re[morphBlockSize];
    alignas (16) double im[morphBlockSize];
};

/** The radix-2 decimation-in-time transform on a split frame. Every value
    comes from the same operations in the same order as the plain complex
    form: v = (b.re w.re - b.im w.im, b.re w.im + b.im w.re); a + v; a - v. */
void transformSplit (SplitFrame& f) noexcept
{
    const auto& rev = bitReversal().partner;
    for (int i = 0; i < morphBlockSize; ++i)
    {
        const int j = rev[i];
        if (i < j)
        {
            std::swap (f.re[i], f.re[j]);
            std::swap (f.im[i], f.im[j]);
        }
    }

    const auto& tw = twiddles();

    // Length 2: one factor, (1, 0).
    {
        const double wr = tw.re[0], wi = tw.im[0];
        for (int a = 0; a < morphBlockSize; a += 2)
        {
            const int b = a + 1;
            const double vr = f.re[b] * wr - f.im[b] * wi;
            const double vi = f.re[b] * wi + f.im[b] * wr;
            const double ur = f.re[a], ui = f.im[a];
            f.re[a] = ur + vr;
            f.im[a] = ui + vi;
            f.re[b] = ur - vr;
            f.im[b] = ui - vi;
        }
    }

    for (int len = 4; len <= morphBlockSize; len <<= 1)
    {
        const int half = len / 2;
        const double* wRe = tw.re + (half - 1);
        const double* wIm = tw.im + (half - 1);

        for (int start = 0; start < morphBlockSize; start += len)
        {
            double* aRe = f.re + start;
            double* aIm = f.im + start;
            double* bRe = aRe + half;
            double* bIm = aIm + half;

#if defined(__SSE2__)
            for (int k = 0; k < half; k += 2)
            {
                const __m128d wr = _mm_loadu_pd (wRe + k);
                const __m128d wi = _mm_loadu_pd (wIm + k);
                const __m128d br = _mm_load_pd (bRe + k);
                const __m128d bi = _mm_load_pd (bIm + k);
                const __m128d vr = _mm_sub_pd (_mm_mul_pd (br, wr), _mm_mul_pd (bi, wi));
                const __m128d vi = _mm_add_pd (_mm_mul_pd (br, wi), _mm_mul_pd (bi, wr));
                const __m128d ur = _mm_load_pd (aRe + k);
                const __m128d ui = _mm_load_pd (aIm + k);
                _mm_store_pd (aRe + k, _mm_add_pd (ur, vr));
                _mm_store_pd (aIm + k, _mm_add_pd (ui, vi));
                _mm_store_pd (bRe + k, _mm_sub_pd (ur, vr));
                _mm_store_pd (bIm + k, _mm_sub_pd (ui, vi));
            }
#else
            for (int k = 0; k < half; ++k)
            {
                const double vr = bRe[k] * wRe[k] - bIm[k] * wIm[k];
                const double vi = bRe[k] * wIm[k] + bIm[k] * wRe[k];
                const double ur = aRe[k], ui = aIm[k];
                aRe[k] = ur + vr;
                aIm[k] = ui + vi;
                bRe[k] = ur - vr;
                bIm[k] = ui - vi;
            }
#endif
        }
    }
}

void toSplit (const morph_complex* frame, SplitFrame& f) noexcept
{
    for (int i = 0; i < morphBlockSize; ++i)
    {
        f.re[i] = frame[i].re;
        f.im[i] = frame[i].im;
    }
}

void fromSplit (const SplitFrame& f, morph_complex* frame) noexcept
{
    for (int i = 0; i < morphBlockSize; ++i)
        frame[i] = { f.re[i], f.im[i] };
}
} // namespace

//==============================================================================
std::int16_t morph_saturate16 (double value) noexcept
{
    if (value >= 32767.0)
        return 32767;
    if (value <= -32768.0)
        return -32768;
    if (value != value)
        return 0;
    return (std::int16_t) (std::int32_t) value;
}

void morph_init (morph_state* st)
{
    if (st == nullptr)
        return;

    std::memset (st, 0, sizeof (morph_state));
    st->pitchShift = 0.0f;
    st->formant = 1.0f;
    st->robotLevel = 0.0f;
    st->echoLevel = 0.0f;

    for (int i = 0; i < morphBlockSize; ++i)
    {
        const float angle = (float) ((double) i * twoPi / (double) (morphBlockSize - 1));
        st->window[i] = 0.5 * (1.0 - (double) std::cos (angle));
    }

    // The tables are built here, on the thread that sets the morph up, so the
    // first hop on the processing thread finds them ready.
    (void) twiddles();
    (void) bitReversal();
}

//==============================================================================
void morph_shift_simple (const std::int16_t* in, std::int16_t* out, float p)
{
    if (isNoShift (p))
    {
        std::memcpy (out, in, sizeof (std::int16_t) * morphBlockSize);
        return;
    }

    const float ratio = std::pow (2.0f, p / 12.0f);
    float x = 0.0f;

    for (int i = 0; i < morphBlockSize; ++i)
    {
        const int k = (int) x;
        const float f = x - (float) k;
        const float a = in[k];
        const float b = k + 1 < morphBlockSize ? (float) in[k + 1] : a;
        // Lies between two samples, so it always fits 16 bits.
        out[i] = (std::int16_t) (std::int32_t) (f * (b - a) + a);

        x += ratio;
        if (x >= (float) morphBlockSize)
            x = 0.0f;
    }
}

//==============================================================================
int morph_hop_count (float pitchShift)
{
    const float factor = std::pow (2.0f, (float) (pitchShift / 12.0));
    const double count = (double) factor * 256.0;
    // Hazard: the hop reads and shifts count samples of a 1024-sample
    // accumulator. -12 .. 12 semitones give 128 .. 512; a shift far outside
    // that range is held to the accumulator, and NaN counts as no shift.
    if (count != count)
        return morphHopSize;
    return count < 1.0 ? 1 : (count > (double) morphBlockSize ? morphBlockSize : (int) count);
}

void morph_resample_hop (const float* src, int count, std::int16_t* out)
{
    for (int i = 0; i < morphHopSize; ++i)
    {
        const double t = (double) i * (double) count / 256.0;
        const int k = (int) t;
        const double frac = t - (double) k;
        float c = src[k];
        if (k + 1 < count)
            c = (float) ((double) src[k + 1] * frac + (1.0 - frac) * (double) src[k]);
        out[i] = morph_saturate16 ((double) c * 32768.0);
    }
}

void morph_fft (morph_complex* frame)
{
    SplitFrame f;
    toSplit (frame, f);
    transformSplit (f);
    fromSplit (f, frame);
}

void morph_ifft (morph_complex* frame)
{
    SplitFrame f;
    toSplit (frame, f);
    for (double& v : f.im)
        v = -v;

    transformSplit (f);

    for (int i = 0; i < morphBlockSize; ++i)
    {
        f.re[i] /= (double) morphBlockSize;
        f.im[i] /= (double) morphBlockSize;
    }
    fromSplit (f, frame);
}

int morph_vocoder_hop (const std::int16_t* in, std::int16_t* out, morph_state* st)
{
    if (st == nullptr)
        return 0;

    if (isNoShift (st->pitchShift))
    {
        std::memcpy (out, in, sizeof (std::int16_t) * morphHopSize);
        return morphHopSize;
    }

    const int count = morph_hop_count (st->pitchShift);
    const double stretch = (double) count / (double) morphHopSize;
    const float formant = st->formant;

    std::memset (out, 0, sizeof (std::int16_t) * morphHopSize);

    for (int i = 0; i < morphHopSize; ++i)
        st->inputBuffer[st->inputFill + i] = (float) in[i] * inputScale;
    st->inputFill += morphHopSize;

    if (st->inputFill < morphBlockSize)
        return morphHopSize;

    SplitFrame frame;
    for (int k = 0; k < morphBlockSize; ++k)
    {
        frame.re[k] = (double) st->inputBuffer[k] * st->window[k];
        frame.im[k] = 0.0;
    }

    transformSplit (frame);

    // Bins are remapped in place, in ascending order: a bin may be read after
    // a lower one has already been written into it.
    for (int j = 0; j <= morphHalfSpectrum; ++j)
    {
        // Bins mapped past 512 drop out; so does a bin that a formant below 0
        // (or NaN, outside the panel's range) would send before the frame.
        const float target = (float) j * formant;
        if (! (target >= 0.0f && target < (float) (morphHalfSpectrum + 1)))
            continue;
        const int idx = (int) target;

        const double re = frame.re[j], im = frame.im[j];
        const double magnitude = std::sqrt (re * re + im * im);
        const double phase = std::atan2 (im, re);

        // The true frequency of bin j, as a phase advance per analysis hop,
        // is its expected advance (j * pi / 2) plus the deviation from it
        // measured between two frames, taken to its principal value. The
        // synthesis hop is count samples, so the output phase has to advance
        // count / 256 times as far for the read-back at 256 to shift the pitch.
        const double expected = (double) j * twoPi * 256.0 * 0.0009765625;
        const double deviation = wrapPhase (phase - st->lastPhase[j] - expected);
        // A bin whose phases both still hold their initial zero has never been
        // analysed: its synthesis starts from the analysis phase as it stands.
        // Scaled up from zero instead, the bins of one partial would lose
        // their relation to each other for good (at +12 the partial would sit
        // at the frame's edges, where the window silences it).
        if (st->sumPhase[idx] == 0.0 && st->lastPhase[j] == 0.0)
            st->sumPhase[idx] = phase;
        else
            st->sumPhase[idx] = wrapPhase (st->sumPhase[idx] + (expected + deviation) * stretch);
        st->lastPhase[j] = phase;

        frame.re[idx] = std::cos (st->sumPhase[idx]) * magnitude;
        frame.im[idx] = std::sin (st->sumPhase[idx]) * magnitude;
    }

    // The inverse transform (morph_ifft); only its real parts are used.
    for (double& v : frame.im)
        v = -v;
    transformSplit (frame);

    for (int k = 0; k < morphBlockSize; ++k)
        st->outputAccumulator[k] += (float) (st->window[k] * (frame.re[k] / (double) morphBlockSize));

    morph_resample_hop (st->outputAccumulator, count, out);

    st->inputFill = morphBlockSize - morphHopSize;
    std::memmove (st->inputBuffer, st->inputBuffer + morphHopSize, sizeof (float) * (morphBlockSize - morphHopSize));
    std::memset (st->inputBuffer + (morphBlockSize - morphHopSize), 0, sizeof (float) * morphHopSize);
    std::memmove (st->outputAccumulator, st->outputAccumulator + count, sizeof (float) * (size_t) (morphBlockSize - count));
    std::memset (st->outputAccumulator + (morphBlockSize - count), 0, sizeof (float) * (size_t) count);

    return morphHopSize;
}

//==============================================================================
void morph_robot (std::int16_t* samples, float level)
{
    if (level < minimumLevel)
        return;

    const float knee = (1.0f - 0.5f * level) * 32767.0f;
    for (int i = 0; i < morphBlockSize; ++i)
        samples[i] = morph_saturate16 ((double) (std::tanh ((float) samples[i] / knee) * knee));
}

void morph_echo (std::int16_t* samples, morph_state* st)
{
    if (samples == nullptr || st == nullptr || st->echoLevel < minimumLevel)
        return;

    const float level = st->echoLevel;
    int index = st->echoIndex;

    for (int i = 0; i < morphHopSize; ++i)
    {
        const float s = samples[i];
        const float d = st->echoRing[index];
        // A loud sample meeting a loud echo saturates instead of wrapping round.
        samples[i] = morph_saturate16 ((double) (d * level + s));
        st->echoRing[index] = d * echoFeedback + s;
        index = (index + 1) % morphEchoLength;
    }

    st->echoIndex = index;
}
