#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

/** The fundamental of a stretch of a periodic signal, in Hz, by normalised
    autocorrelation: the shortest lag within [rate / maxHz, rate / minHz] whose
    correlation is a local peak within 10 % of the best one, refined by a
    parabola through it and its neighbours. 0 when nothing correlates (below
    0.5) or the stretch is too short for the longest lag. */
template <typename Sample>
double fundamentalByAutocorrelation (const Sample* x, std::size_t n, double rate,
                                     double minHz = 60.0, double maxHz = 1500.0)
{
    const auto minLag = (std::size_t) std::floor (rate / maxHz);
    const auto maxLag = (std::size_t) std::ceil (rate / minHz);
    if (minLag < 2 || maxLag + 2 >= n)
        return 0.0;

    std::vector<double> r (maxLag + 2, 0.0);
    for (std::size_t lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (std::size_t i = 0; i + lag < n; ++i)
        {
            const double a = (double) x[i], b = (double) x[i + lag];
            xy += a * b;
            xx += a * a;
            yy += b * b;
        }
        r[lag] = xx > 0.0 && yy > 0.0 ? xy / std::sqrt (xx * yy) : 0.0;
    }

    double best = 0.0;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, r[lag]);
    if (best < 0.5)
        return 0.0;

    for (std::size_t lag = minLag; lag <= maxLag; ++lag)
    {
        if (r[lag] < 0.9 * best || r[lag] < r[lag - 1] || r[lag] < r[lag + 1])
            continue;

        const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
        const double denominator = a - 2.0 * b + c;
        const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
        return rate / ((double) lag + offset);
    }
    return 0.0;
}
