// The hall and room engines' output on a fixed input, captured from the
// engines before their per-frame loops were made cheaper: any rework of the
// models' inner loops must leave every output bit as it was. Each case feeds
// seeded noise, then one impulse and silence (the tail), in blocks of varying
// size.
#include "effects/ReverbHallDSP.h"
#include "effects/ReverbRoomDSP.h"
#include "effects/RoomPresets.h"
#include "rvb/util.h"

#include "support/GoldenOutput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <array>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
enum class Engine
{
    hall,
    room
};

struct GoldenCase
{
    const char* name;
    Engine engine;
    double rate;
    std::vector<std::pair<std::uint32_t, float>> parameters;
    std::uint64_t expectedHash;
};

std::ostream& operator<< (std::ostream& os, const GoldenCase& c) { return os << c.name; }

std::vector<std::pair<std::uint32_t, float>> roomPreset (const char* name)
{
    for (const auto& bank : roomBanks)
        for (const auto& preset : bank.presets)
            if (std::string (preset.name) == name)
            {
                std::vector<std::pair<std::uint32_t, float>> values;
                for (std::uint32_t i = 0; i < numRoomParameters; ++i)
                    values.emplace_back (i, preset.values[i]);
                return values;
            }
    ADD_FAILURE() << "no room preset " << name;
    return {};
}

std::vector<std::pair<std::uint32_t, float>> hallValues (const std::array<float, numHallParameters>& v)
{
    std::vector<std::pair<std::uint32_t, float>> values;
    for (std::uint32_t i = 0; i < numHallParameters; ++i)
        values.emplace_back (i, v[i]);
    return values;
}

// "Great Hall".
const std::array<float, numHallParameters> greatHall { 80, 10, 20, 50, 90, 20, 95, 4, 750, 2.5f, 5500, 4000, 0.3f, 2.6f, 22, 3.8f, 20, 15 };
// The smallest hall with Wander and Modulation at 0: the spin combs have no
// length, the lines get the engine's stand-in modulation depth and, at 48 kHz,
// the short lines' modulation rooms differ, so each line works out its own
// read position.
const std::array<float, numHallParameters> stillHall { 60, 30, 40, 10, 140, 0, 40, 50, 300, 0.6f, 12000, 9000, 1.1f, 0, 0, 0.6f, 70, 0 };

template <typename E>
std::uint64_t render (E& engine, const std::vector<std::pair<std::uint32_t, float>>& parameters)
{
    for (auto [index, value] : parameters)
        engine.setParameter (index, value);

    constexpr int noiseFrames = 96000;
    constexpr int tailFrames = 48000;
    const std::uint32_t sizes[] { 1024, 700, 77, 1, 190, 256, 513 };
    golden::Lcg gen { 2024u };
    golden::Fnv fnv;
    std::vector<float> l (1024), r (1024), ol (1024), orr (1024);
    const float* in[2] { l.data(), r.data() };
    float* out[2] { ol.data(), orr.data() };
    int done = 0;
    for (std::size_t b = 0; done < noiseFrames + tailFrames; ++b)
    {
        const std::uint32_t n = sizes[b % std::size (sizes)];
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const int frame = done + (int) i;
            const bool noise = frame < noiseFrames;
            l[i] = noise ? gen.next() : (frame == noiseFrames ? 1.0f : 0.0f);
            r[i] = noise ? gen.next() : (frame == noiseFrames ? -0.5f : 0.0f);
        }
        engine.process (in, out, n);
        for (std::uint32_t i = 0; i < n; ++i)
        {
            fnv.add (ol[i]);
            fnv.add (orr[i]);
        }
        done += (int) n;
    }
    return fnv.hash;
}

class ReverbHallRoomGolden : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (ReverbHallRoomGolden, OutputIsBitIdenticalToTheCapturedRun)
{
    const GoldenCase& c = GetParam();
    // The room's noise source draws from the library's process-wide sequence.
    rvb::rand15reset();
    std::uint64_t hash = 0;
    if (c.engine == Engine::hall)
    {
        ReverbHallDSP e (c.rate);
        hash = render (e, c.parameters);
    }
    else
    {
        ReverbRoomDSP e (c.rate, [] (const char*) {}); // its trace lines are not under test
        hash = render (e, c.parameters);
    }
    EXPECT_EQ (hash, c.expectedHash);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ReverbHallRoomGolden,
    ::testing::Values (GoldenCase { "hall_defaults_48k", Engine::hall, 48000.0, {}, 275629782632077911ull },
                       GoldenCase { "hall_defaults_44k1", Engine::hall, 44100.0, {}, 3831244005192780489ull },
                       GoldenCase { "hall_great_hall_48k", Engine::hall, 48000.0, hallValues (greatHall), 9728487171955782738ull },
                       GoldenCase { "hall_great_hall_44k1", Engine::hall, 44100.0, hallValues (greatHall), 17456414847117211859ull },
                       GoldenCase { "hall_still_small_8k", Engine::hall, 8000.0, hallValues (stillHall), 15242052334108420108ull },
                       GoldenCase { "hall_still_small_48k", Engine::hall, 48000.0, hallValues (stillHall), 13610627076004726183ull },
                       GoldenCase { "room_defaults_48k", Engine::room, 48000.0, {}, 4454579592825568104ull },
                       GoldenCase { "room_defaults_44k1", Engine::room, 44100.0, {}, 5189287494559548219ull },
                       GoldenCase { "room_large_dark_48k", Engine::room, 48000.0, roomPreset ("Large Dark Room"), 6239099886071483954ull },
                       GoldenCase { "room_long_tunnel_44k1", Engine::room, 44100.0, roomPreset ("Long Tunnel"), 17897383050633602271ull },
                       GoldenCase { "room_small_bright_8k", Engine::room, 8000.0, roomPreset ("Small Bright Room"), 5865762783737840288ull }),
    [] (const ::testing::TestParamInfo<GoldenCase>& p)
    { return std::string (p.param.name); });

} // namespace
