// Small utilities of the older code: word fills, in-place record sorts, ASCII and Pascal text,
// the transparency-aware colour mix, inclusive integer bounds and byte order.
#pragma once

#include "platform/core/MacTypes.h"

void filllong(void* dst, UInt32 count, SInt32 value);
void eng_filllong(void* dst, UInt16 count, SInt32 value);
void longfilllong(void* dst, SInt32 count, SInt32 value);  // nothing when count <= 0

// greater(a, b): record a belongs after record b.
typedef bool (*SortGreaterProc)(void* a, void* b);
// Sort count records of size bytes in place, ascending.
void quicksort(char* base, UInt32 count, SInt16 size, SortGreaterProc greater);
void lquicksort(char* base, UInt32 count, SInt16 size, SortGreaterProc greater);
// Exchanges two records of the size of the sort in progress.
void rswap(char* a, char* b);

SInt16 scnstr(const char* s, char c);
void lower(char* s, SInt16 n);
void upper(char* s, SInt16 n);
bool cmpbuf(const char* a, const char* b, SInt16 n);
char* cpystr(char* dst, const char* src);
char* inttotext(char* out, SInt16 v);
SInt16 texttoint(const char* s);

namespace pstring {
unsigned char* pstrcpy(unsigned char* dst, unsigned char* src);
// Appends as much of src as fits in a 255-character string.
unsigned char* pstrcat(unsigned char* dst, unsigned char* src);
bool pcomp(unsigned char* a, unsigned char* b);
}  // namespace pstring

// Mixes colour into pixel by a 16-bit weight; pixels carry a transparency in their top byte.
UInt32 TransMix(UInt32 colour, UInt32 pixel, SInt32 weight);

// The double-click interval in ticks.
UInt32 GetDoubleTime();

inline UInt32 KV_Min(UInt32 a, UInt32 b) { return a < b ? a : b; }
inline SInt32 KV_Min(SInt32 a, SInt32 b) { return a < b ? a : b; }
inline SInt16 KV_Min(SInt16 a, SInt16 b) { return a < b ? a : b; }
inline SInt16 KV_Max(SInt16 a, SInt16 b) { return a > b ? a : b; }

// Bounds: minimum x, minimum y, maximum x, maximum y, edges included. Empty is
// (2147483647, 2147483647, -2147483647, -2147483647).
struct Bounds {
    SInt32 min_x, min_y, max_x, max_y;
};
struct BPoint {
    SInt32 x, y;
};
void null_bounds(Bounds* b);
void add_point_to_bounds(const BPoint* p, Bounds* b);
void add_bounds_to_bounds(const Bounds* a, Bounds* b);
bool point_within_bounds(const BPoint* p, const Bounds* b);
bool bounds_outside_bounds(const Bounds* a, const Bounds* b);
bool bounds_within_bounds(const Bounds* a, const Bounds* b);

// Byte order reversed in place.
void short_swap(short* p);
void short_swap(unsigned short* p);
void long_swap(void* p);
void double_swap(void* p);
void Swap(int n, void* p);
