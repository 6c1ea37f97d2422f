#pragma once

// Test signals and measurements shared by the effect and reverb tests: what a
// listener would hear, measured in dB, seconds or samples.
//
//   auto out = signals::render (engine, signals::noise (4096, 1));
//   signals::gainDbAt ([&] (const auto& in) { return signals::render (engine, in); }, 1000.0, 48000.0);
//   signals::t30Seconds (signals::render (engine, signals::impulse (96000)).l, 48000.0);

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace signals
{
struct Stereo
{
    std::vector<float> l, r;
    std::size_t frames() const { return l.size(); }
};

inline Stereo silence (std::size_t frames) { return { std::vector<float> (frames), std::vector<float> (frames) }; }

/** A unit impulse (or the given heights) at frame at. */
inline Stereo impulse (std::size_t frames, float left = 1.0f, float right = 1.0f, std::size_t at = 0)
{
    auto s = silence (frames);
    s.l[at] = left;
    s.r[at] = right;
    return s;
}

/** One channel: a unit impulse at frame at. */
inline std::vector<float> pulse (std::size_t frames, std::size_t at = 0)
{
    std::vector<float> v (frames, 0.0f);
    v[at] = 1.0f;
    return v;
}

/** Uniform noise in [-1, 1), the same for the same seed. */
inline Stereo noise (std::size_t frames, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    auto s = silence (frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        s.l[i] = d (gen);
        s.r[i] = d (gen);
    }
    return s;
}

/** The same sine on both sides. */
inline Stereo sine (std::size_t frames, double hz, double rate, float amplitude = 0.5f)
{
    auto s = silence (frames);
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    for (std::size_t i = 0; i < frames; ++i)
        s.l[i] = s.r[i] = amplitude * (float) std::sin (w * (double) i);
    return s;
}

//==============================================================================
/** Runs in through process (inputs, outputs, frames) in blocks of blockFrames,
    as the dispatcher does (the last block may be shorter). process is a
    callable, or an engine with process (const float* const*, float* const*,
    std::uint32_t). */
template <typename Process>
Stereo renderWith (Process&& process, const Stereo& in, std::uint32_t blockFrames = 1024)
{
    auto out = silence (in.frames());
    for (std::size_t off = 0; off < in.frames(); off += blockFrames)
    {
        const auto n = (std::uint32_t) std::min<std::size_t> (blockFrames, in.frames() - off);
        const float* ins[2] { in.l.data() + off, in.r.data() + off };
        float* outs[2] { out.l.data() + off, out.r.data() + off };
        process (ins, outs, n);
    }
    return out;
}

template <typename Engine>
Stereo render (Engine& engine, const Stereo& in, std::uint32_t blockFrames = 1024)
{
    return renderWith ([&engine] (const float* const* ins, float* const* outs, std::uint32_t n)
                       { engine.process (ins, outs, n); },
                       in, blockFrames);
}

/** Runs two channels through a reverb model (an rvb:: model's
    process (inL, inR, outL, outR, count)) in chunks of chunkFrames. */
template <typename Model>
Stereo renderModel (Model& model, const std::vector<float>& inL, const std::vector<float>& inR, int chunkFrames = 256)
{
    auto out = silence (inL.size());
    for (std::size_t off = 0; off < inL.size(); off += (std::size_t) chunkFrames)
    {
        const auto n = (int) std::min (inL.size() - off, (std::size_t) chunkFrames);
        model.process (inL.data() + off, inR.data() + off, out.l.data() + off, out.r.data() + off, n);
    }
    return out;
}

//==============================================================================
/** Index of the first sample that is not 0, or -1. */
inline long firstNonZero (const std::vector<float>& v)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return (long) i;
    return -1;
}

/** The largest |x[i] - x[i - 1]|: a click shows as a jump. */
inline float largestJump (const std::vector<float>& v)
{
    float largest = 0.0f;
    for (std::size_t i = 1; i < v.size(); ++i)
        largest = std::max (largest, std::fabs (v[i] - v[i - 1]));
    return largest;
}

inline double rms (const std::vector<float>& v, std::size_t from = 0)
{
    double sum = 0.0;
    for (std::size_t i = from; i < v.size(); ++i)
        sum += (double) v[i] * (double) v[i];
    return v.size() > from ? std::sqrt (sum / (double) (v.size() - from)) : 0.0;
}

/** Gain in dB of the left side at hz: a sine of frames frames is rendered and
    the settled second half of the output compared with the input.
    render takes a Stereo and returns the output. */
template <typename Render>
double gainDbAt (Render&& render, double hz, double rate, std::size_t frames = 16384)
{
    const auto in = sine (frames, hz, rate);
    const auto out = render (in);
    return 20.0 * std::log10 (rms (out.l, frames / 2) / rms (in.l, frames / 2));
}

//==============================================================================
/** Schroeder's energy decay curve in dB (0 at the start): the backward
    integral of the squared impulse response. */
inline std::vector<double> energyDecayDb (const std::vector<float>& ir)
{
    std::vector<double> curve (ir.size());
    double tail = 0.0;
    for (std::size_t i = ir.size(); i-- > 0;)
    {
        tail += (double) ir[i] * (double) ir[i];
        curve[i] = tail;
    }
    const double total = curve.empty() ? 0.0 : curve[0];
    for (auto& c : curve)
        c = total > 0.0 && c > 0.0 ? 10.0 * std::log10 (c / total) : -std::numeric_limits<double>::infinity();
    return curve;
}

/** Reverberation time T30 in seconds: a least-squares line through the decay
    curve from -5 to -35 dB, extended to -60 dB. NaN when the response does
    not decay by 35 dB within its length. */
inline double t30Seconds (const std::vector<float>& ir, double rate)
{
    const auto curve = energyDecayDb (ir);
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    bool reached = false;
    for (std::size_t i = 0; i < curve.size(); ++i)
    {
        if (curve[i] > -5.0)
            continue;
        if (curve[i] < -35.0)
        {
            reached = true;
            break;
        }
        const double x = (double) i / rate;
        n += 1;
        sx += x;
        sy += curve[i];
        sxx += x * x;
        sxy += x * curve[i];
    }
    if (! reached || n < 2)
        return std::numeric_limits<double>::quiet_NaN();
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx); // dB per second
    return slope < 0.0 ? -60.0 / slope : std::numeric_limits<double>::quiet_NaN();
}

/** The octave band around centreHz: a band-pass biquad (constant 0 dB peak,
    one octave wide), run forward once. */
inline std::vector<float> octaveBand (const std::vector<float>& x, double centreHz, double rate)
{
    const double w0 = 2.0 * 3.14159265358979323846 * centreHz / rate;
    const double bw = 1.0; // octaves
    const double alpha = std::sin (w0) * std::sinh (std::log (2.0) / 2.0 * bw * w0 / std::sin (w0));
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0;
    const double a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<float> y (x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double v = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = v;
        y[i] = (float) v;
    }
    return y;
}

/** T30 of one octave band of an impulse response. */
inline double bandT30Seconds (const std::vector<float>& ir, double centreHz, double rate)
{
    return t30Seconds (octaveBand (ir, centreHz, rate), rate);
}
} // namespace signals
