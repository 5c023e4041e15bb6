// Loops built again for AVX2 and chosen when the program loads. Only in the g++ build: the clones'
// chooser runs while the library is relocated, before a sanitizer's runtime is ready, and clang's
// sanitizer builds crash there.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMIVAR_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LUMIVAR_AVX2_CLONES
#endif

// The same with an AVX-512 build first, for loops whose many selects and 32-bit lanes gain from
// its wider registers and mask registers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMIVAR_AVX512_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define LUMIVAR_AVX512_CLONES
#endif

// Loops written again in AVX-512 (F and BW) lanes, chosen at run time by their caller where the
// processor has them: in the g++ build alone, as the clones.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMIVAR_AVX512BW 1
#define LUMIVAR_AVX512BW_TARGET __attribute__((target("avx512f,avx512bw")))
#else
#define LUMIVAR_AVX512BW 0
#define LUMIVAR_AVX512BW_TARGET
#endif

// The same lanes with their 128- and 256-bit forms (VL) and the bit deposit (BMI2), for loops
// that take a row's last lanes under a mask; lumivar_avx512vl() says whether the processor has
// them.
#if LUMIVAR_AVX512BW
#define LUMIVAR_AVX512VL_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,bmi2")))
inline bool lumivar_avx512vl() {
    static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") &&
                                                       __builtin_cpu_supports("avx512bw") &&
                                                       __builtin_cpu_supports("avx512vl") &&
                                                       __builtin_cpu_supports("bmi2"));
    return yes;
}
#endif

// For a loop whose floating-point exception flags nobody reads: letting them go unset lets g++
// choose between worked-out candidates in vector registers. No value changes. Such a function
// calls no function of the library's headers (std::clamp, std::max): the option stops them
// being inlined.
#if defined(__GNUC__) && !defined(__clang__)
#define LUMIVAR_UNTRAPPED __attribute__((optimize("no-trapping-math")))
#else
#define LUMIVAR_UNTRAPPED
#endif
