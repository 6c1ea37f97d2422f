#pragma once

/** Whoever wants exactly what the output device is about to play (the echo
    canceller's far-end reference). [output device thread] */
class FarEndSink
{
public:
    virtual ~FarEndSink() = default;
    virtual void feedFarEnd (const float* left, const float* right, int numSamples) = 0;
};
