#include "core/KVUtils.h"

#include <algorithm>
#include <cstring>

#include "core/KVMemCopy.h"

void filllong(void* dst, UInt32 count, SInt32 value) {
    // A full-width count: a 16-bit running index would wrap and never end above 65,535.
    KVmemfill32(UInt32(value), dst, count);
}

void eng_filllong(void* dst, UInt16 count, SInt32 value) { KVmemfill32(UInt32(value), dst, count); }

void longfilllong(void* dst, SInt32 count, SInt32 value) {
    if (count <= 0) return;
    KVmemfill32(UInt32(value), dst, UInt32(count));
}

// ---------------------------------------------------------------------------------------------
// Sorts

namespace {

unsigned char lrswap[256];
SInt16 xrecsz = 0;

constexpr UInt32 kShortRange = 10;
constexpr int kStackDepth = 32;

// Sorts records of the current size; partition sizes in 32 bits serve both entry points.
void sortRecords(char* base, UInt32 count, SortGreaterProc greater) {
    const UInt32 size = UInt32(xrecsz);
    auto rec = [&](UInt32 i) { return base + size_t(i) * size; };
    auto gt = [&](UInt32 a, UInt32 b) { return greater(rec(a), rec(b)); };
    auto swap = [&](UInt32 a, UInt32 b) {
        if (a != b) rswap(rec(a), rec(b));
    };

    if (count > kShortRange) {
        struct Range {
            UInt32 lo, hi;
        } stack[kStackDepth];
        int top = 0;
        UInt32 lo = 0, hi = count - 1;
        for (;;) {
            swap(lo + (hi - lo) / 2, lo + 1);
            if (gt(lo, lo + 1)) swap(lo, lo + 1);
            if (gt(lo + 1, hi)) swap(lo + 1, hi);
            if (gt(lo, lo + 1)) swap(lo, lo + 1);
            const UInt32 pivot = lo + 1;
            UInt32 i = lo + 2, j = hi - 1;
            for (;;) {
                // The bounds only matter to a comparator that is not a strict order.
                while (i < hi && gt(pivot, i)) ++i;
                while (j > pivot && gt(j, pivot)) --j;
                if (j <= i) break;
                swap(i, j);
                ++i;
                --j;
            }
            swap(pivot, j);
            const UInt32 leftLo = lo, leftHi = j - 1;  // j > lo always
            const UInt32 rightLo = i, rightHi = hi;
            const UInt32 leftCount = j - lo;
            const UInt32 rightCount = i <= hi ? hi - i + 1 : 0;
            const bool leftBig = leftCount > kShortRange, rightBig = rightCount > kShortRange;
            if (leftBig && rightBig) {
                if (leftCount > rightCount) {
                    stack[top++] = {leftLo, leftHi};
                    lo = rightLo, hi = rightHi;
                } else {
                    stack[top++] = {rightLo, rightHi};
                    lo = leftLo, hi = leftHi;
                }
            } else if (leftBig) {
                lo = leftLo, hi = leftHi;
            } else if (rightBig) {
                lo = rightLo, hi = rightHi;
            } else if (top > 0) {
                --top;
                lo = stack[top].lo, hi = stack[top].hi;
            } else {
                break;
            }
        }
    }

    // Insertion pass from the end: every record after r is already in order.
    for (UInt32 r = count - 1; r-- > 0;) {
        if (!gt(r, r + 1)) continue;
        UInt32 k = r + 1;
        while (k + 1 < count && gt(r, k + 1)) ++k;
        std::rotate(rec(r), rec(r + 1), rec(k + 1));
    }
}

void sortEntry(char* base, UInt32 count, SInt16 size, SortGreaterProc greater) {
    if (count < 2 || size <= 0 || !base || !greater) return;
    xrecsz = size;
    sortRecords(base, count, greater);
}

}  // namespace

void rswap(char* a, char* b) {
    // Records larger than the swap buffer go through it in pieces.
    for (SInt32 done = 0; done < xrecsz;) {
        const SInt32 n = std::min<SInt32>(SInt32(sizeof lrswap), xrecsz - done);
        std::memcpy(lrswap, a + done, size_t(n));
        std::memcpy(a + done, b + done, size_t(n));
        std::memcpy(b + done, lrswap, size_t(n));
        done += n;
    }
}

void quicksort(char* base, UInt32 count, SInt16 size, SortGreaterProc greater) {
    sortEntry(base, count, size, greater);
}

void lquicksort(char* base, UInt32 count, SInt16 size, SortGreaterProc greater) {
    sortEntry(base, count, size, greater);
}

// ---------------------------------------------------------------------------------------------
// Text

SInt16 scnstr(const char* s, char c) {
    SInt16 i = 0;
    while (s[i] && s[i] != c) ++i;
    return i;
}

void lower(char* s, SInt16 n) {
    for (SInt16 i = 0; i < n; ++i)
        if (s[i] >= 'A' && s[i] <= 'Z') s[i] = char(s[i] - 'A' + 'a');
}

void upper(char* s, SInt16 n) {
    for (SInt16 i = 0; i < n; ++i)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = char(s[i] - 'a' + 'A');
}

