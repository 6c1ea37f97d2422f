// Flush-to-zero / denormals-are-zero for the calling thread, for the lifetime of
// the guard. The processing thread holds one around its block loop so that no
// reverb tail or filter state ever runs in subnormal arithmetic, on top of the
// models' own flush points. Restores the previous mode on destruction.
// No-op on processors without these control bits.
#pragma once

namespace rvb
{

class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept;
    ~ScopedFlushDenormals();
    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

    // True when the calling thread currently flushes subnormal results and
    // operands to zero (always false where the bits do not exist).
    static bool isactive() noexcept;

private:
    unsigned int saved = 0;
};

} // namespace rvb
