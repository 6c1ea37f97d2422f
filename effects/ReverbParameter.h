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

/** A parameter rule's division, value / divisor, done in double and rounded
    once to float, as every engine's rules are. */
inline float parameterRatio (float value, double divisor) noexcept
{
    return static_cast<float> (static_cast<double> (value) / divisor);
}