bool cmpbuf(const char* a, const char* b, SInt16 n) {
    for (SInt16 i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

char* cpystr(char* dst, const char* src) {
    while ((*dst = *src++) != 0) ++dst;
    return dst;
}

char* inttotext(char* out, SInt16 v) {
    SInt32 n = v;  // wide enough for -32768
    if (n < 0) {
        *out++ = '-';
        n = -n;
    }
    char digits[8];
    int count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n);
    while (count) *out++ = digits[--count];
    *out = 0;
    return out;
}

SInt16 texttoint(const char* s) {
    bool negative = false;
    if (*s == '-') {
        negative = true;
        ++s;
    }
    UInt16 value = 0;  // 16-bit accumulation wraps like the original
    for (; *s; ++s)
        if (*s >= '0' && *s <= '9') value = UInt16(value * 10 + (*s - '0'));
    return negative ? SInt16(-SInt32(SInt16(value))) : SInt16(value);
}

namespace pstring {

unsigned char* pstrcpy(unsigned char* dst, unsigned char* src) {
    std::memmove(dst, src, size_t(src[0]) + 1);
    return dst;
}

unsigned char* pstrcat(unsigned char* dst, unsigned char* src) {
    const unsigned room = 255u - dst[0];
    const unsigned n = src[0] < room ? src[0] : room;
    std::memmove(dst + 1 + dst[0], src + 1, n);
    dst[0] = (unsigned char)(dst[0] + n);
    return dst;
}

bool pcomp(unsigned char* a, unsigned char* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

}  // namespace pstring

// ---------------------------------------------------------------------------------------------
// Colour

UInt32 TransMix(UInt32 colour, UInt32 pixel, SInt32 weight) {
    const SInt32 w = (weight - weight / 256) / 256;
    const UInt32 colourRGB = colour & 0x00FFFFFFu;
    if ((pixel >> 24) == 255) return (UInt32(255 - w) << 24) | colourRGB;

    const SInt32 t = SInt32(pixel >> 24), u = 255 - t;
    SInt32 k[3], m[3];
    for (int c = 0; c < 3; ++c) {
        const SInt32 ch = SInt32((pixel >> (16 - 8 * c)) & 0xFF);
        k[c] = 255 - (((255 - ch) * u * 257 + 32768) / 65536);
    }
    const SInt32 g = t == 0 ? 0 : 255 - (w + (((255 - w) * u * 257 + 32768) / 65536));
    for (int c = 0; c < 3; ++c) {
        const SInt32 cc = SInt32((colour >> (16 - 8 * c)) & 0xFF);
        // Arithmetic shift: the floor of the signed quotient.
        m[c] = k[c] + SInt32((SInt64(cc - k[c]) * weight + 32768) >> 16);
    }
    SInt32 trans = g;
    SInt32 out[3] = {m[0], m[1], m[2]};
    if (g != 0 && g != 255) {
        const SInt32 n = std::min({g, m[0], m[1], m[2]});
        const SInt32 f = 8355840 / (255 - n);
        for (int c = 0; c < 3; ++c) out[c] = SInt32((SInt64(m[c] - n) * f + 16384) / 32768);
        trans = n;
    }
    if (colourRGB == (pixel & 0x00FFFFFFu)) return (UInt32(trans & 0xFF) << 24) | colourRGB;
    return (UInt32(trans & 0xFF) << 24) | (UInt32(out[0] & 0xFF) << 16) |
           (UInt32(out[1] & 0xFF) << 8) | UInt32(out[2] & 0xFF);
}

UInt32 GetDoubleTime() { return 32; }

void null_bounds(Bounds* b) {
    b->min_x = b->min_y = 0x7FFFFFFF;
    b->max_x = b->max_y = -0x7FFFFFFF;
}

void add_point_to_bounds(const BPoint* p, Bounds* b) {
    b->min_x = std::min(b->min_x, p->x);
    b->min_y = std::min(b->min_y, p->y);
    b->max_x = std::max(b->max_x, p->x);
    b->max_y = std::max(b->max_y, p->y);
}

void add_bounds_to_bounds(const Bounds* a, Bounds* b) {
    b->min_x = std::min(b->min_x, a->min_x);
    b->min_y = std::min(b->min_y, a->min_y);
    b->max_x = std::max(b->max_x, a->max_x);
    b->max_y = std::max(b->max_y, a->max_y);
}

bool point_within_bounds(const BPoint* p, const Bounds* b) {
    return p->x >= b->min_x && p->x <= b->max_x && p->y >= b->min_y && p->y <= b->max_y;
}

bool bounds_outside_bounds(const Bounds* a, const Bounds* b) {
    return a->max_x < b->min_x || a->max_y < b->min_y || b->max_x < a->min_x ||
           b->max_y < a->min_y;
}

bool bounds_within_bounds(const Bounds* a, const Bounds* b) {
    return a->min_x >= b->min_x && a->max_x <= b->max_x && a->min_y >= b->min_y &&
           a->max_y <= b->max_y;
}

void Swap(int n, void* p) {
    auto* b = static_cast<unsigned char*>(p);
    std::reverse(b, b + n);
}
void short_swap(short* p) { Swap(2, p); }
void short_swap(unsigned short* p) { Swap(2, p); }
void long_swap(void* p) { Swap(4, p); }
void double_swap(void* p) { Swap(8, p); }
