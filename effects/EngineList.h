#pragma once

#include "effects/AbstractDSP.h"
#include "effects/ReverbParameter.h"

#include <cstdint>
#include <memory>
#include <vector>

/** One engine as the checks and measurements that cover every engine see it:
    its name, how to make one, and its parameter table. */
struct ListedEngine
{
    const char* name; // the program's effect list text, which the stage-cost report prints too
    std::unique_ptr<AbstractDSP> (*make) (double rate); // a fresh engine at its defaults
    const ReverbParameter* parameters; // the engine's table: numParameters rows
    std::uint32_t numParameters;
};

/** Every engine in effects/, once, in the order of the program's effect list.
    The allocation and parameter-boundary tests and the stage-cost benchmark
    iterate it, so an engine missing here is missing from all of them. */
const std::vector<ListedEngine>& engineList();

/** The listed engine of that name, or nullptr. */
const ListedEngine* findListedEngine (const char* name);
