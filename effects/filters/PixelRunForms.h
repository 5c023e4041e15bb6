// The pixel kernels' runs (PixelKernels.cpp) in each of their forms: one word at a time, and in
// 256-bit and 512-bit vector lanes where the processor has them. The passes take the widest the
// processor has; each form gives the same words. lanes: the bytes of each word written, the
// others kept from the middle (or original) word.
#pragma once

#include "platform/core/MacTypes.h"

namespace pixel_runs {

// Whether the processor has the 256-bit lanes (AVX2) and the 512-bit ones (AVX-512 with bytes).
bool wide_lanes();
bool widest_lanes();

// The column pass's [1 2 1] / 4 of three rows' n words, a above b above c, into out.
void column_run_base(const UInt32* a, const UInt32* b, const UInt32* c, UInt32* out, long n,
                     UInt32 lanes);
// The row pass's [1 2 1] / 4 of a row's n words s apart, the neighbours clamped to the row.
void row_run_base(const UInt32* in, UInt32* out, long n, long s, UInt32 lanes);
// blurred moved from current toward itself by F / 65536 (|F| below 2^22), in place.
void interpolate_base(const UInt32* current, UInt32* blurred, long w, int F, UInt32 lanes);
// The sharpen's (u and n the weights above and below, under 2^22), or the high-pass's, blend of
// a row's original words with their blur, into blurred.
void combine_narrow(bool highpass, const UInt32* original, UInt32* blurred, long w, int u, int n,
                    UInt32 lanes);

#if defined(__x86_64__) || defined(__i386__)
// The 256-bit forms; only where wide_lanes(). Declared with the units they are made for, as
// they are defined.
[[gnu::target("avx2")]] void column_run_wide(const UInt32* a, const UInt32* b, const UInt32* c,
                                             UInt32* out, long n, UInt32 lanes);
[[gnu::target("avx2")]] void row_run_wide(const UInt32* in, UInt32* out, long n, long s,
                                          UInt32 lanes);
[[gnu::target("avx2")]] void interpolate_wide(const UInt32* current, UInt32* blurred, long w, int F,
                                              UInt32 lanes);
[[gnu::target("avx2")]] void combine_wide(bool highpass, const UInt32* original, UInt32* blurred,
                                          long w, int u, int n, UInt32 lanes);
// The 512-bit forms; only where widest_lanes().
[[gnu::target("avx512bw")]] void column_run_512(const UInt32* a, const UInt32* b, const UInt32* c,
                                                UInt32* out, long n, UInt32 lanes);
[[gnu::target("avx512bw")]] void row_run_512(const UInt32* in, UInt32* out, long n, long s,
                                             UInt32 lanes);
#endif

}  // namespace pixel_runs
