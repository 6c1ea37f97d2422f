#pragma once

// Whether a test program may replace operator new and delete. The sanitizer
// runtimes own them: clang's ThreadSanitizer defines them in a static library
// (a replacement would be a second definition), and AddressSanitizer pairs
// every allocation with its own kind of release, which a replacement that
// frees with free() breaks for the variants it does not replace. There the
// tests that count allocations are skipped; they run in every other build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZUN_CAN_REPLACE_NEW 0
#endif
#if ! defined(ZUN_CAN_REPLACE_NEW) && defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define ZUN_CAN_REPLACE_NEW 0
#endif
#endif
#ifndef ZUN_CAN_REPLACE_NEW
#define ZUN_CAN_REPLACE_NEW 1
#endif
