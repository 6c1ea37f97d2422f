// Base class of every stereo reverb model of the library.
#pragma once

#include "rvb/delay.h"

#include <cstddef>
#include <cstdint>

namespace rvb
{

// Runs f on a record, or on each record of an array of them.
template <typename Record, typename F>
void eachrecord (Record& record, F&& f)
{
    f (record);
}

template <typename Record, std::size_t N, typename F>
void eachrecord (Record (&records)[N], F&& f)
{
    for (Record& r : records)
        f (r);
}

// The models' mute(): clears each record, and each record of each array, by
// its own mute().
template <typename... Records>
void muteall (Records&... records)
{
    (eachrecord (records, [] (auto& r)
                 { r.mute(); }),
     ...);
}

// Hands value to each record, and each record of each array, through set.
template <typename Record, typename... Records>
void setall (void (Record::*set) (float), float value, Records&... records)
{
    (eachrecord (records, [set, value] (Record& r)
                 { (r.*set) (value); }),
     ...);
}

// Holds what all models share: rate and size factor (every delay length derives
// from their product), an initial delay on the wet path (positive) or the dry path
// (negative), wet and dry gains as ratio and dB, the stereo width with the two wet
// mixing gains derived from it, and prime rounding of delay lengths.
//
// Threading: one thread at a time. Set-up calls (setsamplerate, setsizefactor,
// setinitialdelay...) may allocate and must not overlap process().
class revbase_f
{
public:
    revbase_f();
    virtual ~revbase_f();
    revbase_f (const revbase_f&) = delete;
    revbase_f& operator= (const revbase_f&) = delete;

    //==========================================================================
    // Rate and size. A value <= 0 is ignored; otherwise the lengths are
    // re-derived (applyrateandsize) and, with muteonchange, all state cleared.
    virtual void setsamplerate (float fs);
    virtual float getsamplerate();
    // The rate used for filter coefficients, frequency clamping and decay times.
    virtual float getfiltersamplerate();
    virtual void setsizefactor (float factor);
    virtual float getsizefactor();
    // getsizefactor() * getsamplerate(): the rate that turns lengths into samples.
    virtual float getscaledsamplerate();
    // Recomputes every rate- and size-dependent length and coefficient.
    virtual void applyrateandsize();
    virtual void setreverbtype (std::int32_t code);
    virtual std::int32_t getreverbtype();

    //==========================================================================
    virtual void setinitialdelay (std::int32_t samples);
    virtual std::int32_t getinitialdelay();
    virtual void setinitialdelayms (float ms);
    virtual float getinitialdelayms();
    virtual std::int32_t getzero();

    //==========================================================================
    // Clears all sample state. [audio or set-up thread, never concurrently]
    virtual void mute();
    // Renders count frames. Input and output arrays must not overlap.
    virtual void process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) = 0;

    //==========================================================================
    virtual void setwetdb (float dB);
    virtual float getwetdb();
    virtual void setwet (float ratio);
    virtual float getwet();
    virtual void setdrydb (float dB);
    virtual float getdrydb();
    virtual void setdry (float ratio);
    virtual float getdry();
    virtual void setwidth (float w);
    virtual float getwidth();
    virtual void setprimemode (bool mode);
    virtual bool getprimemode();
    virtual void setmuteonchange (bool mode);
    virtual bool getmuteonchange();
    // Writes the configuration to stderr.
    virtual void printconfig();
    // wet1 = (width / 2 + 1 / 2) * wet, wet2 = (1 - width) / 2 * wet.
    virtual void updatewetgains();
    // max(0, hz), at most getfiltersamplerate() / 2.
    virtual float clampfrequency (float hz);
    // (int)(length * factor) in single precision, at least 1.
    virtual std::int32_t scaledlength (float length, float factor);
    virtual std::int32_t scaledlength (std::int32_t length, float factor);
    // scaledlength rounded up to the next prime when primemode is set.
    virtual std::int32_t scaledprimelength (float length, float factor);
    virtual std::int32_t scaledprimelength (std::int32_t length, float factor);

    // Stores clampfrequency (hz) in `field` and hands it, with the filter rate,
    // to each of the filters through `set` (a frequency-and-rate setter), in order.
    template <typename Filter, typename... More>
    void setfilters (float& field, float hz, void (Filter::*set) (float, float), Filter& first, More&... more)
    {
        field = clampfrequency (hz);
        (first.*set) (field, getfiltersamplerate());
        ((more.*set) (field, getfiltersamplerate()), ...);
    }

    //==========================================================================
    std::int32_t initialdelay = 0;
    delay_f drydelayL, drydelayR;
    delay_f wetdelayL, wetdelayR;
    float samplerate = 48000.0f;
    float sizefactor = 1.0f;
    float initialdelayms = 0.0f;
    float wetdb = 0.0f;
    float wet = 1.0f;
    float wet1 = 1.0f;
    float wet2 = 0.0f;
    float drydb = 0.0f;
    float dry = 1.0f;
    float width = 1.0f;
    bool primemode = true;
    bool muteonchange = false;
    std::int32_t reverbtype = 0;

private:
    // setsamplerate and setsizefactor: a value <= 0 or not finite is ignored.
    void changerateorsize (float& field, float value);
};

} // namespace rvb
