// Loops built again for AVX2 and chosen when the program loads. Only in the g++ build: the clones'
// chooser runs while the library is relocated, before a sanitizer's runtime is ready, and clang's
// sanitizer builds crash there.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMIVAR_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LUMIVAR_AVX2_CLONES
#endif
