#include "effects/MessReverb.h"

#include "rvb/util.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
//==============================================================================
// Lengths and taps in seconds: each becomes (int) (rate x seconds x s), worked
// in double, with s = size for the tank and 1 elsewhere.
constexpr double diffuserSeconds[4] = { 0.0048, 0.0036, 0.0127, 0.0093 };
constexpr float diffuserFeedback[4] = { 0.75f, 0.75f, 0.625f, 0.625f };

struct TankLine
{
    double length;
    double taps[3]; // taps 1, 2, 3
};

constexpr TankLine tankAllpassSeconds[4] = {
    { 0.02, { 0.0, 0.0, 0.0 } },
    { 0.06, { 0.006, 0.041, 0.0 } },
    { 0.03, { 0.0, 0.0, 0.0 } },
    { 0.089, { 0.031, 0.011, 0.0 } },
};

constexpr TankLine tankDelaySeconds[4] = {
    { 0.15, { 0.067, 0.011, 0.121 } },
    { 0.12, { 0.036, 0.089, 0.0 } },
    { 0.14, { 0.0089, 0.099, 0.0 } },
    { 0.11, { 0.067, 0.0041, 0.0 } },
};

struct EarlyLine
{
    double length;
    double taps[6]; // taps 1 .. 6; tap 7 stays 0
};

constexpr EarlyLine earlySeconds[2] = {
    { 0.089, { 0.0199, 0.0219, 0.0354, 0.0389, 0.0414, 0.0692 } },
    { 0.069, { 0.0099, 0.011, 0.0182, 0.0189, 0.0213, 0.0431 } },
};

constexpr double pi = 3.14159265358979323846;
constexpr float rampStep = 1.0f / 1024.0f; // 2^-10: a ramp reaches its target at the block's last frame

//==============================================================================
// (int) (rate x seconds x s), limited to [1, capacity] before the conversion so
// that no rate or size can index past the buffer (or overflow the int).
std::int32_t lineLength (float rate, double seconds, double s, std::int32_t capacity)
{
    const double v = (double) rate * seconds * s;
    if (! (v >= 1.0))
        return 1;
    return v >= (double) capacity ? capacity : (std::int32_t) v;
}

// A tap lies inside its line: [0, length - 1].
std::int32_t tapPosition (float rate, double seconds, double s, std::int32_t length)
{
    const double v = (double) rate * seconds * s;
    if (! (v >= 0.0))
        return 0;
    return v >= (double) (length - 1) ? length - 1 : (std::int32_t) v;
}

void clearTank (mess_state& st)
{
    const double s = (double) st.size;

    for (int i = 0; i < 4; ++i)
    {
        auto& ap = st.tankAllpasses[i];
        std::memset (ap.buffer, 0, sizeof ap.buffer);
        ap.length = lineLength (st.sampleRate, tankAllpassSeconds[i].length, s, messTappedAllpassCapacity);
        ap.taps[0] = 0;
        for (int k = 0; k < 3; ++k)
            ap.taps[k + 1] = tapPosition (st.sampleRate, tankAllpassSeconds[i].taps[k], s, ap.length);

        auto& d = st.tankDelays[i];
        std::memset (d.buffer, 0, sizeof d.buffer);
        d.length = lineLength (st.sampleRate, tankDelaySeconds[i].length, s, messTappedDelayCapacity);
        d.taps[0] = 0;
        for (int k = 0; k < 3; ++k)
            d.taps[k + 1] = tapPosition (st.sampleRate, tankDelaySeconds[i].taps[k], s, d.length);
    }
}

//==============================================================================
// Hazard: the four-pass Chamberlin low-pass with inverseQ = 2 is stable only
// while its coefficient F = 2 sin (pi f / (4 fs)) keeps F^2 + 4F < 4, i.e.
// F < 0.828, f < 0.544 fs. The parameters ask for up to 18500 Hz, which lies
// past that below about 34 kHz (32000, 22050, 16000 and 8000 Hz files), and
// the filter then grows without bound. 0.45 fs keeps F under 0.70.
constexpr float svfMaxFractionOfRate = 0.45f;

