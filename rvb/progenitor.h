// Modulated all-pass model: a figure-of-eight tank. A left and a right chain of
// modulated all-passes, nested all-passes and plain lines each end in a loop
// line whose output is fed, scaled by a decay gain and with an optional bass
// boost, into the start of the other chain. Two sine LFOs
// modulate the all-passes and a pair of feed-forward output combs; each output
// is a weighted sum of taps on the lines of both chains.
#pragma once

#include "rvb/delay.h"
#include "rvb/filter.h"
#include "rvb/revbase.h"

#include <cstdint>

namespace rvb
{

//==============================================================================
// Usage (one thread at a time; set-up calls may allocate, process never does):
//   rvb::progenitor_f p;          // nothing sized yet
//   p.setsamplerate(fs);          // sizes every line for fs and the size factor
//   p.setrt60(s); p.setdamp(hz); ...
//   p.process(inL, inR, outL, outR, frames);
// Until the first accepted setsamplerate or setsizefactor the tank is empty and
// process() delivers the dry path only.
class progenitor_f : public revbase_f
{
public:
    progenitor_f();
    ~progenitor_f() override;

    //==========================================================================
    void applyrateandsize() override;
    void mute() override;
    // Input and output arrays must not overlap.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) override;

    //==========================================================================
    void setrt60 (float seconds);
    void setdecay0 (float g);
    void setdecay1 (float g);
    void setdecay2 (float g);
    void setdecay3 (float g);
    void setdecayfactor (float f);
    // loopdecay and the all-pass decays from rt60, decay0..3, decayfactor and
    // the size factor.
    void updatedecay();
    void setdccutfreq (float hz);
    void setinputlpf (float hz);
    void setdamp (float hz);
    // Limited to a 2.5th of the filter rate, then to [0, Nyquist].
    void setoutputdamp (float hz);
    void setoutputdampbw (float octaves);
    void setboostfreq (float hz);
    // A bandwidth <= 0 is taken as 1 octave.
    void setboostbw (float octaves);
    void setdiffusion1 (float g);
    void setdiffusion2 (float g);
    void setdiffusion3 (float g);
    void setdiffusion4 (float g);
    void setspin (float hz);
    void setspin2 (float hz);
    void setspinlimit (float hz);
    void setspin2limit (float hz);
    void setwander (float depth); // clamped to [0, 1]
    void setwander2 (float depth); // clamped to [0, 1]
    // Length of the two output combs; negative values are taken as 0.
    void setspin2delay (float ms);

    // True once the tank has been sized (first accepted rate or size).
    bool issized() const { return loopdelayL.length > 0; }

    //==========================================================================
    // Keeps every line long enough for size factors up to `factor`, and the
    // wet initial-delay lines for initial delays up to `ms`, so that a later
    // size or initial-delay change within those bounds moves lengths only and
    // allocates nothing. Take effect at the next rate change; 0 (the default)
    // sizes every line for the length it has.
    void setmaxsizefactor (float factor) { maxsizefactor = factor; }
    void setmaxinitialdelayms (float ms) { maxinitialdelayms = ms; }
    // Within the reserved room, the wet lines change length in place.
    void setinitialdelay (std::int32_t samples) override;

    //==========================================================================
    float rt60 = 2.0f;
    float decay0 = 0.237f;
    float dccutfreq = 5.0f;
    float inputlpf = 20000.0f;
    float damp = 9000.0f;
    float boostfreq = 500.0f;
    float outputdamp = 10000.0f;
    float outputdampbw = 2.0f;
    float decay1 = 0.938f;
    float decay2 = 0.844f;
    float decay3 = 0.906f;
    float decayfactor = 1.0f;
    float diffusion1 = 0.375f;
    float diffusion2 = 0.312f;
    float diffusion3 = 0.406f;
    float diffusion4 = 0.25f;
    float spin = 0.5f;
    float spinlimit = 20.0f;
    float wander = 0.5f;
    float spin2 = 2.4f;
    float spin2delay = 22.0f;
    float spin2limit = 12.0f;
    float wander2 = 0.3f;
    float boostbw = 2.0f;
    float bassboost = 0.1f;
    float loopdecay = 0.0f;
    dccut_f dccutL, dccutR;
    iir_1st_f inputlpfL, inputlpfR;
    iir_1st_f dampL, dampR;
    biquad_f boostlpfL, boostlpfR;
    biquad_f outputlpfL, outputlpfR;
    delay_f delayL1, delayL2, delayL3, loopdelayL, delayR3, delayR1, delayR2, loopdelayR;
    allpassm_f allpassmL1, allpassmL2, allpassmR1, allpassmR2;
    allpass2_f allpass2L, allpass2R;
    allpass3_f allpass3L, allpass3R;
    lfophasor_f lfo1, lfo2;
    iir_1st_f lfo1lpf, lfo2lpf;
    comb_f spincombL, spincombR;
    std::int32_t taps[11] = {};

protected:
    // The sample stored t steps before the line's current position, the one
    // stored in this step counting as 1; 1 <= t <= the line's length.
    static float tap (const delay_f& d, std::int32_t t)
    {
        std::int32_t p = d.index - t;
        if (p < 0)
            p += d.length;
        return d.buffer[p];
    }
    // What the next step of the line will return, without advancing it.
    static float head (const delay_f& d) { return d.buffer[d.index]; }
    static float push (delay_f& d, float x) { return d.process (x); }
    // A tank half after its second modulated all-pass: delay, nested all-pass,
    // delay and modulated nested all-pass, into the half's loop delay.
    static void tankrest (float x, float mod, delay_f& second, allpass2_f& nested, delay_f& third, allpass3_f& nested3,
                          delay_f& loop)
    {
        x = push (second, x);
        x = nested.process (x);
        x = push (third, x);
        x = nested3.process (x, mod);
        push (loop, x);
    }

