#include "rvb/earlyref.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rvb
{

namespace
{

// Tap delays come in as seconds; a negative or NaN one would read ahead of the
// line, so it is taken as 0 (the current input).
float tapsamples (float seconds, float scaledrate)
{
    constexpr float kLongest = 1073741824.0f; // 2^30 samples: keeps the line size an int
    const float d = scaledrate * seconds;
    return d > 0.0f ? std::min (d, kLongest) : 0.0f;
}

void loadside (const float* delays, const float* gains, std::int32_t count, float scaledrate,
               std::vector<float>& gainout, std::vector<float>& delayout, std::vector<std::int32_t>& offsetout)
{
    const auto n = static_cast<std::size_t> (count);
    gainout.assign (n, 0.0f);
    delayout.assign (n, 0.0f);
    offsetout.assign (n, 0);
    for (std::size_t k = 0; k < n; ++k)
    {
        gainout[k] = gains[k];
        delayout[k] = tapsamples (delays[k], scaledrate);
    }
}

float tapsum (const delayline_f& line, const float* gains, const std::int32_t* offsets, std::int32_t count)
{
    const float* buffer = line.buffer;
    const std::int32_t length = line.length;
    const std::int32_t index = line.index;
    float sum = 0.0f;
    for (std::int32_t k = 0; k < count; ++k)
    {
        std::int32_t p = index + offsets[k];
        if (p >= length)
            p -= length;
        sum += gains[k] * buffer[p];
    }
    return sum;
}

// The longest tap delay of any stored pattern, in seconds.
float longeststoreddelay()
{
    float longest = 0.0f;
    for (std::int32_t k = 0; k < earlyrefpresetcount; ++k)
    {
        const earlyrefpattern& p = earlyrefpresettaps[k];
        longest = std::max ({ longest, earlyref_f::arraymax (p.delayL, p.countL), earlyref_f::arraymax (p.delayR, p.countR) });
    }
    return longest;
}

// The most taps on one side of any stored pattern.
std::size_t moststoredtaps()
{
    std::int32_t most = 0;
    for (std::int32_t k = 0; k < earlyrefpresetcount; ++k)
        most = std::max ({ most, earlyrefpresettaps[k].countL, earlyrefpresettaps[k].countR });
    return static_cast<std::size_t> (most);
}

} // namespace

//==============================================================================
earlyref_f::earlyref_f()
{
    // Loading a stored pattern then never grows the tap arrays.
    for (auto* v : { &tapgainL, &tapgainR, &tapdelayL, &tapdelayR })
        v->reserve (moststoredtaps());
    tapoffsetL.reserve (moststoredtaps());
    tapoffsetR.reserve (moststoredtaps());

    setdry (0.8f);
    setwet (0.5f);
    width = 0.2f;
    updatewetgains();
    lrdelaysamples = static_cast<std::int32_t> (samplerate * 0.3f / 1000.0f);
    sizecrossdelays (lrdelaysamples);
    setlrcrossap (750.0f, 4.0f);
    setdiffusionap (150.0f, 4.0f);
    presetnumber = 0;
    loadpresetreflection (0);
    setoutputlpf (20000.0f);
    setoutputhpf (4.0f);
    mute();
}

earlyref_f::~earlyref_f() = default;

//==============================================================================
void earlyref_f::applyrateandsize()
{
    revbase_f::applyrateandsize();
    lrdelaysamples = static_cast<std::int32_t> (samplerate * 0.2f / 1000.0f);
    sizecrossdelays (lrdelaysamples);
    setlrcrossap (lrcrossapfreq, lrcrossapbw);
    setdiffusionap (diffusionapfreq, diffusionapbw);
    loadpresetreflection (presetnumber);
}

void earlyref_f::mute()
{
    revbase_f::mute();
    muteall (taplineL, taplineR, crossdelayLR, crossdelayRL, crossapL, crossapR, diffusionapL, diffusionapR);
}

//==============================================================================
namespace
{

typedef float v4f __attribute__ ((vector_size (16)));

// The tap line over n frames: x[t] goes in, out[t] is tapsum() after it. Where
// no tap reaches the three oldest samples, four frames go in before their sums
// are taken (none of the four overwrites what an earlier one reads), and the
// four sums, whose taps lie side by side in the line, are formed lane by lane
// in the same order as one frame's.
void tapstage (delayline_f& line, const float* x, const float* gains, const std::int32_t* offsets,
               std::int32_t count, float* out, std::int32_t n)
{
    const std::int32_t length = line.length;
    if (length <= 0)
    {
        for (std::int32_t t = 0; t < n; ++t)
            out[t] = 0.0f;
        return;
    }
    float* const buffer = line.buffer;
    std::int32_t index = line.index;

    bool grouped = length >= 4;
    for (std::int32_t k = 0; k < count; ++k)
        grouped = grouped && offsets[k] >= 0 && offsets[k] <= length - 4;

    std::int32_t t = 0;
    if (grouped)
        for (; t + 4 <= n; t += 4)
        {
            std::int32_t first = 0;
            for (std::int32_t j = 0; j < 4; ++j)
            {
                if (--index < 0)
                    index += length;
                buffer[index] = x[t + j];
                if (j == 0)
                    first = index;
            }
            // Lane i holds frame t + 3 - i, which reads q - 3 + i for q the
            // first frame's position.
            v4f sum = { 0.0f, 0.0f, 0.0f, 0.0f };
            for (std::int32_t k = 0; k < count; ++k)
            {
                std::int32_t q = first + offsets[k];
                if (q >= length)
                    q -= length;
                v4f v;
                if (q >= 3)
                    std::memcpy (&v, buffer + q - 3, sizeof v);
                else
                    for (int i = 0; i < 4; ++i)
                    {
                        const std::int32_t p = q - 3 + i;
                        v[i] = buffer[p < 0 ? p + length : p];
                    }
                const float g = gains[k];
                const v4f gv = { g, g, g, g };
                sum += gv * v;
            }
            out[t] = sum[3];
            out[t + 1] = sum[2];
            out[t + 2] = sum[1];
            out[t + 3] = sum[0];
        }
    line.index = index;
    for (; t < n; ++t)
    {
        line.process (x[t]);
        out[t] = tapsum (line, gains, offsets, count);
    }
}

} // namespace

// The tap sums of a block come first (four frames at a time, see tapstage());
// the rest of the model then goes frame by frame, its filters in locals, both
// sides in one loop so that their independent steps overlap.
void earlyref_f::process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    if (count <= 0)
        return;
    const float* gL = tapgainL.data();
    const float* gR = tapgainR.data();
    const std::int32_t* oL = tapoffsetL.data();
    const std::int32_t* oR = tapoffsetR.data();
    // Taps exist only on a sized line (the constructor sizes both).
    const std::int32_t nL = taplineL.length > 0 ? tapcountL : 0;
    const std::int32_t nR = taplineR.length > 0 ? tapcountR : 0;

    float* const xl = blockin[0];
    float* const xr = blockin[1];
    float* const tl = blocktaps[0];
    float* const tr = blocktaps[1];
    biquad_f cl = crossapL, cr = crossapR, dl = diffusionapL, dr = diffusionapR;
    iir_1st_f ll = outlpfL, lr = outlpfR, hl = outhpfL, hr = outhpfR;
    for (std::int32_t offset = 0; offset < count; offset += kBlockFrames)
    {
        const std::int32_t n = std::min (kBlockFrames, count - offset);
        // The inputs are read first, so the caller may process in place.
        for (std::int32_t t = 0; t < n; ++t)
        {
            xl[t] = inL[offset + t];
            xr[t] = inR[offset + t];
        }
        tapstage (taplineL, xl, gL, oL, nL, tl, n);
        tapstage (taplineR, xr, gR, oR, nR, tr, n);

        for (std::int32_t t = 0; t < n; ++t)
        {
            float yl = dry * drydelayL.process (xl[t]);
            float yr = dry * drydelayR.process (xr[t]);

            const float L = wetdelayL.process (tl[t]);
            const float R = wetdelayR.process (tr[t]);

            const float crossL = cl.process (crossdelayRL.process (R + xr[t]));
            float zL = dl.process (wet1 * L + wet2 * crossL);
            zL = ll.process (hl.process (zL));
            yl += zL;

            const float crossR = cr.process (crossdelayLR.process (L + xl[t]));
            float zR = dr.process (wet2 * crossR + wet1 * R);
            zR = lr.process (hr.process (zR));
            yr += zR;

            outL[offset + t] = yl;
            outR[offset + t] = yr;
        }
    }
    crossapL = cl;
    crossapR = cr;
    diffusionapL = dl;
    diffusionapR = dr;
    outlpfL = ll;
    outlpfR = lr;
    outhpfL = hl;
    outhpfR = hr;
}

