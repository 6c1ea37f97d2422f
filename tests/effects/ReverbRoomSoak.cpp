// Corner soak of the room reverb: every parameter at its minimum and at its
// maximum (the others at their defaults), and the bass-boost corner (smallest
// Size, shortest Decay, most Low Boost), at 8000, 44100 and 48000 Hz. Each
// gets 2 s of noise and then up to 30 s of silence: the output stays finite,
// its peak stays below 4, and it falls 60 dB below the peak it had during the
// noise. The silence is rendered only until that has been seen and has held
// for half a second, which keeps the run short for the quickly decaying
// corners without letting a late blow-up slip by.
#include "effects/ReverbRoomDSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Corner
{
    std::string name;
    std::vector<std::pair<RoomParameterIndex, float>> values;
};

std::vector<Corner> corners()
{
    std::vector<Corner> list;
    for (std::uint32_t i = 0; i < numRoomParameters; ++i)
    {
        const auto& p = roomParameters[i];
        std::string name;
        for (const char* c = p.symbol; *c != '\0'; ++c)
            if (std::isalnum ((unsigned char) *c))
                name += *c;
        list.push_back ({ name + "_min", { { (RoomParameterIndex) i, p.minimum } } });
        list.push_back ({ name + "_max", { { (RoomParameterIndex) i, p.maximum } } });
    }
    list.push_back ({ "bassboost", { { roomSize, roomParameters[roomSize].minimum }, { roomDecay, roomParameters[roomDecay].minimum }, { roomLowBoost, roomParameters[roomLowBoost].maximum } } });
    return list;
}

void quiet (const char*) {}

struct SoakResult
{
    bool finite = true;
    float peak = 0.0f;
    float noisePeak = 0.0f;
    double secondsToMinus60 = -1.0; // after the noise; -1 when never reached
};

SoakResult soak (const Corner& corner, double rate)
{
    constexpr std::uint32_t block = 1024;
    constexpr double noiseSeconds = 2.0, silenceSeconds = 30.0, holdSeconds = 0.5;

    ReverbRoomDSP engine (rate, quiet);
    for (const auto& [index, value] : corner.values)
        engine.setParameter (index, value);

    std::mt19937 gen (77);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> inL (block), inR (block), outL (block), outR (block);
    const float* ins[2] { inL.data(), inR.data() };
    float* outs[2] { outL.data(), outR.data() };

    SoakResult result;
    const auto noiseFrames = (std::size_t) (noiseSeconds * rate);
    const auto totalFrames = noiseFrames + (std::size_t) (silenceSeconds * rate);
    const auto holdFrames = (std::size_t) (holdSeconds * rate);
    std::size_t quietSince = 0;
    bool quietNow = false;

    for (std::size_t frame = 0; frame < totalFrames; frame += block)
    {
        for (std::uint32_t k = 0; k < block; ++k)
        {
            const bool noisy = frame + k < noiseFrames;
            inL[k] = noisy ? d (gen) : 0.0f;
            inR[k] = noisy ? d (gen) : 0.0f;
        }
        engine.process (ins, outs, block);

        float blockPeak = 0.0f;
        for (std::uint32_t k = 0; k < block; ++k)
        {
            if (! std::isfinite (outL[k]) || ! std::isfinite (outR[k]))
                result.finite = false;
            blockPeak = std::max ({ blockPeak, std::fabs (outL[k]), std::fabs (outR[k]) });
        }
        result.peak = std::max (result.peak, blockPeak);

        if (! result.finite)
            break;
        if (frame < noiseFrames)
        {
            result.noisePeak = std::max (result.noisePeak, blockPeak);
            continue;
        }

        if (blockPeak < result.noisePeak * 1e-3f)
        {
            if (! quietNow)
                quietSince = frame;
            quietNow = true;
            if (frame + block - quietSince >= holdFrames)
            {
                result.secondsToMinus60 = (double) (quietSince - noiseFrames) / rate;
                break;
            }
        }
        else
        {
            quietNow = false;
        }
    }
    return result;
}

void expectSettles (const Corner& corner, double rate)
{
    SCOPED_TRACE (corner.name + " at " + std::to_string ((int) rate) + " Hz");
    const SoakResult r = soak (corner, rate);
    EXPECT_TRUE (r.finite);
    EXPECT_LT (r.peak, 4.0f);
    EXPECT_GT (r.noisePeak, 0.0f);
    EXPECT_GE (r.secondsToMinus60, 0.0) << "still above -60 dB after 30 s of silence";
}

// One test per rate, each over every corner: a test program per case would
// cost more in start-up than in sound.
class ReverbRoomSoak : public ::testing::TestWithParam<double>
{
};

TEST_P (ReverbRoomSoak, EveryCornerStaysFiniteBoundedAndDecays)
{
    for (const auto& corner : corners())
        expectSettles (corner, GetParam());
}

INSTANTIATE_TEST_SUITE_P (Rates, ReverbRoomSoak, ::testing::Values (8000.0, 44100.0, 48000.0),
                          [] (const ::testing::TestParamInfo<double>& rate)
                          { return std::to_string ((int) rate.param) + "Hz"; });

// The whole Size x Decay plane at the most Low Boost, with the boost band at
// both ends of its range and in the middle: the boosted low band never rings
// on or grows. At the lowest rate, the cheapest to render; the lengths and
// filters scale with the rate.
TEST (ReverbRoomSoakPlane, FullLowBoostEverywhereSettles)
{
    for (float size : { 8.0f, 9.0f, 10.0f, 12.0f, 16.0f, 24.0f, 32.0f })
        for (float decay : { 0.1f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 6.0f, 10.0f })
            for (float freq : { 50.0f, 400.0f, 1050.0f })
            {
                std::ostringstream name;
                name << "Size " << size << ", Decay " << decay << ", Boost Freq " << freq;
                expectSettles ({ name.str(), { { roomSize, size }, { roomDecay, decay }, { roomLowBoost, 100.0f }, { roomBoostFreq, freq } } },
                               8000.0);
            }
}
} // namespace
