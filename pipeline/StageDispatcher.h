#pragma once

#include <array>

/** The stage types of the four-slot chain; the value is a stage list's
    selected item index (its item id minus one). */
enum ProcessType
{
    noProcess = 0,
    earlyReverb,
    hallReverb,
    plateReverb,
    roomReverb,
    messReverb,
    eq,
    aec,
    voiceMorph,
    numProcessTypes
};

/** List texts of the stage types, in ProcessType order. */
extern const char* const processTypeNames[numProcessTypes];

/** One effect as the dispatcher sees it: reads 1024 frames from the two input
    arrays and writes 1024 frames to the two output arrays (it may use the
    inputs as scratch). [processing thread] */
class BlockStage
{
public:
    virtual ~BlockStage() = default;
    virtual void processStage (float* const* inputs, float* const* outputs) = 0;

    /** [message thread, never during a step] The processing rate in whole hertz. */
    virtual void setProcessRate (int) {}
};

/** Runs stages by type. Each effect is registered once, however many slots
    name it, so a type chosen in two slots runs the same engine twice. */
class StageDispatcher
{
public:
    static constexpr int numSlots = 4;
    static constexpr int blockSize = 1024;

    /** [message thread, before processing starts] */
    void setStage (ProcessType type, BlockStage* stage) noexcept;
    BlockStage* getStage (int type) const noexcept;

    /** Passes the rate to every effect that keeps one, in type order from
        the early reverb to the echo canceller; the voice morph works on
        samples alone and is never told. */
    void setProcessRate (int hz) const;

    /** Runs one stage and copies its output back over the inputs. Types outside
        1 .. 8 (0, -1), and effects not built, do nothing at all. */
    void applyStage (int type, float* const* inputs, float* const* outputs) const noexcept;

private:
    std::array<BlockStage*, numProcessTypes> stages {};
};