void setFrequency (mess_svf& f, float hz)
{
    const float limit = mess_svf_frequency_limit (f.rate * 0.25f);
    if (! (hz > 0.0f)) // also catches NaN
        hz = 0.0f;
    if (hz > limit)
        hz = limit;

    f.frequency = hz;
    f.coefficient = f.rate > 0.0f ? 2.0f * (float) std::sin (pi * (double) hz / (double) f.rate) : 0.0f;
}

inline float lowpass (mess_svf& f, float x)
{
    float low = f.low, band = f.band;
    for (int pass = 0; pass < 4; ++pass)
    {
        low = (float) ((double) low + (double) (f.coefficient * band) + 1e-25);
        const float high = x - low - f.inverseQ * band;
        band = band + f.coefficient * high;
    }
    // A non-finite input must not stay in the state.
    f.low = rvb::flush (low);
    f.band = rvb::flush (band);
    return f.low;
}

inline void advance (std::int32_t& p, std::int32_t length)
{
    if (++p >= length)
        p = 0;
}

inline float allpass (mess_allpass& a, float x)
{
    const float b = a.buffer[a.position];
    const float y = b - a.feedback * x;
    a.buffer[a.position] = rvb::flush (x + a.feedback * y);
    advance (a.position, a.length);
    return y;
}

inline float allpass (mess_tapped_allpass& a, float x)
{
    const float b = a.buffer[a.taps[0]];
    const float y = b - a.feedback * x;
    a.buffer[a.taps[0]] = rvb::flush (x + a.feedback * y);
    for (auto& t : a.taps)
        advance (t, a.length);
    return y;
}

inline float delay (mess_tapped_delay& d, float x)
{
    const float y = d.buffer[d.taps[0]];
    d.buffer[d.taps[0]] = rvb::flush (x);
    for (auto& t : d.taps)
        advance (t, d.length);
    return y;
}

inline float delay (mess_multitap_delay& d, float x)
{
    const float y = d.buffer[d.taps[0]];
    d.buffer[d.taps[0]] = rvb::flush (x);
    for (auto& t : d.taps)
        advance (t, d.length);
    return y;
}

// A position past the length bypasses the line and freezes there until the
// length reaches it again. A position equal to the length still runs the line
// and wraps to 0, so a length of 0 or 1 delays by one sample.
//
// Hazard: a position at the capacity would write one past the buffer. The
// position never gets there (it wraps below a length of at most the capacity),
// but a record set up by hand could hold one, and is bypassed instead.
inline float predelay (mess_delay& d, float x)
{
    if (d.position < 0 || d.position > d.length || d.position >= messDelayCapacity)
        return x;
    const float y = d.buffer[d.position];
    d.buffer[d.position] = rvb::flush (x);
    advance (d.position, d.length);
    return y;
}

// The ramped pre-delay in samples as a length inside the buffer.
inline std::int32_t predelayLength (float ramp)
{
    if (! (ramp > 0.0f))
        return 0;
    return ramp >= (float) messDelayCapacity ? messDelayCapacity : (std::int32_t) ramp;
}
} // namespace

//==============================================================================
float mess_svf_frequency_limit (float processingRate)
{
    return processingRate > 0.0f ? processingRate * svfMaxFractionOfRate : 0.0f;
}

void mess_init (mess_state* state)
{
    if (state == nullptr)
        return;

    auto& st = *state;
    std::memset (&st, 0, sizeof st);

    st.sampleRate = 44100.0f;
    st.controlPeriod = 44;
    st.controlCounter = 0;
    st.brightness = 0.9f;
    st.bandwidth = 0.9f;
    st.density = 0.5f;
    st.decayDiffusion = 0.0f;
    st.decay = 0.5f;
    st.predelay = 4410.0f;
    st.gain = 1.0f;
    st.mix = 1.0f;
    st.elMx = 1.0f;
    st.size = 1.0f;

    for (auto* f : { &st.inputLowpass[0], &st.inputLowpass[1], &st.tankLowpass[0], &st.tankLowpass[1] })
    {
        f->rate = 4.0f * st.sampleRate;
        f->inverseQ = 2.0f;
        setFrequency (*f, 1000.0f);
    }

    mess_reset (state);
}