//==============================================================================
void earlyref_f::loadReflection (const float* delayL, const float* gainL, const float* delayR, const float* gainR,
                                 std::int32_t countL, std::int32_t countR)
{
    freereflection();
    countL = (delayL != nullptr && gainL != nullptr) ? std::max (countL, 0) : 0;
    countR = (delayR != nullptr && gainR != nullptr) ? std::max (countR, 0) : 0;
    const float scaledrate = getscaledsamplerate();
    loadside (delayL, gainL, countL, scaledrate, tapgainL, tapdelayL, tapoffsetL);
    loadside (delayR, gainR, countR, scaledrate, tapgainR, tapdelayR, tapoffsetR);
    tapcountL = countL;
    tapcountR = countR;
    const float maxL = arraymax (tapdelayL.data(), countL);
    const float maxR = arraymax (tapdelayR.data(), countR);
    // A line that already has the length keeps its buffer: the mute below
    // clears it all the same, and no allocation is made.
    const std::int32_t reserved = reservedtaplength();
    const std::int32_t lengthL = std::max (static_cast<std::int32_t> (maxL + 10.0f), reserved);
    const std::int32_t lengthR = std::max (static_cast<std::int32_t> (maxR + 10.0f), reserved);
    if (taplineL.buffer == nullptr || taplineL.length != lengthL)
        taplineL.setsize (lengthL);
    if (taplineR.buffer == nullptr || taplineR.length != lengthR)
        taplineR.setsize (lengthR);
    // Truncate once here; every tap then lies inside its line.
    for (std::int32_t k = 0; k < countL; ++k)
        tapoffsetL[static_cast<std::size_t> (k)] = std::min (static_cast<std::int32_t> (tapdelayL[static_cast<std::size_t> (k)]), taplineL.length - 1);
    for (std::int32_t k = 0; k < countR; ++k)
        tapoffsetR[static_cast<std::size_t> (k)] = std::min (static_cast<std::int32_t> (tapdelayR[static_cast<std::size_t> (k)]), taplineR.length - 1);
    mute();
}

