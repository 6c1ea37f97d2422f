// Nested comb and all-pass models. Both reverberate the mono sum of their
// inputs: nrev_f through six damped feedback combs per side and a chain of
// all-passes with a one-pole low-pass in the middle; nrevb_f adds twelve combs and
// three all-passes per side and wraps each side's network in an outer all-pass
// fed with the network's output of the previous frame.
//
// Delay lengths come from the tables in rvb/lengthtables.h (samples at
// nrevreferencerate), scaled to getscaledsamplerate(); the right side adds a
// stereo spread of nrevstereospread reference samples.
#pragma once

#include "rvb/delay.h"
#include "rvb/filter.h"
#include "rvb/revbase.h"

#include <cstddef>
#include <cstdint>

namespace rvb
{

//==============================================================================
// Usage (one thread at a time; set-up calls may allocate, process never does):
//   rvb::nrev_f m;                // lines are sized by the first setsamplerate
//   m.setsamplerate(fs);
//   m.setroomsize(seconds); m.setdamp(d); m.setwidth(w); ...
//   m.process(inL, inR, outL, outR, frames);   // in place allowed
//
// Subclasses that need to change the loop (an extra filter inside the loop's
// low-pass, a different last all-pass on the right) replace processloop() and
// call nrevloop() with their own pieces, so the loop itself exists once.
class nrev_f : public revbase_f
{
public:
    nrev_f();
    ~nrev_f() override;

    //==========================================================================
    // Re-sizes every comb and all-pass (recent content kept), re-derives the
    // comb decay and the DC blockers for the new rate.
    void applyrateandsize() override;
    // Clears every line, the DC blockers and the three filter states.
    void mute() override;
    // Runs processloop(): one virtual call per block selects the loop.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) override;
    void printconfig() override;

    //==========================================================================
    // Gain of every all-pass.
    virtual void setfeedback (float g);
    // Damping (0..1) of every comb.
    virtual void setdamp (float d);
    // Every comb's feedback = 10^(-3 length / decaySamples) x enable.
    virtual void setcombdecay (float decaySamples, int enable);
    // Renders count frames (none for count <= 0).
    virtual void processloop (std::int32_t count, const float* inL, const float* inR, float* outL, float* outR);

    // Decay time in seconds: every comb falls by 60 dB in this time. A
    // non-positive or non-finite time sets every comb feedback to 0.
    void setroomsize (float seconds);
    float getroomsize() const { return roomsize; }
    float getfeedback() const { return feedback; }
    float getdamp() const { return damp; }
    // Coefficient of the low-pass between the all-passes.
    void setdamp2 (float v);
    float getdamp2() const { return damp2; }
    // Coefficient of the input filter.
    void setdamp3 (float v);
    float getdamp3() const { return damp3; }
    // Cut-off of the three DC blockers, limited to [0, filter rate / 2].
    void setdccutfreq (float hz);
    float getdccutfreq() const { return dccutfreq; }

    //==========================================================================
    static constexpr int numcombs = 6;
    static constexpr int numallpasses = 9;

    float roomsize = 1.0f;
    float feedback = 0.7f;
    float damp = 0.5f;
    float damp2 = 0.5f, damp2comp = 0.5f; // value and 1 - value
    float damp3 = 0.5f, damp3comp = 0.5f;
    float dccutfreq = 8.0f;
    allpass_f allpassL[numallpasses], allpassR[numallpasses];
    comb_f combL[numcombs], combR[numcombs];
    dccut_f dccut[3]; // input sum, left network, right network
    float inputstate = 0.0f;
    float loopstateL = 0.0f, loopstateR = 0.0f;

protected:
    // The filter the plain loop applies inside its low-pass: none.
    struct noloopfilter
    {
        float operator() (float x) const noexcept { return x; }
    };

    // The sample loop. filterL / filterR run on the in-loop low-pass result of
    // each side before it is stored; rightlast is the right network's last
    // all-pass before its DC blocker (allpassL[6] in this model).
    template <typename FilterL, typename FilterR>
    void nrevloop (std::int32_t count, const float* inL, const float* inR, float* outL, float* outR,
                   FilterL&& filterL, FilterR&& filterR, allpass_f& rightlast);

    // Feed-forward all-pass step of this loop: out = b - x, store x + g b.
    static float feedforward (allpass_f& ap, float x) noexcept
    {
        if (ap.length <= 0)
            return x;
        const float b = flush (ap.buffer[ap.index]);
        ap.buffer[ap.index] = x + ap.feedback * b;
        if (++ap.index >= ap.length)
            ap.index = 0;
        return b - x;
    }

    // One side's low-pass between the all-passes, with the subclass filter.
    template <typename Filter>
    float looplowpass (float& state, float x, Filter&& filter) const noexcept
    {
        state = filter (damp2 * state + damp2comp * x);
        if (! isnormalorzero (state))
            state = 0.0f;
        return state;
    }

    // Steps 1-5 of applyrateandsize: initial delay, combs and all-passes.
    void sizebaselines();
    // The comb decay from roomsize and the DC blockers at the current rate.
    void rederivecoefficients();
    // Length of a left line and of its right twin (with the stereo spread).
    std::int32_t leftlength (std::int32_t reference, float f);
    std::int32_t rightlength (std::int32_t reference, float f, std::int32_t spread);
    // Sizes each left line and its right twin from the reference length table.
    template <typename Line, std::size_t N>
    void sizetwins (Line (&left)[N], Line (&right)[N], const std::int32_t (&reference)[N], float f,
                    std::int32_t spread)
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            left[i].setsize (leftlength (reference[i], f));
            right[i].setsize (rightlength (reference[i], f, spread));
        }
    }
};

