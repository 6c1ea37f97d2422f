// Second feedback-delay-network reverb: the eight-line network of fdnrev_f with
// a ten-stage modulated all-pass diffuser on each input, a low and a high shelf
// in every line that give the bands below and above the crossovers their own
// decay times (rt60 x lowmult, rt60 x highmult), and a feed-forward "spin" comb
// on each output whose gain follows a third, slow LFO.
#pragma once

#include "rvb/fdnrev.h"

#include <cstdint>

namespace rvb
{

// Usage as fdnrev_f; set-up calls may allocate (setsamplerate, setsizefactor,
// setwander), the others only recompute coefficients. process() never allocates.
class fdnrev2_f : public fdnrev_f
{
public:
    static constexpr int kInputStages = 10;
    // The reverb-type code that runs the plain fdnrev_f loop instead.
    static constexpr std::int32_t kPlainLoopType = 40;

    fdnrev2_f();
    ~fdnrev2_f() override;

    //==========================================================================
    void applyrateandsize() override;
    void mute() override;
    void process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) override;

    //==========================================================================
    // Line gains as fdnrev_f, plus both shelves of every line.
    void setrt60 (float x) override;
    // Line low-passes, then the high crossover, then the decay design.
    void setloopdamp (float hz) override;

    void setlowxover (float hz);
    void setlowmult (float x);
    void sethighmult (float x);
    // Input all-pass gains: -x on all twenty stages.
    void setinputdiffusion (float x);
    // Length of the spin combs in ms (negative counts as 0); re-sizes them.
    void setwander (float ms);
    void setspin (float hz);
    void setspindepth (float x) { spindepth = x; }
    // Keeps the spin combs large enough for wander times up to `ms`, so that a
    // wander change within it allocates nothing. Takes effect at the next rate
    // or size change (and setwander).
    void setmaxwander (float ms) { maxwander = ms > 0.0f ? ms : 0.0f; }

    float getlowxover() const { return lowxover; }
    float gethighxover() const { return highxover; }
    float getlowmult() const { return lowmult; }
    float gethighmult() const { return highmult; }
    float getinputdiffusion() const { return inputdiffusion; }
    float getwander() const { return wander; }
    float getspin() const { return spin; }
    float getspindepth() const { return spindepth; }

    //==========================================================================
    float lowmult = 1.3f;
    float highmult = 0.3f;
    float lowxover = 500.0f;
    float highxover = 3600.0f;
    float inputdiffusion = 0.78f;
    float wander = 22.0f; // ms
    float spin = 2.4f; // Hz
    float spindepth = 0.3f;
    biquad_f lowshelf[kLines];
    biquad_f highshelf[kLines];
    allpassm_f inputapL[kInputStages];
    allpassm_f inputapR[kInputStages];
    lfophasor_f spinlfo;
    iir_1st_f spinlpf;
    comb_f spincombL, spincombR;

protected:
    float maxwander = 0.0f;

private:
    bool sharedoffsets() const;
    template <bool Shared>
    void processloop (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count);

    // Shelf gain in dB that turns the line's decay for rt60 into that for
    // rt60 * mult.
    static float shelfgaindb (float L, float T, float mult);
};

} // namespace rvb
