#pragma once

#include <cstdint>

/** One row of an engine's parameter table: the panels take their names,
    ranges and units from here. Defaults live in each engine's constructor. */
struct ReverbParameter
{
    std::uint32_t index; // equal to the row number
    const char* name; // shown on the panel
    const char* symbol;
    float minimum;
    float maximum;
    const char* unit; // appended to the panel's value text, without a space
};
