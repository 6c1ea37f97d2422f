// The early engine's output on a fixed input, captured from the engine as it
// stood before its parameter hand-over and tap lines were reworked: any change
// to the engine's plumbing must leave every output bit as it was.
#include "effects/ReverbEarefDSP.h"

#include "support/GoldenOutput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
struct Step
{
    int blocks;
    std::vector<std::pair<std::uint32_t, float>> parameters;
    double rate; // 0: unchanged
};

std::uint64_t renderSteps (const std::vector<Step>& steps, std::vector<float>& probe)
{
    ReverbEarefDSP e (48000.0);
    golden::Lcg gen { 12345u };
    golden::Fnv fnv;
    std::vector<float> l (1024), r (1024), ol (1024), orr (1024);
    const float* in[2] { l.data(), r.data() };
    float* out[2] { ol.data(), orr.data() };

    for (const auto& step : steps)
    {
        if (step.rate > 0.0)
            e.setSampleRate (step.rate);
        for (auto [index, value] : step.parameters)
            e.setParameter (index, value);

        for (int b = 0; b < step.blocks; ++b)
        {
            for (std::size_t i = 0; i < 1024; ++i)
            {
                // Inputs span [-1, 1): doubling is exact, so the recorded input stands.
                l[i] = 2.0f * gen.next();
                r[i] = 2.0f * gen.next();
            }
            e.process (in, out, 1024);
            for (std::size_t i = 0; i < 1024; ++i)
            {
                fnv.add (ol[i]);
                fnv.add (orr[i]);
            }
            probe.push_back (ol[517]);
            probe.push_back (orr[1000]);
        }
    }
    return fnv.hash;
}
} // namespace

TEST (ReverbEarefGolden, OutputIsBitIdenticalToTheCapturedRun)
{
    const std::vector<Step> steps {
        { 3, {}, 0.0 },
        { 2, { { earefProgram, 4.0f }, { earefSize, 35.0f } }, 0.0 },
        { 2, { { earefSize, 60.0f }, { earefProgram, 7.0f }, { earefWidth, 130.0f }, { earefLowCut, 120.0f }, { earefHighCut, 6000.0f } }, 0.0 },
        { 2, { { earefDryLevel, 30.0f }, { earefWetLevel, 70.0f } }, 44100.0 },
        { 2, { { earefSize, 10.0f }, { earefProgram, 0.0f } }, 0.0 },
        { 1, { { earefProgram, 1.0f } }, 96000.0 },
        { 1, { { earefSize, 47.0f }, { earefProgram, 3.0f } }, 0.0 },
    };

    std::vector<float> probe;
    const auto hash = renderSteps (steps, probe);

    const std::uint64_t expectedHash = 2864538930716981048ull;
    // Frame 517 of the left and frame 1000 of the right output of every block.
    const std::vector<float> expectedProbe {
        -0x1.6c0754p-1f,
        0x1.5e8db4p-1f,
        -0x1.7885eep-1f,
        -0x1.95597ep-3f,
        -0x1.7d136p-2f,
        -0x1.df0d8p-2f,
        0x1.3a59c8p-1f,
        0x1.3f8106p-3f,
        0x1.b41948p-2f,
        -0x1.83c5b8p-2f,
        0x1.721a7ap-1f,
        -0x1.33b86ep-2f,
        -0x1.45b298p-4f,
        0x1.72ead2p-2f,
        -0x1.58622ap-3f,
        0x1.0941aep-5f,
        0x1.dd048p-5f,
        0x1.2b5f38p-3f,
        0x1.288f8ap-2f,
        -0x1.ec9106p-2f,
        0x1.513736p-2f,
        0x1.373e3ep-2f,
        -0x1.3f9744p-3f,
        0x1.590492p-3f,
        0x1.3c74a2p-4f,
        -0x1.1abe38p-3f
    };
    EXPECT_EQ (hash, expectedHash);
    EXPECT_EQ (probe, expectedProbe);
}
