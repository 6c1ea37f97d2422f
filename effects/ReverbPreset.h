#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

/** One value of a preset, named by its parameter. */
struct PresetValue
{
    std::uint32_t parameter; // the engine's parameter index
    float value;
};

namespace reverbpreset
{
// Never defined: a preset table that names a parameter twice, names one
// outside the engine, or leaves one out fails to compile, since it is
// initialised as a constant expression and this call is not one.
void everyParameterExactlyOnce();
} // namespace reverbpreset

/** A named setting of every parameter of an engine with NumParameters
    parameters, written as (parameter, value) pairs and kept by index. */
template <std::size_t NumParameters>
struct ReverbPreset
{
    const char* name;
    std::array<float, NumParameters> values; // by parameter index

    constexpr ReverbPreset (const char* presetName, std::initializer_list<PresetValue> named)
        : name (presetName), values {}
    {
        std::array<bool, NumParameters> given {};

        for (const auto& v : named)
        {
            if (v.parameter >= NumParameters || given[v.parameter])
                reverbpreset::everyParameterExactlyOnce();

            given[v.parameter] = true;
            values[v.parameter] = v.value;
        }

        for (const bool g : given)
            if (! g)
                reverbpreset::everyParameterExactlyOnce();
    }
};

/** Presets under one name, as a bank list shows them. */
template <std::size_t NumParameters, std::size_t NumPresets>
struct ReverbBank
{
    const char* name;
    std::array<ReverbPreset<NumParameters>, NumPresets> presets;
};
