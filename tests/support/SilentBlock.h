// One block of silence through a stage, as a processing step runs it: how a
// test lets an engine take the parameters waiting in its hand-over.
#pragma once

#include "core/Block.h"
#include "core/BlockStage.h"

#include <vector>

namespace testsupport
{
inline void runSilentBlock (BlockStage& stage)
{
    std::vector<float> l (processBlockSize), r (processBlockSize), ol (processBlockSize), or_ (processBlockSize);
    float* in[2] { l.data(), r.data() };
    float* out[2] { ol.data(), or_.data() };
    stage.processStage (in, out);
}
} // namespace testsupport
