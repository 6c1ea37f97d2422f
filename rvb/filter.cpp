#include "rvb/filter.h"

#include <algorithm>
#include <cmath>

namespace rvb
{

namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfLn2 = 0.34657359027997264; // ln 2 / 2
constexpr double kSqrt3 = 1.7320508075688772;

bool finite (float v) { return std::isfinite (v); }

// A design whose formula failed is replaced by its limit at the nearer end of
// the band: below fs / 4 the 0 Hz limit, otherwise the Nyquist limit. A NaN
// frequency counts as the upper end.
bool lowside (float hz, float fs) { return hz < fs * 0.25f; }

// The bilinear transform's warped corner of a first-order section.
float prewarp (float hz, float fs)
{
    return std::tan (static_cast<float> (kPi * static_cast<double> (hz) / static_cast<double> (fs)));
}

// The terms the all-pass and low-pass designs share, for a corner at hz and a
// bandwidth in octaves: c = cos w, alpha = sin w sinh (ln 2 / 2 bw w / sin w),
// n = 1 / (1 + alpha).
struct bandterms
{
    float c, alpha, n;
};

bandterms banddesign (float hz, float bwOctaves, float fs)
{
    const float w = static_cast<float> (2.0 * kPi * static_cast<double> (hz) / static_cast<double> (fs));
    const float s = std::sin (w);
    const float c = std::cos (w);
    const auto alpha = static_cast<float> (std::sinh (kHalfLn2 * static_cast<double> (bwOctaves) * static_cast<double> (w) / static_cast<double> (s)) * static_cast<double> (s));
    const auto n = static_cast<float> (1.0 / (1.0 + static_cast<double> (alpha)));
    return { c, alpha, n };
}

} // namespace

//==============================================================================
bool biquad_f::isstable() const
{
    if (! finite (a1) || ! finite (a2) || ! finite (b0) || ! finite (b1) || ! finite (b2))
        return false;
    // Jury conditions for z^2 + a1 z + a2, evaluated on the stored floats.
    const double da1 = a1, da2 = a2;
    return std::fabs (da2) < 1.0 && std::fabs (da1) < 1.0 + da2;
}

void biquad_f::setflat (float gain)
{
    b0 = gain;
    b1 = b2 = a1 = a2 = 0.0f;
    mute();
}

void biquad_f::setallpass (float hz, float bwOctaves, float fs)
{
    const bandterms t = banddesign (hz, bwOctaves, fs);
    const float c = t.c, alpha = t.alpha, n = t.n;
    b0 = a2 = (1.0f - alpha) * n;
    b1 = a1 = -2.0f * c * n;
    b2 = (1.0f + alpha) * n;
    if (! isstable())
        setflat (lowside (hz, fs) ? 1.0f : -1.0f);
}

void biquad_f::setlowpass (float hz, float bwOctaves, float fs)
{
    const bandterms t = banddesign (hz, bwOctaves, fs);
    const float c = t.c, alpha = t.alpha, n = t.n;
    b1 = (1.0f - c) * n;
    b0 = b2 = b1 * 0.5f;
    a1 = -2.0f * c * n;
    a2 = (1.0f - alpha) * n;
    if (! isstable())
        setflat (lowside (hz, fs) ? 0.0f : 1.0f);
}

namespace
{

struct shelfterms
{
    float A, B, c;
};

shelfterms shelfdesign (float& hz, float gainDb, float slope, float fs)
{
    hz = std::clamp (hz, 1.0f, fs * 0.5f);
    slope = std::clamp (slope, 0.0001f, 1.0f);
    const float w = static_cast<float> (2.0 * kPi * static_cast<double> (hz) / static_cast<double> (fs));
    const float c = std::cos (w);
    const float s = std::sin (w);
    const float A = std::pow (10.0f, gainDb * 0.025f);
    const auto B = static_cast<float> (std::sqrt (static_cast<double> ((A * A + 1.0f) / slope - (A - 1.0f) * (A - 1.0f))) * static_cast<double> (s));
    return { A, B, c };
}

} // namespace

