#pragma once

#include <cstdint>

/** Every colour the program paints with, as 0xAARRGGBB. Nothing else in the
    code spells a colour value out. */
namespace palette
{
constexpr std::uint32_t black = 0xff000000; // dialog background, slider background, selected list text
constexpr std::uint32_t white = 0xffffffff; // name labels, list text
constexpr std::uint32_t grey = 0xff808080; // panel outline, waveform centre lines
constexpr std::uint32_t yellowGreen = 0xffadff2f; // value labels, information and status text
constexpr std::uint32_t lightBlue = 0xffadd8e6; // host field outline, selected list row
constexpr std::uint32_t orange = 0xffffa500; // slider track and knob fill
constexpr std::uint32_t slate = 0xff273237; // waveform background
constexpr std::uint32_t waveformYellow = 0xfffafa1e; // waveform trace
} // namespace palette
