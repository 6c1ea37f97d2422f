#pragma once

#include <vector>

#include "pipeline/StageDispatcher.h"

/** A stage that records its calls and adds a fixed offset to every sample. */
class SpyStage : public BlockStage
{
public:
    explicit SpyStage (float offsetToAdd = 1.0f) : offset (offsetToAdd) {}

    void processStage (float* const* in, float* const* out) override
    {
        ++calls;
        for (int i = 0; i < StageDispatcher::blockSize; ++i)
        {
            out[0][i] = in[0][i] + offset;
            out[1][i] = in[1][i] - offset;
        }
    }

    void setProcessRate (int hz) override { rates.push_back (hz); }

    float offset;
    int calls = 0;
    std::vector<int> rates;
};
