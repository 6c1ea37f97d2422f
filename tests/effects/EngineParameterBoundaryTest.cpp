// What every engine takes at its boundary, the parameter hand-over: a value of
// -1 waiting for the first block is applied like any other, and a NaN or
// infinite value never reaches the DSP state, so a later finite value always
// brings the sound back.
#include "effects/EngineList.h"
#include "effects/VoiceMorphEngine.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
bool allFinite (const signals::Stereo& s)
{
    for (std::size_t i = 0; i < s.frames(); ++i)
        if (! std::isfinite (s.l[i]) || ! std::isfinite (s.r[i]))
            return false;
    return true;
}
} // namespace

// Engines x parameters x {NaN, +inf, -inf}: the bad value for one block, then
// the parameter's default again; every block after that is finite.
TEST (EngineParameterBoundary, ANonFiniteValueDoesNotPoisonAnyEngine)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    const auto in = signals::noise (1024, 11);
    auto out = signals::silence (1024);
    const float* ins[2] { in.l.data(), in.r.data() };
    float* outs[2] { out.l.data(), out.r.data() };

    for (const auto& listed : engineList())
        for (std::uint32_t index = 0; index < listed.numParameters; ++index)
        {
            auto engine = listed.make (AbstractDSP::startRate);
            engine->process (ins, outs, 1024);
            for (float value : bad)
            {
                engine->setParameter (index, value);
                engine->process (ins, outs, 1024);
                engine->setParameter (index, listed.parameters[index].defaultValue);
                bool finite = true;
                for (int k = 0; k < 3; ++k)
                {
                    engine->process (ins, outs, 1024);
                    finite = finite && allFinite (out);
                }
                EXPECT_TRUE (finite) << listed.name << ", parameter " << index << " = " << value
                                     << ", then its default";
            }
        }
}

// As a user would: the "Voice Morph" dialog opened before the stage is chosen,
// and the pitch set to -1.0 (one slider step) before the first block runs.
TEST (EngineParameterBoundary, MinusOneBeforeTheFirstBlockIsApplied)
{
    VoiceMorphEngine morph;
    morph.setParameter (morphPitchShift, -1.0f);
    morph.setParameter (morphSimpleMode, 1.0f);
    const auto in = signals::sine (1024, 440.0, 48000.0, 0.5f);
    const auto out = signals::render (morph, in);
    EXPECT_EQ (morph.getState (0).pitchShift, -1.0f);
    EXPECT_EQ (morph.getState (1).pitchShift, -1.0f);
    EXPECT_NE (out.l, in.l) << "the block is shifted, not copied";
}

// The hand-over itself, which every engine shares: whatever a value is, -1
// included, the first block hands it over once.
TEST (EngineParameterBoundary, TheFirstBlockHandsOverEveryValueOnce)
{
    ParameterHandover<3> handover ({ 0.0f, -1.0f, 5.0f });
    handover.set (0, -1.0f);
    std::vector<std::pair<std::uint32_t, float>> applied;
    const auto record = [&] (std::uint32_t i, float v)
    { applied.emplace_back (i, v); };

    handover.applyChanged (record);
    EXPECT_EQ (applied, (std::vector<std::pair<std::uint32_t, float>> { { 0, -1.0f }, { 1, -1.0f }, { 2, 5.0f } }));

    applied.clear();
    handover.applyChanged (record);
    EXPECT_TRUE (applied.empty());
}