void biquad_f::setlowshelf (float hz, float gainDb, float slope, float fs)
{
    const shelfterms t = shelfdesign (hz, gainDb, slope, fs);
    const float A = t.A, B = t.B, c = t.c;
    const float a0 = (A + 1.0f) + (A - 1.0f) * c + B;
    b0 = A * ((A + 1.0f) - (A - 1.0f) * c + B) / a0;
    b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c) / a0;
    b2 = A * ((A + 1.0f) - (A - 1.0f) * c - B) / a0;
    a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * c) / a0;
    a2 = ((A + 1.0f) + (A - 1.0f) * c - B) / a0;
    if (! isstable())
        setflat (lowside (hz, fs) ? 1.0f : A * A);
}

void biquad_f::sethighshelf (float hz, float gainDb, float slope, float fs)
{
    const shelfterms t = shelfdesign (hz, gainDb, slope, fs);
    const float A = t.A, B = t.B, c = t.c;
    const float a0 = (A + 1.0f) - (A - 1.0f) * c + B;
    b0 = A * ((A + 1.0f) + (A - 1.0f) * c + B) / a0;
    b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c) / a0;
    b2 = A * ((A + 1.0f) + (A - 1.0f) * c - B) / a0;
    a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * c) / a0;
    a2 = ((A + 1.0f) - (A - 1.0f) * c - B) / a0;
    if (! isstable())
        setflat (lowside (hz, fs) ? A * A : 1.0f);
}

//==============================================================================
bool iir_1st_f::isstable() const
{
    return finite (a2) && finite (b1) && finite (b2) && std::fabs (a2) < 1.0f;
}

void iir_1st_f::flatifunstable (float hz, float fs, float lowedgegain, float highedgegain)
{
    if (isstable())
        return;
    b1 = lowside (hz, fs) ? lowedgegain : highedgegain;
    b2 = a2 = 0.0f;
    state = 0.0f;
}

void iir_1st_f::setlowpass (float hz, float fs)
{
    const float t = prewarp (hz, fs);
    b1 = b2 = t / (1.0f + t);
    a2 = (1.0f - t) / (1.0f + t);
    flatifunstable (hz, fs, 0.0f, 1.0f);
}

void iir_1st_f::sethighpass (float hz, float fs)
{
    const float t = prewarp (hz, fs);
    b1 = 1.0f / (1.0f + t);
    b2 = -b1;
    a2 = (1.0f - t) / (1.0f + t);
    flatifunstable (hz, fs, 1.0f, 0.0f);
}

//==============================================================================
void dccut_f::setcutfreq (float hz, float fs)
{
    const double w = static_cast<double> ((2.0f * hz) / fs) * kPi;
    double g = (kSqrt3 - 2.0 * std::sin (w)) / (kSqrt3 * std::cos (w) + std::sin (w));
    // Numerator and denominator both vanish at fs / 3, where the gain tends to
    // -1/2; at 0 Hz and at Nyquist the pole would sit on the unit circle (a frozen
    // offset, an undamped Nyquist tone), so it stays just inside.
    if (! std::isfinite (g))
        g = -0.5;
    constexpr double kMaxPole = 0.99999994039535522; // largest float below 1
    gain = static_cast<float> (std::clamp (g, -kMaxPole, kMaxPole));
}

//==============================================================================
void lfophasor_f::setfrequency (float f, float rate)
{
    const auto angle = static_cast<float> (2.0 * kPi * static_cast<double> (f / rate));
    cosine = std::cos (angle);
    sine = std::sin (angle);
}

//==============================================================================
fractalnoise_f::fractalnoise_f()
{
    table.alloc (kTableLength);
}

void fractalnoise_f::regenerate()
{
    float* t = table.L;
    if (t == nullptr)
        return;
    const std::int32_t N = tablelength;
    t[0] = 0.0f;
    auto d = static_cast<float> (2.0 * static_cast<double> (roughness) * static_cast<double> (roughness) + 0.3);
    const float b = std::pow (2.0f, roughness);
    for (std::int32_t c = N; c >= 2; c /= 2)
    {
        const std::int32_t half = c / 2;
        for (std::int32_t k = 0; k < N / c; ++k)
        {
            const std::int32_t p = half + k * c;
            const std::int32_t r = rand15();
            const double v = (static_cast<double> (t[(p + half) % N]) + static_cast<double> (t[p - half])) * 0.5
                             + (static_cast<double> (r) - 16383.5) * 2.0 * static_cast<double> (d) / 32767.0;
            t[p] = std::clamp (static_cast<float> (v), -1.0f, 1.0f);
        }
        d = d / b;
    }
}

} // namespace rvb
