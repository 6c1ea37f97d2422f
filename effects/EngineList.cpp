#include "effects/EngineList.h"

#include "effects/EchoCancellerEngine.h"
#include "effects/EqualiserDSP.h"
#include "effects/MessReverbDSP.h"
#include "effects/ReverbEarefDSP.h"
#include "effects/ReverbHallDSP.h"
#include "effects/ReverbPlateDSP.h"
#include "effects/ReverbRoomDSP.h"
#include "effects/VoiceMorphEngine.h"

#include <array>
#include <cstring>

namespace
{
template <class Engine>
std::unique_ptr<AbstractDSP> makeAt (double rate)
{
    return std::make_unique<Engine> (rate);
}

// The room prints a line per block to the standard output stream unless it is
// given a sink. The list's users are tests and benchmarks, to which those lines
// are noise (the benchmark's rows go to the standard output stream), so the
// list's room drops them; the trace itself is tested through sinks of its own.
void dropTraceLine (const char*) {}

std::unique_ptr<AbstractDSP> makeRoom (double rate)
{
    return std::make_unique<ReverbRoomDSP> (rate, dropTraceLine);
}

template <std::size_t N>
ListedEngine listed (const char* name, std::unique_ptr<AbstractDSP> (*make) (double), const std::array<ReverbParameter, N>& table)
{
    return { name, make, table.data(), (std::uint32_t) N };
}
} // namespace

const std::vector<ListedEngine>& engineList()
{
    static const std::vector<ListedEngine> list {
        listed ("Early Reverb", makeAt<ReverbEarefDSP>, earefParameters),
        listed ("Hall Reverb", makeAt<ReverbHallDSP>, hallParameters),
        listed ("Plate Reverb", makeAt<ReverbPlateDSP>, plateParameters),
        listed ("Room Reverb", makeRoom, roomParameters),
        listed ("Mess Reverb", makeAt<MessReverbDSP>, messParameters),
        listed ("EQ", makeAt<EqualiserDSP>, eqParameters),
        listed ("AEC", makeAt<EchoCancellerEngine>, aecParameters),
        // The program never tells the morph a rate; it only keeps the one it is made at.
        listed ("VoiceMorph", makeAt<VoiceMorphEngine>, morphParameters),
    };
    return list;
}

const ListedEngine* findListedEngine (const char* name)
{
    for (const auto& engine : engineList())
        if (std::strcmp (engine.name, name) == 0)
            return &engine;
    return nullptr;
}
