// Early-reflection model: each input feeds a multi-tap line whose taps (delay
// and gain, separate sets per side) come from a stored reflection pattern; part
// of each side is cross-fed, delayed a fraction of a millisecond and all-passed,
// into the other side; each output then passes a diffusion all-pass, a high-pass
// and a low-pass.
#pragma once

#include "rvb/delay.h"
#include "rvb/filter.h"
#include "rvb/revbase.h"

#include <cstdint>
#include <vector>

namespace rvb
{

//==============================================================================
// One stored reflection pattern: tap delays in seconds and tap gains per side.
struct earlyrefpattern
{
    std::int32_t number;
    const float* delayL;
    const float* gainL;
    const float* delayR;
    const float* gainR;
    std::int32_t countL;
    std::int32_t countR;
};

// The stored patterns: 0, 1, 2, 11 .. 22.
extern const earlyrefpattern earlyrefpresettaps[];
extern const std::int32_t earlyrefpresetcount;
// The pattern of `number`; pattern 0 for a number without one of its own.
const earlyrefpattern& findearlyrefpattern (std::int32_t number);

//==============================================================================
// Usage (one thread at a time; set-up calls may allocate, process never does):
//   rvb::earlyref_f er;              // pattern 0 at 48000 Hz
//   er.setsamplerate(fs);            // sizes lines, reloads the pattern, clears
//   er.loadpresetreflection(n);      // or setsizefactor(f), setwidth(w), ...
//   er.setoutputlpf(hz); er.setoutputhpf(hz);   // designed at the current rate
//   er.process(inL, inR, outL, outR, frames);
// Output = dry * input + filtered early reflections (wet1/wet2 from width).
class earlyref_f : public revbase_f
{
public:
    earlyref_f();
    ~earlyref_f() override;

    //==========================================================================
    // Recomputes cross delay (0.2 ms), all-passes and tap times for the current
    // rate and size, then reloads the pattern, which clears the delay state. The
    // output filters keep their coefficients: call setoutputlpf/setoutputhpf
    // again after a rate change to keep their cut-offs in Hz.
    void applyrateandsize() override;
    // Clears lines, cross delays and all-passes (not the output filters' states).
    void mute() override;
    // Renders count frames; in-place operation (out == in) is allowed.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) override;

    //==========================================================================
    // Installs a tap set: delays in seconds, scaled by getscaledsamplerate().
    // Negative or NaN delays are read as 0. Mutes the model.
    void loadReflection (const float* delayL, const float* gainL, const float* delayR, const float* gainR,
                         std::int32_t countL, std::int32_t countR);
    // Installs a stored pattern; an unknown number loads and records pattern 0.
    void loadpresetreflection (std::int32_t preset);
    // Releases the tap arrays; both counts become 0 (the taps then add nothing).
    void freereflection();
    std::int32_t getpresetnumber() const { return presetnumber; }

    // Output filters of both sides; hz is limited to [0, samplerate / 2].
    void setoutputlpf (float hz);
    void setoutputhpf (float hz);
    // All-pass designs (Hz, bandwidth in octaves) of both sides.
    void setlrcrossap (float hz, float bwOctaves);
    void setdiffusionap (float hz, float bwOctaves);
    // Cross delay in ms at the current rate.
    void setlrdelay (float ms);

    // Keeps both tap lines long enough for every stored pattern at size factors
    // up to `factor`, so that a later pattern or size change within that bound
    // moves tap lengths only and allocates nothing. Takes effect at the next
    // pattern load, size or rate change. 0 (the default) sizes each line for
    // the pattern it holds.
    void setmaxsizefactor (float factor);
    float getmaxsizefactor() const { return maxsizefactor; }

    // The largest value, at least 0.
    static float arraymax (const float* values, std::int32_t count);

    //==========================================================================
    delayline_f taplineL, taplineR;
    delay_f crossdelayLR; // left taps + left input on their way to the right output
    delay_f crossdelayRL; // right taps + right input on their way to the left output
    biquad_f crossapL, diffusionapL, crossapR, diffusionapR;
    iir_1st_f outlpfL, outlpfR;
    iir_1st_f outhpfL, outhpfR;
    std::int32_t presetnumber = 0;
    std::int32_t tapcountL = 0;
    std::int32_t tapcountR = 0;
    std::int32_t lrdelaysamples = 0;
    float lrcrossapfreq = 750.0f;
    float lrcrossapbw = 4.0f;
    float diffusionapfreq = 150.0f;
    float diffusionapbw = 4.0f;
    float outputlpffreq = 20000.0f;
    float outputhpffreq = 4.0f;
    std::vector<float> tapgainL, tapgainR;
    std::vector<float> tapdelayL, tapdelayR; // samples, truncated when read

private:
    void sizecrossdelays (std::int32_t samples);
    // The tap-line length that setmaxsizefactor asks for at the current rate; 0 for none.
    std::int32_t reservedtaplength();

    float maxsizefactor = 0.0f;

    // Tap delays as whole samples, cached so the sample loop does no conversion.
    std::vector<std::int32_t> tapoffsetL, tapoffsetR;

    // Per-frame values of one block of process().
    static constexpr std::int32_t kBlockFrames = 256;
    float blockin[2][kBlockFrames] = {};
    float blocktaps[2][kBlockFrames] = {};
};

} // namespace rvb
