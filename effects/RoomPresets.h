#pragma once

#include "effects/ReverbPreset.h"
#include "effects/ReverbRoomDSP.h"

#include <array>

using RoomPreset = ReverbPreset<numRoomParameters>;
using RoomBank = ReverbBank<numRoomParameters, 5>;

/** The room panel's banks: "Small", "Medium", "Large", "Halls", "Effects".
    Every preset has Dry Level 80, Early Level 10, Early Send 20, Late Level
    20, High Cut 16000 and Low Cut 4; "Vocal Hall" equals the engine's
    defaults. */
extern const std::array<RoomBank, 5> roomBanks;
