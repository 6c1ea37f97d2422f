// What every engine takes at its boundary, the parameter hand-over: a value of
// -1 waiting for the first block is applied like any other, and a NaN or
// infinite value never reaches the DSP state, so a later finite value always
// brings the sound back.
#include "effects/EchoCancellerEngine.h"
#include "effects/EqualiserDSP.h"
#include "effects/MessReverbDSP.h"
#include "effects/ReverbEarefDSP.h"
#include "effects/ReverbHallDSP.h"
#include "effects/ReverbPlateDSP.h"
#include "effects/ReverbRoomDSP.h"
#include "effects/VoiceMorphEngine.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
/** One engine behind a uniform face: set a parameter, run one 1024-frame block. */
struct EngineUnderTest
{
    std::function<void (std::uint32_t, float)> set;
    std::function<void (const float* const*, float* const*)> block;
    std::shared_ptr<void> keep;
};

template <typename Engine>
EngineUnderTest wrap (std::shared_ptr<Engine> e)
{
    return { [e] (std::uint32_t i, float v)
             { e->setParameter (i, v); },
             [e] (const float* const* in, float* const* out)
             { e->process (in, out, 1024); },
             e };
}

struct EngineKind
{
    const char* name;
    std::uint32_t numParameters;
    std::function<float (std::uint32_t)> defaultOf;
    std::function<EngineUnderTest()> make;
};

void quiet (const char*) {}

std::vector<EngineKind> engineKinds()
{
    return {
        { "early", numEarefParameters, [] (std::uint32_t i)
          { return earefDefaults[i]; },
          []
          { return wrap (std::make_shared<ReverbEarefDSP> (48000.0)); } },
        { "hall", numHallParameters, [] (std::uint32_t i)
          { return hallDefaults[i]; },
          []
          { return wrap (std::make_shared<ReverbHallDSP> (48000.0)); } },
        { "plate", numPlateParameters, [] (std::uint32_t i)
          { return plateDefaults[i]; },
          []
          { return wrap (std::make_shared<ReverbPlateDSP> (48000.0)); } },
        { "room", numRoomParameters, [] (std::uint32_t i)
          { return roomDefaults[i]; },
          []
          { return wrap (std::make_shared<ReverbRoomDSP> (48000.0, quiet)); } },
        { "mess", numMessParameters, [] (std::uint32_t i)
          { return messDefaults[i]; },
          []
          { return wrap (std::make_shared<MessReverbDSP> (44100.0)); } },
        { "EQ", numEqParameters, [] (std::uint32_t i)
          { return eqDefaults[i]; },
          []
          { return wrap (std::make_shared<EqualiserDSP> (44100.0)); } },
        { "morph", numMorphParameters, [] (std::uint32_t i)
          { return morphDefaults[i]; },
          []
          { return wrap (std::make_shared<VoiceMorphEngine>()); } },
        { "AEC", numAecParameters, [] (std::uint32_t)
          { return 1.0f; },
          []
          { return wrap (std::make_shared<EchoCancellerEngine> (48000.0)); } },
    };
}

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

    for (const auto& kind : engineKinds())
        for (std::uint32_t index = 0; index < kind.numParameters; ++index)
        {
            auto engine = kind.make();
            engine.block (ins, outs);
            for (float value : bad)
            {
                engine.set (index, value);
                engine.block (ins, outs);
                engine.set (index, kind.defaultOf (index));
                bool finite = true;
                for (int k = 0; k < 3; ++k)
                {
                    engine.block (ins, outs);
                    finite = finite && allFinite (out);
                }
                EXPECT_TRUE (finite) << kind.name << ", parameter " << index << " = " << value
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
