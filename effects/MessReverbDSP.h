#pragma once

#include "effects/EffectEngine.h"
#include "effects/MessReverb.h"
#include "effects/ReverbParameter.h"

#include <array>
#include <cstdint>

/** The Mess record's own table, as every engine names its table. */
inline constexpr const std::array<ReverbParameter, numMessParameters>& messParameters = messParameterTable;

inline constexpr std::array<float, numMessParameters> messDefaults = defaultsOf (messParameterTable);

/** The "Mess Reverb" stage: the mess_state record held by value, its nine
    fields set through the parameter hand-over at the start of a block on the
    processing thread. A "Size" change therefore clears the tank between
    blocks, never under a running one. */
class MessReverbDSP final : public EffectEngine<numMessParameters>
{
public:
    /** Initialised at the rate with the table defaults in place. */
    explicit MessReverbDSP (double sampleRate = startRate);

    /** [processing thread] Renders numFrames (callers pass processBlockSize)
        frames; the ramps are built for 1024. */
    void process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) override;

    /** Clears every line; parameters, ramps and cross-feeds stay.
        [never while a block runs] */
    void reset() override;

    /** [processing thread, or while no block runs] */
    const mess_state& getState() const noexcept { return state; }

private:
    void applyParameter (std::uint32_t index, float value) override;

    /** The rate in whole hertz and its control period, then a reset: the
        lines fall silent. No parameter depends on the rate: the targets are
        derived from it on every block. */
    void rateChanged (double rate) override;

    mess_state state;
};
