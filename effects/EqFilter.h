#pragma once

// The equaliser's peaking filter: a plain record with free functions to design
// it, run it and measure its magnitude response, and the logarithmic frequency
// axis its response curves are drawn on. No allocation anywhere.

#include "core/Block.h"

#include <array>
#include <cstdint>

/** A peaking biquad, direct form I, coefficients already divided by a0 (the
    a-terms are subtracted). */
struct eq_filter
{
    float fs; // Hz the coefficients were designed for; 0 before the first design
    float b0, b1, b2;
    float a1, a2;
    float x1, x2; // last two inputs, x1 the newer
    float y1, y2; // last two outputs, y1 the newer
};

/** Frames per block of eq_filter_process. */
constexpr int eqBlockFrames = processBlockSize;

// The band limits the panel's mouse keeps to; typed values are clamped to them too.
constexpr double eqMinFrequency = 20.0; // Hz
constexpr double eqMaxFrequency = 20000.0; // Hz
constexpr double eqMinGain = -30.0; // dB
constexpr double eqMaxGain = 15.0; // dB
constexpr double eqMinBandwidth = 0.1; // octaves
// The widest band the engine, the panel's field and its curve take. Wider, the
// float design puts a pole on or outside the unit circle: alpha grows as
// 2^(bandwidth / 2), so a2 = (1 - alpha / A) / (1 + alpha / A) rounds to -1.
// Searched over the rates 8000 .. 192000 Hz, centres 20 .. 20000 Hz and gains
// -30 .. +15 dB: the poles nearest the circle belong to centres near 20 Hz at
// the highest rates and -30 dB; they reach it at about 23 octaves, and at 16
// octaves still keep 3e-7 (five float steps of 2^-24) from it.
constexpr double eqMaxBandwidth = 16.0; // octaves

/** The lowest rate a design accepts. */
constexpr float eqMinDesignRate = 8000.0f; // Hz

/** Clears the state and `fs`; the coefficients stay. A null record is ignored. */
void eq_filter_init (eq_filter* filter);

/** Peaking design with the bandwidth in octaves (cookbook form).
    Returns -1 for a null record and -2 for fs below 8000 Hz, changing nothing;
    otherwise stores fs and the coefficients and returns 0. The state is kept,
    so a re-design carries the history on.

    Hazard: a centre at or past Nyquist, or a bandwidth of 0 or below or past
    eqMaxBandwidth, puts the poles on or outside the unit circle. The centre is
    designed at no more than eq_max_design_frequency (fs); bandwidths are the
    caller's to bound. */
int eq_filter_design (eq_filter* filter, float fs, float freqHz, float gainDb, float bandwidthOct);

/** One step of the difference equation; 0 for a null record. A non-finite
    value never stays in the state. */
float eq_filter_process_sample (eq_filter* filter, float x);

/** eqBlockFrames samples from in to out (they may be the same array); a null
    record writes zeros. A non-finite value is cleared from the state at the
    end of the block. */
void eq_filter_process (eq_filter* filter, const float* in, float* out);

/** Runs numBands bands in series over one stereo block in place: band k's
    left and right filters are left[k] and right[k]. The result is the same,
    bit for bit, as running each band over the whole block in turn; the bands
    and channels are interleaved so their recursions overlap. A non-finite
    value is cleared from every state at the end of the block. */
void eq_filter_process_bands (eq_filter* const* left, eq_filter* const* right, int numBands, float* l, float* r,
                              int numFrames);

/** Magnitude response in dB at freqHz for the stored `fs`; 0 for a null record
    or one never designed. */
float eq_filter_response_db (const eq_filter* filter, double freqHz);

/** The highest centre frequency designed at a rate: safely below Nyquist. */
float eq_max_design_frequency (float fs);

//==============================================================================
constexpr int eqNumAnchors = 33;
constexpr int eqAxisPoints = 321;

/** ISO third-octave centres from 16 Hz to 20 kHz, then 24 kHz. */
extern const std::array<double, eqNumAnchors> eqAxisAnchors;

/** Point 10 i is anchor i; the nine points between anchors i and i + 1 are
    anchor i x c^k, k = 1 .. 9, with c = (anchor i+1 / anchor i)^0.1. */
std::array<double, eqAxisPoints> eq_frequency_axis();

/** The axis point nearest to a frequency (the first one on ties). */
int eq_nearest_axis_point (const std::array<double, eqAxisPoints>& axis, double freqHz);

/** A filter's response in dB at every axis point (0 everywhere for a null
    filter). Past 20 kHz (points 312 .. 320) the curve is held monotone in the
    direction of its step from point 310 to 311. */
void eq_band_response (const eq_filter* filter, const std::array<double, eqAxisPoints>& axis,
                       std::array<double, eqAxisPoints>& response);