    // One LFO sample, clamped, scaled by its depth and smoothed.
    static float lfostep (lfophasor_f& lfo, iir_1st_f& smooth, float depth, float extra = 0.0f)
    {
        const float im = lfo.process();
        const float c = im < -1.0f ? -1.0f : (im > 1.0f ? 1.0f : im);
        return smooth.process ((c + extra) * depth);
    }

    // The output combs' feed-forward step, the right one with its gain negated.
    static float spincomb (comb_f& comb, float x, float g)
    {
        comb.feedback = g;
        const float y = flush (x + g * comb.buffer[comb.index]);
        comb.buffer[comb.index] = x;
        if (++comb.index >= comb.length)
            comb.index = 0;
        return y;
    }

    // Steps 9 to 13 of a frame: LFO 2, the spin combs, the output low-passes,
    // the initial-delay lines and the wet/dry/width mix.
    void finishframe (float oL, float oR, float inL, float inR, float& outL, float& outR)
    {
        const float m2 = lfostep (lfo2, lfo2lpf, wander2);
        const float cL = spincomb (spincombL, oL, m2);
        const float cR = spincomb (spincombR, oR, -m2);
        const float yL = push (wetdelayL, outputlpfL.process (cL));
        const float yR = push (wetdelayR, outputlpfR.process (cR));
        const float dL = push (drydelayL, inL);
        const float dR = push (drydelayR, inR);
        outL = flush (yL * wet1 + yR * wet2 + dL * dry);
        outR = flush (yR * wet1 + yL * wet2 + dR * dry);
    }

    // Dry path only, for a tank that has not been sized.
    void processdryonly (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count);

    // Whether the lines were reserved for the current rate and a size factor
    // at least the current one, so a re-size can stay in place.
    bool withinreserve();
    // The reservation's rate / 34125, or 0 when applyrateandsize is not to
    // reserve (no bound set, or the size factor is beyond it).
    float reserveratio();

    float maxsizefactor = 0.0f;
    float maxinitialdelayms = 0.0f;
    float reservedrate = 0.0f; // rate the line capacities were reserved for; 0 for none
    bool reservedprimemode = true;

private:
    // Stores one of the decay settings and re-derives the decays from it.
    void setdecaysetting (float& field, float value);
    void setoutputlpfs();
    void setboostlpfs();
    // The tank's lengths at the length ratio r (the modulation room follows the
    // filter rate alone), in the order of the records below.
    struct tanklengths
    {
        std::int32_t excursion;
        std::int32_t allpassm[4]; // allpassmL1, allpassmL2, allpassmR1, allpassmR2
        std::int32_t allpass2[2][2]; // allpass2L, allpass2R
        std::int32_t allpass3[2][4]; // allpass3L, allpass3R
        std::int32_t delays[8]; // delayL1, delayL2, delayL3, loopdelayL, then the right side's
    };
    tanklengths tanklengthsat (float r);
    // The tank's records, in the order of tanklengths.
    struct tankrecords
    {
        allpassm_f* allpassm[4];
        allpass2_f* allpass2[2];
        allpass3_f* allpass3[2];
        delay_f* delays[8];
    };
    tankrecords tank() noexcept;
    // Within the records' reserved capacities the re-size allocates nothing.
    void sizetank();
    void reservetank (float rmax);

    float wetreservedrate = 0.0f; // rate the wet lines were reserved for; 0 for none
};

} // namespace rvb
