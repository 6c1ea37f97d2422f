#include "effects/EqFilter.h"

#include "rvb/util.h"

#include <cmath>
#include <cstdlib>

const std::array<double, eqNumAnchors> eqAxisAnchors { 16, 20, 25, 31.5, 40, 50, 63, 80, 100, 125, 160,
                                                       200, 250, 315, 400, 500, 630, 800, 1000, 1250, 1600,
                                                       2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500,
                                                       16000, 20000, 24000 };

namespace
{
constexpr double pi = 3.14159265358979323846;

// Hazard: a peaking section is stable only while sin (w0) > 0, i.e. for a centre
// strictly between 0 and Nyquist. The panel's 20 .. 20000 Hz range ignores the
// rate, so below 40 kHz a band could sit past Nyquist (at 8000 Hz the default
// third band at 4165 Hz diverges within a few thousand samples). 0.49 fs keeps
// every centre of that range unchanged at 44100 Hz and above.
constexpr float maxDesignFraction = 0.49f;

// Where the tail rule starts: point 311 against point 310.
constexpr int tailStep = 311;
} // namespace

void eq_filter_init (eq_filter* filter)
{
    if (filter == nullptr)
        return;
    filter->fs = 0.0f;
    filter->x1 = filter->x2 = filter->y1 = filter->y2 = 0.0f;
}

float eq_max_design_frequency (float fs) { return fs * maxDesignFraction; }

int eq_filter_design (eq_filter* filter, float fs, float freqHz, float gainDb, float bandwidthOct)
{
    if (filter == nullptr)
        return -1;
    if (! (fs >= eqMinDesignRate))
        return -2;

    const float limit = eq_max_design_frequency (fs);
    if (freqHz > limit)
        freqHz = limit;

    filter->fs = fs;
    const float w0 = freqHz * 6.2831855f / fs;
    const double c = std::pow (2.0, (double) bandwidthOct * 0.5);
    const double e = std::pow (2.0, (double) bandwidthOct);
    const float s = std::sin (w0);
    const float alpha = (float) ((double) s / ((2.0 * c) / (e - 1.0)));
    const float A = std::pow (10.0f, gainDb / 40.0f);
    const float cw = std::cos (w0);

    const float a0 = 1.0f + alpha / A;
    filter->b0 = (1.0f + alpha * A) / a0;
    filter->b1 = -2.0f * cw / a0;
    filter->a1 = filter->b1;
    filter->b2 = (1.0f - alpha * A) / a0;
    filter->a2 = (1.0f - alpha / A) / a0;
    return 0;
}

namespace
{
// The per-sample step without the flush: the block form checks the state once
// at its end instead, which keeps the flush off the recursion's critical path.
inline float step (eq_filter& f, float x)
{
    const float y = (f.b1 * f.x1 - f.a1 * f.y1) + (f.b2 * f.x2 - f.a2 * f.y2) + f.b0 * x;
    f.x2 = f.x1;
    f.x1 = x;
    f.y2 = f.y1;
    f.y1 = y;
    return y;
}

void clearIfNotFinite (eq_filter& f)
{
    if (! (std::isfinite (f.x1) && std::isfinite (f.x2) && std::isfinite (f.y1) && std::isfinite (f.y2)))
        f.x1 = f.x2 = f.y1 = f.y2 = 0.0f;
}
} // namespace

float eq_filter_process_sample (eq_filter* filter, float x)
{
    if (filter == nullptr)
        return 0.0f;

    auto& f = *filter;
    // Each feed-forward term is paired with its feedback partner: at 0 dB the
    // pairs cancel exactly and the output is the input bit for bit, and near
    // the unit circle the near-equal products cancel before they are summed.
    const float y = rvb::flush ((f.b1 * f.x1 - f.a1 * f.y1) + (f.b2 * f.x2 - f.a2 * f.y2) + f.b0 * x);
    f.x2 = f.x1;
    f.x1 = rvb::flush (x);
    f.y2 = f.y1;
    f.y1 = y;
    return y;
}

void eq_filter_process (eq_filter* filter, const float* in, float* out)
{
    if (filter == nullptr)
    {
        for (int i = 0; i < eqBlockFrames; ++i)
            out[i] = 0.0f;
        return;
    }

    // The state in locals for the loop.
    eq_filter f = *filter;
    for (int i = 0; i < eqBlockFrames; ++i)
        out[i] = step (f, in[i]);
    clearIfNotFinite (f);
    filter->x1 = f.x1;
    filter->x2 = f.x2;
    filter->y1 = f.y1;
    filter->y2 = f.y2;
}

