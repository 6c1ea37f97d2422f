#pragma once

// Whether a test program may replace operator new and delete. Clang's
// ThreadSanitizer runtime defines them itself in a static library, so a
// replacement would be a second definition; there the tests that count
// allocations are skipped (they run in every other build).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZUN_CAN_REPLACE_NEW 0
#endif
#endif
#ifndef ZUN_CAN_REPLACE_NEW
#define ZUN_CAN_REPLACE_NEW 1
#endif