//==============================================================================
// nrev_f with twelve more combs and three more all-passes per side, inside an
// outer all-pass (gain nestgain) whose delay element is the side's network output
// of the previous frame. The wet output is 0.4 x the outer all-pass output, so it
// lags the networks by one frame.
class nrevb_f : public nrev_f
{
public:
    nrevb_f();
    ~nrevb_f() override;

    void applyrateandsize() override;
    void mute() override;
    void setfeedback (float g) override;
    void setdamp (float d) override;
    void setcombdecay (float decaySamples, int enable) override;
    void processloop (std::int32_t count, const float* inL, const float* inR, float* outL, float* outR) override;

    //==========================================================================
    static constexpr int numcombsB = 12;
    static constexpr int numallpassesB = 3;

    float nestgain = 0.2f; // fixed
    float nestL = 0.0f, nestR = 0.0f;
    allpass_f allpassBL[numallpassesB], allpassBR[numallpassesB];
    comb_f combBL[numcombsB], combBR[numcombsB];

protected:
    // The sample loop; filterL / filterR as in nrev_f::nrevloop.
    template <typename FilterL, typename FilterR>
    void nrevbloop (std::int32_t count, const float* inL, const float* inR, float* outL, float* outR,
                    FilterL&& filterL, FilterR&& filterR);

    // One side's network for the frame's input h, inside its outer all-pass:
    // nest holds the network output of the previous frame and leaves holding the
    // outer all-pass output. Returns the network output after its DC blocker.
    // last is the side's last all-pass (the right side borrows allpassL[6]).
    template <typename Filter>
    float network (float h, float& nest, comb_f (&combs)[numcombs], comb_f (&combsB)[numcombsB],
                   allpass_f (&aps)[numallpasses], allpass_f (&apsB)[numallpassesB], float& loopstate, Filter&& filter,
                   allpass_f& last, dccut_f& dc)
    {
        const float t = h + nestgain * nest;
        nest = nest - nestgain * t;
        float acc = t;
        for (comb_f& c : combs)
            acc += c.process (h);
        for (comb_f& c : combsB)
            acc += c.process (h);
        float x = aps[0].process (acc);
        x = aps[1].process (x);
        x = aps[2].process (x);
        x = apsB[0].process (x);
        x = apsB[1].process (x);
        x = apsB[2].process (x);
        x = looplowpass (loopstate, x, filter);
        x = aps[3].process (x);
        x = last.process (x);
        return dc.process (x);
    }
};

//==============================================================================
template <typename FilterL, typename FilterR>
void nrev_f::nrevloop (std::int32_t count, const float* inL, const float* inR, float* outL, float* outR,
                       FilterL&& filterL, FilterR&& filterR, allpass_f& rightlast)
{
    for (std::int32_t n = 0; n < count; ++n)
    {
        // Read the frame's inputs once, so the caller may process in place.
        const float xl = inL[n];
        const float xr = inR[n];

        const float d = dccut[0].process (xl + xr);
        const float h = flush (damp3comp * d - damp3 * inputstate) * 0.05f;
        inputstate = h;

        float accL = 0.0f;
        for (comb_f& c : combL)
            accL += c.process (h);
        float x = feedforward (allpassL[0], accL);
        x = feedforward (allpassL[1], x);
        x = feedforward (allpassL[2], x);
        x = looplowpass (loopstateL, x, filterL);
        x = feedforward (allpassL[3], x);
        x = feedforward (allpassL[5], x);
        const float wetL = wetdelayL.process (dccut[1].process (x));

        float accR = 0.0f;
        for (comb_f& c : combR)
            accR += c.process (h);
        x = feedforward (allpassR[0], accR);
        x = feedforward (allpassR[1], x);
        x = feedforward (allpassR[2], x);
        x = looplowpass (loopstateR, x, filterR);
        x = feedforward (allpassR[3], x);
        x = feedforward (rightlast, x);
        const float wetR = wetdelayR.process (dccut[2].process (x));

        const float dryL = drydelayL.process (xl);
        const float dryR = drydelayR.process (xr);
        outL[n] = wetL * wet1 + wetR * wet2 + dryL * dry;
        outR[n] = wetL * wet2 + wetR * wet1 + dryR * dry;
    }
}

template <typename FilterL, typename FilterR>
void nrevb_f::nrevbloop (std::int32_t count, const float* inL, const float* inR, float* outL, float* outR,
                         FilterL&& filterL, FilterR&& filterR)
{
    for (std::int32_t n = 0; n < count; ++n)
    {
        const float xl = inL[n];
        const float xr = inR[n];

        const float d = dccut[0].process (xl + xr);
        float h = damp3comp * d - damp3 * inputstate;
        inputstate = h;
        if (! isnormalorzero (h))
            inputstate = h = 0.0f;

        const float yL = network (h, nestL, combL, combBL, allpassL, allpassBL, loopstateL, filterL, allpassL[5], dccut[1]);
        const float yR = network (h, nestR, combR, combBR, allpassR, allpassBR, loopstateR, filterR, allpassL[6], dccut[2]);

        const auto wetL = static_cast<float> (0.4 * static_cast<double> (wetdelayL.process (nestL)));
        const auto wetR = static_cast<float> (0.4 * static_cast<double> (wetdelayR.process (nestR)));
        const float dryL = drydelayL.process (xl);
        const float dryR = drydelayR.process (xr);
        outL[n] = wetL * wet1 + wetR * wet2 + dryL * dry;
        outR[n] = wetL * wet2 + wetR * wet1 + dryR * dry;

        // The network outputs enter the outer all-passes on the next frame.
        nestL = yL;
        nestR = yR;
    }
}

} // namespace rvb
