#include "pipeline/StageDispatcher.h"

#include <algorithm>

const char* const processTypeNames[numProcessTypes] = {
    "No Process", "Early Reverb", "Hall Reverb", "Plate Reverb", "Room Reverb",
    "Mess Reverb", "EQ", "AEC", "VoiceMorph"
};

void StageDispatcher::setStage (ProcessType type, BlockStage* stage) noexcept
{
    if (type > noProcess && type < numProcessTypes)
        stages[(size_t) type] = stage;
}

BlockStage* StageDispatcher::getStage (int type) const noexcept
{
    return (type > noProcess && type < numProcessTypes) ? stages[(size_t) type] : nullptr;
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
    for (int type = earlyReverb; type <= aec; ++type)
        if (auto* stage = stages[(size_t) type])
            stage->setProcessRate (hz);
}