void eq_filter_process_bands (eq_filter* const* left, eq_filter* const* right, int numBands, float* l, float* r,
                              int numFrames)
{
    constexpr int maxBands = 3;
    eq_filter fl[maxBands] {}, fr[maxBands] {};
    numBands = numBands < maxBands ? numBands : maxBands;
    for (int k = 0; k < numBands; ++k)
    {
        fl[k] = *left[k];
        fr[k] = *right[k];
    }

    if (numBands == 3)
    {
        for (int i = 0; i < numFrames; ++i)
        {
            l[i] = step (fl[2], step (fl[1], step (fl[0], l[i])));
            r[i] = step (fr[2], step (fr[1], step (fr[0], r[i])));
        }
    }
    else
    {
        for (int i = 0; i < numFrames; ++i)
            for (int k = 0; k < numBands; ++k)
            {
                l[i] = step (fl[k], l[i]);
                r[i] = step (fr[k], r[i]);
            }
    }

    for (int k = 0; k < numBands; ++k)
    {
        clearIfNotFinite (fl[k]);
        clearIfNotFinite (fr[k]);
        left[k]->x1 = fl[k].x1;
        left[k]->x2 = fl[k].x2;
        left[k]->y1 = fl[k].y1;
        left[k]->y2 = fl[k].y2;
        right[k]->x1 = fr[k].x1;
        right[k]->x2 = fr[k].x2;
        right[k]->y1 = fr[k].y1;
        right[k]->y2 = fr[k].y2;
    }
}

float eq_filter_response_db (const eq_filter* filter, double freqHz)
{
    if (filter == nullptr || ! (filter->fs > 0.0f))
        return 0.0f;

    const auto& f = *filter;
    const float w = (float) (-2.0 * pi * freqHz / (double) f.fs);
    const float w2 = (float) (-4.0 * pi * freqHz / (double) f.fs);
    // Cosines in double: in float, 1 - cos w loses the few low-frequency digits
    // that a narrow band's centre gain depends on.
    const double cw = std::cos ((double) w), sw = std::sin ((double) w);
    const double cw2 = std::cos ((double) w2), sw2 = std::sin ((double) w2);

    const double nr = f.b1 * cw + f.b0 + f.b2 * cw2;
    const double ni = f.b2 * sw2 + f.b1 * sw;
    const double dr = f.a1 * cw + 1.0 + f.a2 * cw2;
    const double di = f.a2 * sw2 + f.a1 * sw;

    const double den = dr * dr + di * di;
    const double re = (dr * nr + di * ni) / den;
    const double im = (dr * ni - di * nr) / den;
    const float mag2 = (float) (re * re + im * im);
    return (float) (20.0 * std::log10 (std::sqrt ((double) mag2)));
}

std::array<double, eqAxisPoints> eq_frequency_axis()
{
    std::array<double, eqAxisPoints> axis {};
    for (int i = 0; i < eqNumAnchors; ++i)
    {
        axis[(size_t) (10 * i)] = eqAxisAnchors[(size_t) i];
        if (i + 1 == eqNumAnchors)
            break;
        const double c = std::pow (eqAxisAnchors[(size_t) i + 1] / eqAxisAnchors[(size_t) i], 0.1);
        for (int k = 1; k <= 9; ++k)
            axis[(size_t) (10 * i + k)] = eqAxisAnchors[(size_t) i] * std::pow (c, k);
    }
    return axis;
}

int eq_nearest_axis_point (const std::array<double, eqAxisPoints>& axis, double freqHz)
{
    int best = 0;
    double bestDistance = std::fabs (axis[0] - freqHz);
    for (int i = 1; i < eqAxisPoints; ++i)
    {
        const double d = std::fabs (axis[(size_t) i] - freqHz);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void eq_band_response (const eq_filter* filter, const std::array<double, eqAxisPoints>& axis,
                       std::array<double, eqAxisPoints>& response)
{
    float step = 0.0f;
    for (int i = 0; i < eqAxisPoints; ++i)
    {
        double v = filter != nullptr ? (double) eq_filter_response_db (filter, axis[(size_t) i]) : 0.0;
        if (i > tailStep)
        {
            const double previous = response[(size_t) i - 1];
            if ((step > 0.0f && v < previous) || (step < 0.0f && v > previous))
                v = previous;
        }
        response[(size_t) i] = v;
        if (i == tailStep)
            step = (float) (response[tailStep] - response[tailStep - 1]);
    }
}
