#pragma once

#include "effects/ReverbRoomDSP.h"

#include <array>

/** A named setting of every room parameter, by parameter index. */
struct RoomPreset
{
    const char* name;
    std::array<float, numRoomParameters> values;
};

/** Five presets under one name. */
struct RoomBank
{
    const char* name;
    std::array<RoomPreset, 5> presets;
};

/** The room panel's banks: "Small", "Medium", "Large", "Halls", "Effects".
    Every preset has Dry Level 80, Early Level 10, Early Send 20, Late Level
    20, High Cut 16000 and Low Cut 4; "Vocal Hall" equals the engine's
    defaults. */
extern const std::array<RoomBank, 5> roomBanks;
