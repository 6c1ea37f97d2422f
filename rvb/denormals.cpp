/*
 * Sets the SSE control register's flush-to-zero and denormals-are-zero bits for the guard's
 * lifetime, then writes the saved register value back on destruction. Where the register is
 * absent, the guard does nothing and isactive() returns false.
 */
#include "rvb/denormals.h"

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#define RVB_HAVE_MXCSR 1
#include <pmmintrin.h>
#include <xmmintrin.h>
#else
#define RVB_HAVE_MXCSR 0
#endif

namespace rvb
{

#if RVB_HAVE_MXCSR
namespace
{
constexpr unsigned int kFtz = 0x8000u; // MXCSR bit 15: flush results to zero
constexpr unsigned int kDaz = 0x0040u; // MXCSR bit 6: treat subnormal operands as zero
} // namespace

ScopedFlushDenormals::ScopedFlushDenormals() noexcept : saved (_mm_getcsr())
{
    // OR-ing keeps the other saved settings, such as rounding mode and exception masks.
    _mm_setcsr (saved | kFtz | kDaz);
}

ScopedFlushDenormals::~ScopedFlushDenormals()
{
    _mm_setcsr (saved);
}

bool ScopedFlushDenormals::isactive() noexcept
{
    // Both bits must be set; only one of them gives false.
    return (_mm_getcsr() & (kFtz | kDaz)) == (kFtz | kDaz);
}
#else
ScopedFlushDenormals::ScopedFlushDenormals() noexcept = default;
ScopedFlushDenormals::~ScopedFlushDenormals() = default;
bool ScopedFlushDenormals::isactive() noexcept { return false; }
#endif

} // namespace rvb