void mess_reset (mess_state* state)
{
    if (state == nullptr)
        return;

    auto& st = *state;
    st.controlCounter = 0;

    for (auto* f : { &st.inputLowpass[0], &st.inputLowpass[1], &st.tankLowpass[0], &st.tankLowpass[1] })
    {
        f->rate = 4.0f * st.sampleRate;
        setFrequency (*f, f->frequency);
        f->low = f->band = 0.0f;
    }

    std::memset (st.predelayLine.buffer, 0, sizeof st.predelayLine.buffer);
    st.predelayLine.position = 0;

    for (int i = 0; i < 4; ++i)
    {
        auto& d = st.diffusers[i];
        std::memset (d.buffer, 0, sizeof d.buffer);
        d.position = 0;
        d.length = lineLength (st.sampleRate, diffuserSeconds[i], 1.0, messAllpassCapacity);
        d.feedback = diffuserFeedback[i];
    }

    clearTank (st);

    for (int i = 0; i < 2; ++i)
    {
        auto& e = st.earlyLines[i];
        std::memset (e.buffer, 0, sizeof e.buffer);
        e.length = lineLength (st.sampleRate, earlySeconds[i].length, 1.0, messMultitapCapacity);
        e.taps[0] = 0;
        for (int k = 0; k < 6; ++k)
            e.taps[k + 1] = tapPosition (st.sampleRate, earlySeconds[i].taps[k], 1.0, e.length);
        e.taps[7] = 0;
    }
}

void mess_set_sample_rate (mess_state* state, float rate)
{
    // A rate that is not a positive finite number would leave the control
    // period undefined; it is ignored.
    if (state == nullptr || ! (rate > 0.0f && rate < 1.0e9f))
        return;

    state->sampleRate = rate;
    state->controlPeriod = (std::int32_t) (rate / 1000.0f);
    mess_reset (state);
}

void mess_set_parameter (mess_state* state, std::uint32_t index, float value)
{
    if (state == nullptr)
        return;

    auto& st = *state;
    switch (index)
    {
        case messDamp:
            st.brightness = 1.0f - value;
            break;
        case messDensity:
            st.density = value;
            break;
        case messBand:
            st.bandwidth = value;
            break;
        case messDecay:
            st.decay = value;
            break;
        case messPre:
            st.predelay = value;
            break;
        case messSize:
            st.size = (float) ((double) value * 0.95 + 0.05);
            clearTank (st);
            break;
        case messGain:
            st.gain = value;
            break;
        case messMix:
            st.mix = value;
            break;
        case messElMx:
            st.elMx = value;
            break;
        default:
            break;
    }
}

