// The engine list is what the allocation and parameter-boundary tests and the
// stage-cost benchmark iterate: an entry must make its engine at the rate asked
// (or those tests would run every rate at one), and names must be unique (or
// extras attached by name would land on the wrong engine).
#include "effects/EngineList.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST (EngineList, EveryEngineIsMadeAtTheRateAskedUnderANameOfItsOwn)
{
    std::set<std::string> names;
    for (const auto& listed : engineList())
    {
        EXPECT_TRUE (names.insert (listed.name).second) << listed.name << " is listed twice";
        EXPECT_EQ (findListedEngine (listed.name), &listed);
        EXPECT_GT (listed.numParameters, 0u) << listed.name;
        for (double rate : { 8000.0, 44100.0, 192000.0 })
            EXPECT_EQ (listed.make (rate)->getSampleRate(), rate) << listed.name;
    }
    EXPECT_EQ (findListedEngine ("No Process"), nullptr);
}
