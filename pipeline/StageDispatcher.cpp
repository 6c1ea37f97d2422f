/*
 * Holds one stage per effect type and runs it on a block. It copies blockSize frames of each
 * channel from outputs back into inputs, so the next stage reads the result in place. Types
 * outside noProcess..maxProcessTypes, both ends excluded, are ignored or give nullptr.
 */
#include "pipeline/StageDispatcher.h"

#include <algorithm>

void StageDispatcher::setStage (ProcessType type, BlockStage* stage, bool takesProcessRate) noexcept
{
    if (type > noProcess && type < maxProcessTypes)
        stages[(size_t) type] = { stage, takesProcessRate };
}

BlockStage* StageDispatcher::getStage (int type) const noexcept
{
    return (type > noProcess && type < maxProcessTypes) ? stages[(size_t) type].stage : nullptr;
}

void StageDispatcher::applyStage (int type, float* const* inputs, float* const* outputs) const noexcept
{
    auto* stage = getStage (type);

    if (stage == nullptr)
        return;

    stage->processStage (inputs, outputs);
    std::copy (outputs[0], outputs[0] + blockSize, inputs[0]);
    std::copy (outputs[1], outputs[1] + blockSize, inputs[1]);
}

void StageDispatcher::setProcessRate (int hz) const
{
    for (const auto& entry : stages)
        if (entry.stage != nullptr && entry.takesProcessRate)
            entry.stage->setProcessRate (hz);
}
