// Multichannel sample buffer with 32-byte-aligned channel blocks.
#pragma once

#include <cstdint>

namespace rvb
{

// Owns one aligned block per channel. alloc() always makes exactly one channel;
// both channel pointers then point at it. Not copyable: it owns raw blocks.
class slot_f
{
public:
    slot_f() = default;
    virtual ~slot_f();
    slot_f (const slot_f&) = delete;
    slot_f& operator= (const slot_f&) = delete;

    // Replaces the buffer by one zero-filled channel of `size` samples; size <= 0
    // does nothing. May allocate: never call from the audio thread. On failure it
    // writes "slot::alloc(size, 1) bad_alloc" to stderr, leaves the buffer empty
    // and throws std::bad_alloc.
    void alloc (std::int32_t size);
    // Channel `index`; channel 0 when index is not below the channel count; null
    // for an empty buffer. Negative indices are not valid.
    float* getchannel (std::int32_t index) const;
    // Zero-fills every channel; nothing happens on an empty buffer.
    void mute();
    // Releases every block and the table; all fields become zero.
    void free();

    float* L = nullptr;
    float* R = nullptr;
    std::int32_t size = 0;
    std::int32_t channels = 0;
    float** table = nullptr;
};

} // namespace rvb