void earlyref_f::loadpresetreflection (std::int32_t preset)
{
    const earlyrefpattern& p = findearlyrefpattern (preset);
    presetnumber = p.number;
    loadReflection (p.delayL, p.gainL, p.delayR, p.gainR, p.countL, p.countR);
}

void earlyref_f::freereflection()
{
    tapgainL.clear();
    tapgainR.clear();
    tapdelayL.clear();
    tapdelayR.clear();
    tapoffsetL.clear();
    tapoffsetR.clear();
    tapcountL = tapcountR = 0;
}

//==============================================================================
void earlyref_f::setoutputlpf (float hz)
{
    outputlpffreq = std::clamp (hz > 0.0f ? hz : 0.0f, 0.0f, samplerate * 0.5f);
    outlpfL.setlowpass (outputlpffreq, samplerate);
    outlpfR.setlowpass (outputlpffreq, samplerate);
}

void earlyref_f::setoutputhpf (float hz)
{
    outputhpffreq = std::clamp (hz > 0.0f ? hz : 0.0f, 0.0f, samplerate * 0.5f);
    outhpfL.sethighpass (outputhpffreq, samplerate);
    outhpfR.sethighpass (outputhpffreq, samplerate);
}

void earlyref_f::setlrcrossap (float hz, float bwOctaves)
{
    lrcrossapfreq = hz;
    lrcrossapbw = bwOctaves;
    crossapL.setallpass (hz, bwOctaves, samplerate);
    crossapR.setallpass (hz, bwOctaves, samplerate);
}

void earlyref_f::setdiffusionap (float hz, float bwOctaves)
{
    diffusionapfreq = hz;
    diffusionapbw = bwOctaves;
    diffusionapL.setallpass (hz, bwOctaves, samplerate);
    diffusionapR.setallpass (hz, bwOctaves, samplerate);
}

void earlyref_f::setlrdelay (float ms)
{
    const float n = ms * samplerate / 1000.0f;
    lrdelaysamples = n >= 1.0f && n < 1073741824.0f ? static_cast<std::int32_t> (n) : 0;
    sizecrossdelays (lrdelaysamples);
}

void earlyref_f::sizecrossdelays (std::int32_t samples)
{
    // A cross delay of no whole sample is no delay: the line then passes its
    // input rather than keeping an outdated length.
    if (samples <= 0)
    {
        lrdelaysamples = 0;
        crossdelayLR.free();
        crossdelayRL.free();
        return;
    }
    // A size change keeps the cross delay's length: leave its buffer alone.
    if (crossdelayLR.buffer == nullptr || crossdelayLR.length != samples)
        crossdelayLR.setsize (samples);
    if (crossdelayRL.buffer == nullptr || crossdelayRL.length != samples)
        crossdelayRL.setsize (samples);
}

void earlyref_f::setmaxsizefactor (float factor)
{
    maxsizefactor = factor > 0.0f && std::isfinite (factor) ? factor : 0.0f;
}

std::int32_t earlyref_f::reservedtaplength()
{
    if (maxsizefactor <= 0.0f)
        return 0;
    static const float longest = longeststoreddelay();
    return static_cast<std::int32_t> (tapsamples (longest, maxsizefactor * samplerate) + 10.0f);
}

float earlyref_f::arraymax (const float* values, std::int32_t count)
{
    float m = 0.0f;
    for (std::int32_t k = 0; k < count; ++k)
        if (values[k] > m)
            m = values[k];
    return m;
}

} // namespace rvb
