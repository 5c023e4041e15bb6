// Under AddressSanitizer a pool of its own memory tells it what is not handed out, so that a
// read after free of a pooled piece, or an overflow into a free neighbour, is reported as the
// system allocator's would be. Without the sanitizer these do nothing.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define LUMIVAR_POOL_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIVAR_POOL_POISONING 1
#endif
#endif
#ifdef LUMIVAR_POOL_POISONING
#include <sanitizer/asan_interface.h>
#endif

inline void poisonPoolBytes([[maybe_unused]] const void* p, [[maybe_unused]] size_t n) {
#ifdef LUMIVAR_POOL_POISONING
    __asan_poison_memory_region(p, n);
#endif
}
inline void unpoisonPoolBytes([[maybe_unused]] const void* p, [[maybe_unused]] size_t n) {
#ifdef LUMIVAR_POOL_POISONING
    __asan_unpoison_memory_region(p, n);
#endif
}
