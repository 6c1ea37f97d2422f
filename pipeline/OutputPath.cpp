#include "pipeline/OutputPath.h"

#include <algorithm>

namespace outputpath
{
int bridgedFrameCount (int numFrames, double deviceRate, int sourceRate) noexcept
{
    // A talk packet can carry a rate of 0; such a block has no defined length.
    if (sourceRate <= 0 || deviceRate <= 0.0 || numFrames <= 0)
        return 0;

    return (int) ((double) numFrames * deviceRate / (double) sourceRate);
}

namespace
{
// Output frame j of a block of numFrames converted on its own to outFrames,
// by linear interpolation in single precision.
inline float interpolated (const float* src, int numFrames, int outFrames, int j) noexcept
{
    const auto x = (float) ((long long) j * numFrames) / (float) outFrames;
    const auto i = (int) x;
    const auto f = x - (float) i;

    if (i < numFrames - 1)
        return (1.0f - f) * src[i] + f * src[i + 1];
    if (i == numFrames - 1)
        return src[i];
    return 0.0f;
}
} // namespace

int bridgeBlock (const float* const* in, int numFrames, int sourceRate,
                 double deviceRate, float* const* out) noexcept
{
    const auto outFrames = bridgedFrameCount (numFrames, deviceRate, sourceRate);
    const bool equal = deviceRate == (double) sourceRate;

    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < outFrames; ++j)
            out[ch][j] = equal ? in[ch][j] : interpolated (in[ch], numFrames, outFrames, j);

    return outFrames;
}

int bridgeIntoRing (FloatRingBuffer& fifo, const float* const* in, int numFrames, int sourceRate,
                    double deviceRate) noexcept
{
    const auto outFrames = bridgedFrameCount (numFrames, deviceRate, sourceRate);

    if (deviceRate == (double) sourceRate)
        return queueFrames (fifo, in[0], in[1], outFrames);

    // One 30000-byte talk packet at 8000 Hz is 45000 frames at 48 kHz, more
    // than the whole ring holds.
    const auto fitting = std::min (outFrames, fifo.getFreeSpace() / 2);

    for (int j = 0; j < fitting; ++j)
        fifo.writeFrame (interpolated (in[0], numFrames, outFrames, j), interpolated (in[1], numFrames, outFrames, j));

    return fitting;
}

int queueFrames (FloatRingBuffer& fifo, const float* left, const float* right, int numFrames) noexcept
{
    const auto fitting = std::min (numFrames, fifo.getFreeSpace() / 2);

    for (int j = 0; j < fitting; ++j)
        fifo.writeFrame (left[j], right[j]);

    return fitting;
}

int drainFrames (FloatRingBuffer& fifo, float* left, float* right, int numFrames) noexcept
{
    int taken = 0;

    for (int i = 0; i < numFrames; ++i)
    {
        float l, r;
        if (! fifo.readFrame (l, r))
            break;

        left[i] = l;
        right[i] = r;
        ++taken;
    }

    return taken;
}
} // namespace outputpath
