/*
 * Implements the state every reverb model shares: sample rate and size factor, a signed initial
 * delay split between wet and dry delay lines, wet and dry gains kept as both ratio and dB, stereo
 * width, and the length-scaling helpers. Rate or size changes go through changerateorsize, which
 * validates the value and calls the virtual applyrateandsize, so a derived model re-derives its
 * lengths there. The base version only re-applies the stored milliseconds, so the delay in samples
 * follows the new rate. Wet gain and width feed updatewetgains, whose wet1 and wet2 the models use
 * to cross-mix their two wet outputs.
 */
#include "rvb/revbase.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace rvb
{

namespace
{

// A ratio of exactly 0 records 2.0 dB rather than minus infinity.
float ratiotorecordeddb (float r)
{
    return r == 0.0f ? 2.0f : ratiotodb (r);
}

} // namespace

// Calls are qualified with revbase_f::, so the base versions run explicitly; in a constructor a
// derived override could not be reached anyway.
revbase_f::revbase_f()
{
    revbase_f::setwet (1.0f);
    revbase_f::setdry (1.0f);
    width = 1.0f;
    // Recomputed once width is set. With wet 1 and width 1 this gives wet1 = 1 and wet2 = 0.
    revbase_f::updatewetgains();
    primemode = true;
    muteonchange = false;
    sizefactor = 1.0f;
    samplerate = 48000.0f;
    initialdelayms = 0.0f;
    // Runs after samplerate is set because it divides by it to derive initialdelayms. A zero delay
    // empties all four delay lines.
    revbase_f::setinitialdelay (0);
    reverbtype = 0;
}

revbase_f::~revbase_f() = default;

//==============================================================================
void revbase_f::changerateorsize (float& field, float value)
{
    // The negated comparison also rejects NaN, since NaN > 0 is false, and isfinite catches
    // infinity. setsamplerate(0) or setsamplerate(-44100) leave the rate unchanged and trigger no
    // re-derivation.
    if (! (value > 0.0f) || ! std::isfinite (value))
        return;
    field = value;
    // The field is written first because an override reads it back through getsamplerate or
    // getsizefactor while it re-sizes its lines.
    applyrateandsize();
    // Muting follows the re-sizing, so the state that gets cleared is the state of the new-size
    // lines.
    if (muteonchange)
        mute();
}

void revbase_f::setsamplerate (float fs) { changerateorsize (samplerate, fs); }

float revbase_f::getsamplerate() { return samplerate; }
// Returns the unscaled rate, so the size factor changes lengths but leaves cut-offs and LFO rates
// alone. A model may override it.
float revbase_f::getfiltersamplerate() { return getsamplerate(); }

void revbase_f::setsizefactor (float factor) { changerateorsize (sizefactor, factor); }

float revbase_f::getsizefactor() { return sizefactor; }
// For example, 48000 Hz at size 1.5 gives 72000.
float revbase_f::getscaledsamplerate() { return getsizefactor() * getsamplerate(); }

void revbase_f::applyrateandsize()
{
    // Re-derives the sample count from the stored milliseconds at the current plain rate. At 48
    // kHz, 10 ms is 480 samples; after setsamplerate(96000) it becomes 960.
    setinitialdelayms (getinitialdelayms());
}

void revbase_f::setreverbtype (std::int32_t code) { reverbtype = code; }
std::int32_t revbase_f::getreverbtype() { return reverbtype; }

//==============================================================================
void revbase_f::setinitialdelay (std::int32_t samples)
{
    if (samples == INT32_MIN) // its negation would not fit
        samples = -INT32_MAX;
    initialdelay = samples;
    // This overwrites the milliseconds, including when called from setinitialdelayms, so they
    // match the truncated count. At 48 kHz, 10.01 ms becomes 480 samples and reads back as 10 ms.
    initialdelayms = static_cast<float> (samples) * 1000.0f / samplerate;
    // The unused lines are emptied, not released: this runs on the processing
    // thread, and the next delay reuses their storage without an allocation.
    if (samples > 0)
    {
        // With a positive delay the wet signal lags the dry one by that many frames, so only the
        // wet lines hold data.
        wetdelayL.setsize (samples);
        wetdelayR.setsize (samples);
        drydelayL.empty();
        drydelayR.empty();
    }
    else if (samples < 0)
    {
        // With a negative delay the dry path is delayed by the magnitude instead. For example,
        // -240 gives 240-sample dry lines and empty wet lines.
        drydelayL.setsize (-samples);
        drydelayR.setsize (-samples);
        wetdelayL.empty();
        wetdelayR.empty();
    }
    else
    {
        wetdelayL.empty();
        wetdelayR.empty();
        drydelayL.empty();
        drydelayR.empty();
    }
}

std::int32_t revbase_f::getinitialdelay() { return initialdelay; }

void revbase_f::setinitialdelayms (float ms)
{
    initialdelayms = ms;
    const double samples = static_cast<double> (ms * samplerate) / 1000.0;
    // Truncation toward zero; a NaN or out-of-range delay counts as none.
    const bool inrange = samples > -2147483648.0 && samples < 2147483648.0;
    // At 44100 Hz, 5 ms is 220.5 samples and truncates to 220. Likewise -5 ms gives -220, which
    // delays the dry path.
    setinitialdelay (inrange ? static_cast<std::int32_t> (samples) : 0);
}

float revbase_f::getinitialdelayms() { return initialdelayms; }
std::int32_t revbase_f::getzero() { return 0; }

//==============================================================================
void revbase_f::mute()
{
    // Clears only the four initial-delay lines; strev_f::mute calls this before clearing its tank.
    muteall (drydelayL, drydelayR, wetdelayL, wetdelayR);
}

//==============================================================================
void revbase_f::setwetdb (float dB)
{
    wetdb = dB;
    // Uses 10^(dB/20) in double: -6 dB gives about 0.501 and 0 dB gives 1.
    wet = static_cast<float> (std::pow (10.0, static_cast<double> (dB) / 20.0));
    updatewetgains();
}

float revbase_f::getwetdb() { return wetdb; }

void revbase_f::setwet (float ratio)
{
    wet = ratio;
    wetdb = ratiotorecordeddb (ratio);
    updatewetgains();
}

float revbase_f::getwet() { return wet; }

void revbase_f::setdrydb (float dB)
{
    drydb = dB;
    // Unlike wet, there is no derived gain to refresh, because process multiplies by dry directly.
    dry = static_cast<float> (std::pow (10.0, static_cast<double> (dB) / 20.0));
}

float revbase_f::getdrydb() { return drydb; }

void revbase_f::setdry (float ratio)
{
    dry = ratio;
    drydb = ratiotorecordeddb (ratio);
}

float revbase_f::getdry() { return dry; }

void revbase_f::setwidth (float w)
{
    width = w;
    updatewetgains();
}

float revbase_f::getwidth() { return width; }
// Only affects scaledprimelength calls made later. Lengths already sized stay until the next
// applyrateandsize.
void revbase_f::setprimemode (bool mode) { primemode = mode; }
bool revbase_f::getprimemode() { return primemode; }
// Read only by changerateorsize, after a rate or size change.
void revbase_f::setmuteonchange (bool mode) { muteonchange = mode; }
bool revbase_f::getmuteonchange() { return muteonchange; }

void revbase_f::printconfig()
{
    std::fprintf (stderr, "*** revbase config ***\n");
    std::fprintf (stderr, "Fs = %f[Hz]\n", static_cast<double> (samplerate));
    std::fprintf (stderr, "Wet %f Dry %f Width %f\n", static_cast<double> (wet), static_cast<double> (dry),
                  static_cast<double> (width));
}

void revbase_f::updatewetgains()
{
    // Width 1 gives wet1 = wet and wet2 = 0, so there is no cross-feed. Width 0 gives both wet/2,
    // so the result is mono. Width 0.5 gives wet1 = 0.75 wet and wet2 = 0.25 wet.
    wet1 = (width * 0.5f + 0.5f) * wet;
    wet2 = (1.0f - width) * 0.5f * wet;
}

float revbase_f::clampfrequency (float hz)
{
    // At 48000 Hz the Nyquist is 24000, so 30000 returns 24000 and -5 returns 0.
    float f = hz > 0.0f ? hz : 0.0f; // NaN becomes 0 as well
    const float nyquist = getfiltersamplerate() * 0.5f;
    if (f > nyquist)
        f = nyquist;
    return f;
}

std::int32_t revbase_f::scaledlength (float length, float factor)
{
    const float product = length * factor;
    // Out-of-range products would make the conversion undefined; treat them as
    // the largest representable length (a NaN as the smallest).
    if (! (product < 2147483520.0f))
        return product != product ? 1 : 2147483520;
    const auto n = static_cast<std::int32_t> (product);
    // Length 1000 at factor 0.918 gives 918. A product of 0.4 truncates to 0 and is raised to 1,
    // so no line gets a zero length.
    return n <= 0 ? 1 : n;
}

std::int32_t revbase_f::scaledlength (std::int32_t length, float factor)
{
    return scaledlength (static_cast<float> (length), factor);
}

std::int32_t revbase_f::scaledprimelength (float length, float factor)
{
    const std::int32_t n = scaledlength (length, factor);
    // In prime mode 918 becomes 919; otherwise 918 is returned unchanged.
    return primemode ? nextprime (n) : n;
}

std::int32_t revbase_f::scaledprimelength (std::int32_t length, float factor)
{
    return scaledprimelength (static_cast<float> (length), factor);
}

} // namespace rvb
