/*
 * Checks the room preset table: five banks with fixed names in a fixed order, every preset value
 * inside its parameter's range, six levels and cuts the same in every preset, 25 distinct names in
 * all, and two presets pinned to known values.
 */
#include "effects/RoomPresets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST (RoomPresets, FiveBanksOfFiveNamedPresetsInRange)
{
    // Indexed by bank position, so the bank order is checked as well as the names.
    const char* bankNames[] = { "Small", "Medium", "Large", "Halls", "Effects" };
    // A set, so a repeated preset name lowers the count checked at the end below 25.
    std::set<std::string> names;

    for (std::size_t b = 0; b < roomBanks.size(); ++b)
    {
        EXPECT_STREQ (roomBanks[b].name, bankNames[b]);
        for (const auto& preset : roomBanks[b].presets)
        {
            names.insert (preset.name);
            for (std::uint32_t i = 0; i < numRoomParameters; ++i)
            {
                EXPECT_GE (preset.values[i], roomParameters[i].minimum) << preset.name << " " << roomParameters[i].name;
                EXPECT_LE (preset.values[i], roomParameters[i].maximum) << preset.name << " " << roomParameters[i].name;
            }
            // What no preset changes.
            EXPECT_EQ (preset.values[roomDryLevel], 80.0f) << preset.name;
            EXPECT_EQ (preset.values[roomEarlyLevel], 10.0f) << preset.name;
            EXPECT_EQ (preset.values[roomEarlySend], 20.0f) << preset.name;
            EXPECT_EQ (preset.values[roomLateLevel], 20.0f) << preset.name;
            EXPECT_EQ (preset.values[roomHighCut], 16000.0f) << preset.name;
            EXPECT_EQ (preset.values[roomLowCut], 4.0f) << preset.name;
        }
    }
    EXPECT_EQ (names.size(), 25u);
}

TEST (RoomPresets, VocalHallIsTheEngineDefault)
{
    // Bank 3 is "Halls" in the order above; index 4 is its fifth preset.
    const auto& vocalHall = roomBanks[3].presets[4];
    EXPECT_STREQ (vocalHall.name, "Vocal Hall");
    EXPECT_EQ (vocalHall.values, roomDefaults);

    const auto& tunnel = roomBanks[4].presets[4];
    EXPECT_STREQ (tunnel.name, "Long Tunnel");
    const float expected[] = { 25, 50, 0, 8, 90, 0.4f, 10, 16000, 8000, 6000, 50, 500, 4 };
    // expected[0] belongs to roomSize, so 25 is the tunnel's Size; the row needs one entry for
    // each index from roomSize up.
    for (std::uint32_t i = roomSize; i < numRoomParameters; ++i)
        EXPECT_EQ (tunnel.values[i], expected[i - roomSize]) << roomParameters[i].name;
}