void mess_process (mess_state* state, const float* const* inputs, float* const* outputs, std::int32_t numFrames)
{
    if (state == nullptr)
        return;

    auto& st = *state;

    const float dMix = (st.mix - st.mixRamp) * rampStep;
    const float dBandwidth = (float) (((double) st.bandwidth * 18400.0 + 100.0 - (double) st.bandwidthRamp) * (double) rampStep);
    const float dDamping = (float) (((double) st.brightness * 18400.0 + 100.0 - (double) st.dampingRamp) * (double) rampStep);
    const float dPredelay = (st.sampleRate / 1000.0f * (st.predelay * 200.0f) - st.predelayRamp) * rampStep;
    const float dDecay = (float) (((double) st.decay * 0.7995 + 0.005 - (double) st.decayRamp) * (double) rampStep);

    const float* inLeft = inputs[0];
    const float* inRight = inputs[1];
    float* outLeft = outputs[0];
    float* outRight = outputs[1];

    auto& ap = st.tankAllpasses;
    auto& td = st.tankDelays;

    for (std::int32_t n = 0; n < numFrames; ++n)
    {
        const float inL = inLeft[n];
        const float inR = inRight[n];

        st.mixRamp += dMix;
        st.bandwidthRamp += dBandwidth;
        st.dampingRamp += dDamping;
        st.predelayRamp += dPredelay;
        st.decayRamp += dDecay;

        if (st.controlCounter >= st.controlPeriod)
        {
            st.controlCounter = 0;
            setFrequency (st.inputLowpass[0], st.bandwidthRamp);
            setFrequency (st.inputLowpass[1], st.bandwidthRamp);
            setFrequency (st.tankLowpass[0], st.dampingRamp);
            setFrequency (st.tankLowpass[1], st.dampingRamp);
        }
        ++st.controlCounter;

        st.predelayLine.length = predelayLength (st.predelayRamp);

        st.decayDiffusion = std::min (0.5f, std::max (0.25f, st.decayRamp + 0.15f));
        ap[1].feedback = ap[3].feedback = st.decayDiffusion;
        ap[0].feedback = ap[2].feedback = st.density;

        const float l = lowpass (st.inputLowpass[0], inL);
        const float r = lowpass (st.inputLowpass[1], inR);

        // Early reflections: the taps are read before the line advances.
        float eL, eR;
        {
            auto& e = st.earlyLines[0];
            const double t1 = e.buffer[e.taps[1]], t2 = e.buffer[e.taps[2]], t3 = e.buffer[e.taps[3]];
            const double t4 = e.buffer[e.taps[4]], t5 = e.buffer[e.taps[5]], t6 = e.buffer[e.taps[6]];
            const double head = delay (e, 0.5f * l + 0.3f * r);
            eL = (float) (head + 0.6 * t1 + 0.4 * t2 + 0.3 * t3 + 0.3 * t4 + 0.1 * t5 + 0.1 * t6
                          + 0.5 * (0.4 * (double) l + 0.2 * (double) r));
        }
        {
            auto& e = st.earlyLines[1];
            const double t1 = e.buffer[e.taps[1]], t2 = e.buffer[e.taps[2]], t3 = e.buffer[e.taps[3]];
            const double t4 = e.buffer[e.taps[4]], t5 = e.buffer[e.taps[5]], t6 = e.buffer[e.taps[6]];
            const double head = delay (e, 0.3f * l + 0.5f * r);
            eR = (float) (head + 0.6 * t1 + 0.4 * t2 + 0.3 * t3 + 0.3 * t4 + 0.1 * t5 + 0.1 * t6
                          + 0.5 * (0.2 * (double) l + 0.4 * (double) r));
        }

        float d = predelay (st.predelayLine, (l + r) * 0.5f);
        for (auto& diffuser : st.diffusers)
            d = allpass (diffuser, d);

        float tailL = allpass (ap[0], d + st.crossFeedRight);
        tailL = delay (td[0], tailL);
        tailL = lowpass (st.tankLowpass[0], tailL);
        tailL = allpass (ap[1], tailL);
        tailL = delay (td[1], tailL);

        float tailR = allpass (ap[2], d + st.crossFeedLeft);
        tailR = delay (td[2], tailR);
        tailR = lowpass (st.tankLowpass[1], tailR);
        tailR = allpass (ap[3], tailR);
        tailR = delay (td[3], tailR);

        st.crossFeedRight = rvb::flush (tailR * st.decayRamp);
        st.crossFeedLeft = rvb::flush (tailL * st.decayRamp);

        const auto tap = [] (const auto& line, int k)
        { return (double) line.buffer[line.taps[k]]; };
        const float accL = (float) (0.6 * tap (td[2], 2) + 0.6 * tap (td[2], 1) - 0.6 * tap (ap[3], 1) + 0.6 * tap (td[3], 1)
                                    - 0.6 * tap (td[0], 1) - 0.6 * tap (ap[1], 1) - 0.6 * tap (td[1], 1));
        const float accR = (float) (0.6 * tap (td[0], 3) + 0.6 * tap (td[0], 2) - 0.6 * tap (ap[1], 2) + 0.6 * tap (td[1], 2)
                                    - 0.6 * tap (td[2], 3) - 0.6 * tap (ap[3], 2) - 0.6 * tap (td[3], 2));

        const float wetL = accL * st.elMx + (1.0f - st.elMx) * eL;
        const float wetR = accR * st.elMx + (1.0f - st.elMx) * eR;

        outLeft[n] = ((wetL - inL) * st.mixRamp + inL) * st.gain;
        outRight[n] = ((wetR - inR) * st.mixRamp + inR) * st.gain;
    }
}
