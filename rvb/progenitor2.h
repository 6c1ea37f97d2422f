// Second modulated all-pass model: the tank of progenitor_f behind an input
// diffusion stage per side (ten modulated all-passes, then four plain
// all-passes whose output is cross-fed into the other side), with a noise
// source roughening LFO 1 and the modulated all-pass gains, an all-pass in
// the bass-boost path of each feedback and a denser output tap set.
#pragma once

#include "rvb/progenitor.h"

#include <cstdint>

namespace rvb
{

//==============================================================================
// Usage as progenitor_f. Reverb-type code 30 runs the plain progenitor_f tank
// instead (the input stage, noise and added taps are then skipped).
class progenitor2_f : public progenitor_f
{
public:
    static constexpr std::int32_t basetankreverbtype = 30;

    progenitor2_f();
    ~progenitor2_f() override;

    //==========================================================================
    void applyrateandsize() override;
    void mute() override;
    // Input and output arrays must not overlap.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) override;

    //==========================================================================
    // Gain of the 20 input all-passes is -x.
    void setinputdiffusion (float x);
    // Gain of the 8 diffusers.
    void setinputdiffusion2 (float x);
    void setlfonoise (float w) { lfonoise = w; }
    void setapnoise (float w) { apnoise = w; }
    void setcrossfeed (float g) { crossfeed = g; }
    void setfeedbackallpass (float hz, float octaves);

    //==========================================================================
    float inputdiffusion = 0.78f;
    float lfonoise = 0.09f;
    float apnoise = 0.06f;
    float inputdiffusion2 = 0.78f;
    float crossfeed = 0.4f;
    float feedbackapfreq = 150.0f;
    float feedbackapbw = 4.0f;
    biquad_f feedbackapL, feedbackapR;
    fractalnoise_f noise;
    allpassm_f inputapL[10], inputapR[10];
    allpass_f diffuserL[4], diffuserR[4];
    std::int32_t taps2[16] = {};

protected:
    // The model frame by frame; process() runs it where the input all-passes
    // do not share one modulation room (only at the lowest rates).
    void processframes (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count);

private:
    static constexpr std::int32_t blockframes = 256;

    bool uniforminputstage() const;
    void processblock (const float* inL, const float* inR, float* outL, float* outR, std::int32_t n);
    // Everything from the input low-passes to the output of one frame.
    void tankframe (float crossedL, float crossedR, float m1, float nd, float inl, float inr, float& outL,
                    float& outR);

    // Per-frame values of one block of processblock().
    float blockx[2][blockframes] = {}; // input stage, left and right
    float blockd[2][blockframes] = {}; // diffusers
    float blockm1[blockframes] = {};
    float blocknd[blockframes] = {};
    modoffset blockplus[blockframes] = {};
    modoffset blockminus[blockframes] = {};

    static float inner (const allpass2_f& a, std::int32_t t) { return wrapread (a.buffer1, a.index1, a.length1, t); }
    static float outer (const allpass2_f& a, std::int32_t t) { return wrapread (a.buffer2, a.index2, a.length2, t); }
    static float stage1 (const allpass3_f& a, std::int32_t t) { return wrapread (a.buffer1, a.readindex1, a.length1, t); }
    static float stage2 (const allpass3_f& a, std::int32_t t) { return wrapread (a.buffer2, a.index2, a.length2, t); }
    static float stage3 (const allpass3_f& a, std::int32_t t) { return wrapread (a.buffer3, a.index3, a.length3, t); }
    static float wrapread (const float* buffer, std::int32_t index, std::int32_t length, std::int32_t t)
    {
        std::int32_t p = index - t;
        if (p < 0)
            p += length;
        return buffer[p];
    }
};

} // namespace rvb
