#pragma once

// Decay measurements on a rendered response, for the reverb tests.

#include <cmath>
#include <cstddef>
#include <vector>

namespace reverbdecay
{

/** Reverberation time in seconds from an impulse response (Schroeder's
    backward-integrated energy decay curve): the least-squares slope of the
    curve between -5 dB and -35 dB, extended to 60 dB (T30). Left and right
    energies are summed. Returns 0 when the curve never falls by 35 dB. */
inline double t30 (const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    const std::size_t n = left.size();
    std::vector<double> edc (n + 1, 0.0);
    for (std::size_t i = n; i-- > 0;)
        edc[i] = edc[i + 1] + (double) left[i] * left[i] + (double) right[i] * right[i];
    if (edc[0] <= 0.0)
        return 0.0;

    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    std::size_t count = 0;
    bool reached = false;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double db = 10.0 * std::log10 (edc[i] / edc[0] + 1e-300);
        if (db > -5.0)
            continue;
        if (db < -35.0)
        {
            reached = true;
            break;
        }
        const double x = (double) i / rate;
        sx += x;
        sy += db;
        sxx += x * x;
        sxy += x * db;
        ++count;
    }
    if (! reached || count < 2)
        return 0.0;
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx); // dB per second
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

/** RMS level in dB of both channels over [begin, end). */
inline double rmsDb (const std::vector<float>& left, const std::vector<float>& right, std::size_t begin, std::size_t end)
{
    double e = 0.0;
    for (std::size_t i = begin; i < end; ++i)
        e += (double) left[i] * left[i] + (double) right[i] * right[i];
    const double mean = e / (2.0 * (double) (end - begin));
    return 10.0 * std::log10 (mean + 1e-300);
}

} // namespace reverbdecay
