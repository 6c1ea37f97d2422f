// Eight-line feedback-delay-network reverb. Each line is a modulated all-pass,
// then (after an 8 x 8 Hadamard mix of all lines) a damping low-pass and a
// modulated delay whose gain sets the decay time. Two slow sine LFOs move the
// all-passes and delays; the inputs pass DC blockers; the outputs are two mixes
// of the matrix rows through a high-pass and a low-pass.
#pragma once

#include "rvb/delay.h"
#include "rvb/filter.h"
#include "rvb/revbase.h"

#include <cstdint>

namespace rvb
{

// Usage (one thread at a time; set-up calls may allocate, process never does):
//   rvb::fdnrev_f r;              // 48000 Hz, size factor 1, rt60 2 s
//   r.setsamplerate(fs);          // re-sizes and empties the network
//   r.setrt60(s); r.setloopdamp(hz); r.setloopdiffusion(x); ...
//   r.process(inL, inR, outL, outR, frames);
class fdnrev_f : public revbase_f
{
public:
    static constexpr int kLines = 8;

    fdnrev_f();
    ~fdnrev_f() override;

    //==========================================================================
    // Re-sizes every line part (which empties it) for the current rate and
    // size, then recomputes decay gains, diffusion, filters and LFO steps.
    void applyrateandsize() override;
    // Clears all signal state; gains, lengths and parameters stay.
    void mute() override;
    // Renders count frames (count <= 0 writes nothing).
    void process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) override;

    //==========================================================================
    // Decay time in seconds; sets every line's gain so that a full trip round
    // the line loses 60 dB in that time. x <= 0 silences the feedback.
    virtual void setrt60 (float x);
    // Cut-off of the line damping low-passes.
    virtual void setloopdamp (float hz);

    // Line all-pass gains: +x on even lines, -x on odd ones.
    void setloopdiffusion (float x);
    void setoutputlpf (float hz);
    void setoutputhpf (float hz);
    // Depth of both line LFOs, 0..1 of the modulation room.
    void setlfodepth (float x) { lfodepth = x; }

    // Keeps every line part, and the wet initial-delay lines, large enough for
    // size factors up to `factor` and initial delays up to `ms`, so that a size
    // or initial-delay change within those bounds allocates nothing. Takes
    // effect at the next rate or size change. 0 (the default) reserves nothing.
    void setmaxsizefactor (float factor) { maxsizefactor = factor > 0.0f ? factor : 0.0f; }
    void setmaxinitialdelayms (float ms) { maxinitialdelayms = ms > 0.0f ? ms : 0.0f; }

    float getrt60() const { return rt60; }
    float getloopdiffusion() const { return loopdiffusion; }
    float getloopdamp() const { return loopdamp; }
    float getlfodepth() const { return lfodepth; }

    //==========================================================================
    float rt60 = 2.0f;
    float loopdiffusion = 0.6f;
    float loopdamp = 3600.0f;
    float outputlpf = 10000.0f;
    float outputhpf = 4.0f;
    float dccutfreq = 2.5f;
    allpassm_f lineallpass[kLines];
    delaym_f linedelay[kLines]; // the gain field carries the line's decay gain
    dccut_f dccutL, dccutR;
    iir_1st_f linedamp[kLines];
    iir_1st_f outlpfL, outlpfR;
    iir_1st_f outhpfL, outhpfR;
    float lfo1freq = 0.9f;
    float lfo2freq = 1.3f;
    float lfodepth = 0.31f;
    lfophasor_f lfo1, lfo2;
    iir_1st_f lfo1lpf, lfo2lpf;

protected:
    // The size factor that lengths are reserved for: the larger of the current
    // one and the one given to setmaxsizefactor.
    float reservedsizefactor() { return maxsizefactor > getsizefactor() ? maxsizefactor : getsizefactor(); }

    float maxsizefactor = 0.0f;
    float maxinitialdelayms = 0.0f;

    // One smoothed LFO value: the low-pass of clamp(phasor, -1, 1) * depth.
    static float lfostep (lfophasor_f& phasor, iir_1st_f& smoothing, float depth)
    {
        float v = phasor.process();
        v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
        return smoothing.process (v * depth);
    }

    // The final mix shared by the late models, one frame; outputs flushed.
    void mixframe (float wetL, float wetR, float inL, float inR, float& outL, float& outR)
    {
        wetL = wetdelayL.process (wetL);
        wetR = wetdelayR.process (wetR);
        inL = drydelayL.process (inL);
        inR = drydelayR.process (inR);
        outL = flush (wet1 * wetL + wet2 * wetR + dry * inL);
        outR = flush (wet1 * wetR + wet2 * wetL + dry * inR);
    }

    // r = H a for the 8 x 8 Sylvester Hadamard matrix (H[k][j] = +1 when k AND j
    // has an even number of set bits): three butterfly passes instead of 64 terms.
    static void hadamard8 (const float* a, float* r)
    {
        float t[kLines];
        for (int k = 0; k < kLines; k += 2)
        {
            t[k] = a[k] + a[k + 1];
            t[k + 1] = a[k] - a[k + 1];
        }
        for (int k = 0; k < kLines; k += 4)
        {
            r[k] = t[k] + t[k + 2];
            r[k + 1] = t[k + 1] + t[k + 3];
            r[k + 2] = t[k] - t[k + 2];
            r[k + 3] = t[k + 1] - t[k + 3];
        }
        for (int k = 0; k < kLines / 2; ++k)
        {
            const float x = r[k];
            const float y = r[k + kLines / 2];
            r[k] = x + y;
            r[k + kLines / 2] = x - y;
        }
    }

    // The line LFO coefficients and smoothing filters for the current rate.
    void setlfos();
};

} // namespace rvb
