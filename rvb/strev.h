// Plate tank model (figure-eight tank). The mono sum of the inputs is
// DC-blocked, low-passed and diffused by four all-passes, then feeds a tank of
// two cross-coupled halves - each a modulated all-pass, a delay, a damping
// low-pass, the decay gain, a plain all-pass and a second delay - where the end of
// each half feeds the start of the other. Each output is a signed sum of seven
// taps inside the tank, low-passed and mixed with the dry input. Two slow sine
// LFOs, perturbed by fractal noise, modulate the two tank all-passes.
//
// Lengths come from rvb/lengthtables.h (samples at strevreferencerate).
#pragma once

#include "rvb/delay.h"
#include "rvb/filter.h"
#include "rvb/revbase.h"

#include <cstdint>

namespace rvb
{

//==============================================================================
// Usage (one thread at a time; set-up calls may allocate, process never does):
//   rvb::strev_f m;              // no line is sized until the first setsamplerate
//   m.setsamplerate(fs);
//   m.setrt60(seconds); m.setdamp(hz); m.setoutputlpf(hz); ...
//   m.process(inL, inR, outL, outR, frames);   // in place allowed
// Before the first setsamplerate / setsizefactor, process() passes only the dry
// path.
class strev_f : public revbase_f
{
public:
    strev_f();
    ~strev_f() override;

    //==========================================================================
    // Re-sizes every line (content kept by the primitives' rules; the modulated
    // all-passes start empty) and re-derives every coefficient.
    void applyrateandsize() override;
    // Clears every line, filter state, both LFO phasors and the noise table.
    // Parameters, gains and lengths stay.
    void mute() override;
    void process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) override;

    //==========================================================================
    // Decay time: 60 dB over rt60 seconds at one average tank delay per pass.
    // With autodiffusion it also sets decaydiffusion2 = decay + 0.15 in [0.25, 0.5].
    void setrt60 (float seconds);
    void setdccutfreq (float hz);
    void setinputlpf (float hz);
    // Cut-off of the two damping low-passes in the tank.
    void setdamp (float hz);
    void setoutputlpf (float hz);
    void setinputdiffusion1 (float x);
    void setinputdiffusion2 (float x);
    void setdecaydiffusion1 (float x);
    void setdecaydiffusion2 (float x);
    // LFO 1 at spin Hz, LFO 2 at spin + spindiff; a non-positive spin stops both
    // (their phasors keep their position).
    void setspin (float hz);
    void setspindiff (float hz);
    // Cut-off of the two LFO smoothing low-passes.
    void setspinlimit (float hz);
    // LFO depth, limited to [0, 1].
    void setwander (float x);
    void setlfonoise (float x) { lfonoise = x; }
    void setapnoise (float x) { apnoise = x; }
    void setautodiffusion() { autodiffusion = true; }

    float getrt60() const { return rt60; }
    float getdccutfreq() const { return dccutfreq; }
    float getinputlpf() const { return inputlpf; }
    float getdamp() const { return damp; }
    float getoutputlpf() const { return outputlpf; }
    float getinputdiffusion1() const { return inputdiffusion1; }
    float getinputdiffusion2() const { return inputdiffusion2; }
    float getdecaydiffusion1() const { return decaydiffusion1; }
    float getdecaydiffusion2() const { return decaydiffusion2; }
    float getspin() const { return spin; }
    float getspindiff() const { return spindiff; }
    float getspinlimit() const { return spinlimit; }
    float getwander() const { return wander; }

    //==========================================================================
    float rt60 = 1.0f;
    float decay = 1.0f; // tank gain per pass, from setrt60
    float dccutfreq = 10.0f;
    float inputlpf = 10000.0f;
    float damp = 4000.0f;
    float outputlpf = 10000.0f;
    float decaydiffusion1 = 0.7f;
    float decaydiffusion2 = 0.5f;
    float inputdiffusion1 = 0.75f;
    float inputdiffusion2 = 0.625f;
    float spin = 1.0f;
    float spindiff = 0.1f;
    float spinlimit = 10.0f;
    float wander = 0.1f;
    float lfonoise = 0.05f;
    float apnoise = 0.03f;
    bool autodiffusion = true;

    allpass_f inputap[4];
    allpass_f tankap1, tankap2; // plain tank all-passes, left and right half
    allpassm_f tankmodap1, tankmodap2; // modulated tank all-passes
    delay_f tankdelay1, tankdelay2; // left half
    delay_f tankdelay3, tankdelay4; // right half
    dccut_f dccut;
    iir_1st_f inputfilter;
    iir_1st_f dampL, dampR;
    iir_1st_f lfo1lpf, lfo2lpf;
    iir_1st_f outlpfL, outlpfR;
    lfophasor_f lfo1, lfo2;
    fractalnoise_f noise;
    std::int32_t tapL[7] = {};
    std::int32_t tapR[7] = {};
    std::int32_t averagedelay = 0;
};

} // namespace rvb
