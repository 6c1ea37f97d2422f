#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** One row of an engine's parameter table, which describes itself: the row
    number is the parameter's index, and the engine starts from the row's
    default. The panels take their rows from the same table. */
struct ReverbParameter
{
    const char* name; // shown on the panel
    const char* symbol;
    float minimum;
    float maximum;
    float defaultValue;
    const char* unit; // appended to the panel's value text, without a space
};

/** The defaults of a table, in index order: what an engine is built with. */
template <std::size_t NumParameters>
constexpr std::array<float, NumParameters> defaultsOf (const std::array<ReverbParameter, NumParameters>& table) noexcept
{
    std::array<float, NumParameters> out {};
    for (std::size_t i = 0; i < NumParameters; ++i)
        out[i] = table[i].defaultValue;
    return out;
}

/** A parameter rule's division, value / divisor, done in double and rounded
    once to float, as every engine's rules are. */
inline float parameterRatio (float value, double divisor) noexcept
{
    return static_cast<float> (static_cast<double> (value) / divisor);
}

/** A mix level that a parameter sets in percent: the parameter's index and the
    engine's field it sets. */
template <class Engine>
struct PercentLevel
{
    std::uint32_t index;
    float Engine::*field;
};

/** Sets the level whose parameter index is given to value / 100 and returns
    true, or returns false when no level has that index. */
template <class Engine, std::size_t NumLevels>
bool applyPercentLevel (Engine& engine, const std::array<PercentLevel<Engine>, NumLevels>& levels,
                        std::uint32_t index, float value) noexcept
{
    for (const auto& level : levels)
    {
        if (level.index == index)
        {
            engine.*(level.field) = parameterRatio (value, 100.0);
            return true;
        }
    }
    return false;
}
