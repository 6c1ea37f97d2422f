// Re-sizing the delay-line records inside buffers reserved beforehand, so that
// a model whose lengths follow a parameter (a room's size, a predelay) can
// change them on the audio thread without allocating.
//
// reserve() gives a record's buffer room for `capacity` samples (may allocate;
// never from the audio thread); the record keeps its length, content and
// indices. resizewithin() then does what the record's own setsize() does -
// the same content carried over or dropped, the same indices - as long as the
// new length fits the reserved room, and allocates nothing. Each returns false,
// changing nothing, when the length does not fit; the caller then falls back
// to setsize().
//
// The records do not know their reserved room: the caller keeps it.
#pragma once

#include "rvb/delay.h"

#include <cstdint>

namespace rvb
{

// Buffer room for capacity samples (capacity below the length changes nothing).
void reserve (delay_f& d, std::int32_t capacity);
void reserve (allpass_f& a, std::int32_t capacity);
void reserve (comb_f& c, std::int32_t capacity);
// n + mod as setsize (n, mod) will need it.
void reserve (allpassm_f& a, std::int32_t capacity);
void reserve (allpass2_f& a, std::int32_t capacity1, std::int32_t capacity2);
void reserve (allpass3_f& a, std::int32_t capacity1, std::int32_t capacity2, std::int32_t capacity3);

// setsize (n) within the room; n <= 0 changes nothing (and returns true).
bool resizewithin (delay_f& d, std::int32_t n, std::int32_t capacity) noexcept;
bool resizewithin (allpass_f& a, std::int32_t n, std::int32_t capacity) noexcept;
bool resizewithin (comb_f& c, std::int32_t n, std::int32_t capacity) noexcept;
bool resizewithin (allpassm_f& a, std::int32_t n, std::int32_t mod, std::int32_t capacity) noexcept;
bool resizewithin (allpass2_f& a, std::int32_t n1, std::int32_t n2, std::int32_t capacity1,
                   std::int32_t capacity2) noexcept;
bool resizewithin (allpass3_f& a, std::int32_t n1, std::int32_t mod, std::int32_t n2, std::int32_t n3,
                   std::int32_t capacity1, std::int32_t capacity2, std::int32_t capacity3) noexcept;

// A delay line that passes its input (length 0) but keeps its buffer, where
// free() would release it.
void emptywithin (delay_f& d) noexcept;

} // namespace rvb
