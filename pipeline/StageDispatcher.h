#pragma once

#include "core/Block.h"
#include "core/BlockStage.h"
#include "core/ProcessType.h"

#include <array>

/** Runs stages by type. Each effect is registered once, however many slots
    name it, so a type chosen in two slots runs the same engine twice. */
class StageDispatcher
{
public:
    static constexpr int numSlots = 4;
    static constexpr int blockSize = processBlockSize;

    /** [message thread, before processing starts] Registers the stage of one
        type and whether it is told the processing rate. */
    void setStage (ProcessType type, BlockStage* stage, bool takesProcessRate) noexcept;
    BlockStage* getStage (int type) const noexcept;

    /** Passes the rate, in type order, to every registered stage that takes it. */
    void setProcessRate (int hz) const;

    /** Runs one stage and copies its output back over the inputs. Types with no
        registered stage (0, -1, past the effect table) do nothing at all. */
    void applyStage (int type, float* const* inputs, float* const* outputs) const noexcept;

private:
    struct Entry
    {
        BlockStage* stage = nullptr;
        bool takesProcessRate = false;
    };
    std::array<Entry, maxProcessTypes> stages {};
};
