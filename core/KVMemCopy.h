// The core library's block fills and copies, in 32-bit words with the odd bytes handled apart.
#pragma once

#include "platform/core/MacTypes.h"

// length ÷ 4 host-order copies of value, then the value's low byte into the 0 to 3 bytes left.
void KVmemfill(UInt32 value, void* dst, UInt32 length);
// count copies of value; returns count.
UInt32 memfilll(UInt32 value, void* dst, UInt32 count);
// count copies of value at a 4-byte aligned destination.
void KVmemfill32align(UInt32 value, void* dst, UInt32 count);
void KVmemfill32alignInline(UInt32 value, void* dst, UInt32 count);
// count copies of value laid end to end from any address (4 × count bytes).
void KVmemfill32(UInt32 value, void* dst, UInt32 count);
void KVmemfill16(UInt16 value, void* dst, UInt32 count);
void KVmemfill8(UInt8 value, void* dst, UInt32 count);

// Words upward, then the tail bytes upward; overlap only with dst below src.
void KVmemcpy(void* dst, const void* src, UInt32 length);
void KVmemcpy_uint32(void* dst, const void* src, UInt32 count);
void memcpyl_tmp(void* dst, const void* src, UInt32 count);
// Correct for any overlap.
void KVmemmove(void* dst, const void* src, UInt32 length);

void KVmemcpyUP4(void* dst, const void* src, UInt32 length);
void KVmemcpyDown4(void* dst, const void* src, UInt32 length);
void KVmemMove1ByteUP(void* dst, const void* src, UInt32 length);
void KVmemMove1ByteDown(void* dst, const void* src, UInt32 length);

// count words from in to out with stores that pass the caches (where the processor has them),
// for copies too large to be read back soon; KVstorefence() orders them before what follows.
void KVstreamcopy32(const UInt32* in, long count, UInt32* out);
void KVstorefence();
