/*
 * Fills and copies memory in 32-bit words, with separate loops for bytes that do not make up a
 * word. Words go through load32 and store32, so neither address has to be aligned. KVmemmove
 * compares the two addresses and picks a copy that runs in the direction an overlap needs; the
 * other copies leave that choice to the caller.
 */
#include "core/KVMemCopy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <cstring>

namespace {

// Unaligned 32-bit accesses, each one a single word read or write.
inline UInt32 load32(const UInt8* p) {
    // memcpy makes the access valid at any address, where reading through a cast UInt32 pointer
    // would need alignment.
    UInt32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store32(UInt8* p, UInt32 v) { std::memcpy(p, &v, 4); }

inline UInt8* bytes(void* p) { return static_cast<UInt8*>(p); }
inline const UInt8* bytes(const void* p) { return static_cast<const UInt8*>(p); }

void wordsUp(UInt8* d, const UInt8* s, UInt32 words) {
    for (UInt32 i = 0; i < words; ++i) store32(d + 4 * i, load32(s + 4 * i));
}

void bytesUp(UInt8* d, const UInt8* s, UInt32 n) {
    for (UInt32 i = 0; i < n; ++i) d[i] = s[i];
}

}  // namespace

void KVmemfill(UInt32 value, void* dst, UInt32 length) {
    UInt8* d = bytes(dst);
    const UInt32 words = length / 4;
    for (UInt32 i = 0; i < words; ++i) store32(d + 4 * i, value);
    for (UInt32 i = words * 4; i < length; ++i) d[i] = UInt8(value);
}

UInt32 memfilll(UInt32 value, void* dst, UInt32 count) {
    KVmemfill32align(value, dst, count);
    return count;
}

void KVmemfill32alignInline(UInt32 value, void* dst, UInt32 count) {
    UInt8* d = bytes(dst);
    for (UInt32 i = 0; i < count; ++i) store32(d + 4 * i, value);
}

void KVmemfill32align(UInt32 value, void* dst, UInt32 count) {
    KVmemfill32alignInline(value, dst, count);
}

void KVmemfill32(UInt32 value, void* dst, UInt32 count) {
    UInt8* d = bytes(dst);
    const unsigned k = unsigned(reinterpret_cast<uintptr_t>(d) & 3);
    // A count of 0 must leave here too, since count - 1 below would wrap to a huge number of
    // words.
    if (k == 0 || count == 0) {
        KVmemfill32alignInline(value, d, count);
        return;
    }
    UInt8 v[4];
    std::memcpy(v, &value, 4);
    // Head up to the boundary, aligned words of the rotated value, then the tail.
    for (unsigned i = 0; i < 4 - k; ++i) d[i] = v[i];
    UInt8 rotated[4];
    // With the address one past a boundary (k = 1) and bytes v0 v1 v2 v3, the head takes v0 v1 v2,
    // the aligned words hold v3 v0 v1 v2, and the tail writes the last v3. Two copies are then 3 +
    // 4 + 1 = 8 bytes.
    for (unsigned i = 0; i < 4; ++i) rotated[i] = v[(4 - k + i) & 3];
    UInt32 rot;
    std::memcpy(&rot, rotated, 4);
    UInt8* mid = d + (4 - k);
    KVmemfill32alignInline(rot, mid, count - 1);
    UInt8* tail = mid + 4 * (count - 1);
    for (unsigned i = 0; i < k; ++i) tail[i] = v[4 - k + i];
}

void KVmemfill16(UInt16 value, void* dst, UInt32 count) {
    UInt8* d = bytes(dst);
    UInt8 v[2];
    std::memcpy(v, &value, 2);
    const UInt32 total = count * 2;
    UInt32 i = 0;
    // Units up to the next word boundary (an odd address leaves the pattern shifted by a byte).
    while (i < total && (reinterpret_cast<uintptr_t>(d + i) & 3) != 0) {
        d[i] = v[i & 1];
        ++i;
    }
    // The parity of i carries the pattern's phase on. At an address three past a boundary the head
    // writes v0, the word is v1 v0 v1 v0, and the tail starts again at v1.
    UInt8 pat[4] = {v[i & 1], v[(i + 1) & 1], v[i & 1], v[(i + 1) & 1]};
    UInt32 word;
    std::memcpy(&word, pat, 4);
    const UInt32 words = (total - i) / 4;
    KVmemfill32alignInline(word, d + i, words);
    i += words * 4;
    for (; i < total; ++i) d[i] = v[i & 1];
}

void KVmemfill8(UInt8 value, void* dst, UInt32 count) {
    UInt8* d = bytes(dst);
    UInt32 i = 0;
    while (i < count && (reinterpret_cast<uintptr_t>(d + i) & 3) != 0) d[i++] = value;
    const UInt32 words = (count - i) / 4;
    // The multiplication repeats the byte four times: 0xAB becomes 0xABABABAB.
    KVmemfill32alignInline(0x01010101u * value, d + i, words);
    i += words * 4;
    for (; i < count; ++i) d[i] = value;
}

void KVmemcpy(void* dst, const void* src, UInt32 length) {
    const UInt32 words = length / 4;
    wordsUp(bytes(dst), bytes(src), words);
    bytesUp(bytes(dst) + 4 * words, bytes(src) + 4 * words, length & 3);
}

void memcpyl_tmp(void* dst, const void* src, UInt32 count) {
    UInt8* d = bytes(dst);
    const UInt8* s = bytes(src);
    UInt32 i = 0;
    for (; i + 4 <= count; i += 4) {
        const UInt32 a = load32(s + 4 * i), b = load32(s + 4 * i + 4), c = load32(s + 4 * i + 8),
                     e = load32(s + 4 * i + 12);
        store32(d + 4 * i, a);
        store32(d + 4 * i + 4, b);
        store32(d + 4 * i + 8, c);
        store32(d + 4 * i + 12, e);
    }
    // The groups of four run upward but the 0 to 3 words left run downward, so this copy is not
    // for overlapping ranges.
    for (UInt32 j = count; j > i; --j) store32(d + 4 * (j - 1), load32(s + 4 * (j - 1)));
}

void KVmemcpy_uint32(void* dst, const void* src, UInt32 count) { memcpyl_tmp(dst, src, count); }

void KVmemcpyUP4(void* dst, const void* src, UInt32 length) { KVmemcpy(dst, src, length); }

// Starts from the highest address, tail bytes before words, so that with dst above src a source
// byte is read before a store can cover it.
void KVmemcpyDown4(void* dst, const void* src, UInt32 length) {
    UInt8* d = bytes(dst);
    const UInt8* s = bytes(src);
    const UInt32 words = length / 4;
    for (UInt32 i = length; i > words * 4; --i) d[i - 1] = s[i - 1];
    for (UInt32 w = words; w > 0; --w) store32(d + 4 * (w - 1), load32(s + 4 * (w - 1)));
}

void KVmemMove1ByteUP(void* dst, const void* src, UInt32 length) {
    bytesUp(bytes(dst), bytes(src), length);
}

void KVmemMove1ByteDown(void* dst, const void* src, UInt32 length) {
    UInt8* d = bytes(dst);
    const UInt8* s = bytes(src);
    for (UInt32 i = length; i > 0; --i) d[i - 1] = s[i - 1];
}

void KVmemmove(void* dst, const void* src, UInt32 length) {
    if (length == 0 || dst == src) return;
    // With dst below src the copy must run upward, with dst above it downward. For dst = src + 2,
    // a byte copy going up would overwrite the third byte before reading it and repeat the first
    // two throughout.
    const intptr_t dist = reinterpret_cast<intptr_t>(dst) - reinterpret_cast<intptr_t>(src);
    if (dist <= -32)
        KVmemcpy(dst, src, length);
    else if (dist <= -4)
        KVmemcpyUP4(dst, src, length);
    else if (dist < 0)
        KVmemMove1ByteUP(dst, src, length);
    else if (dist < 4)
        KVmemMove1ByteDown(dst, src, length);
    else
        KVmemcpyDown4(dst, src, length);
}

void KVstreamcopy32(const UInt32* in, long count, UInt32* out) {
#if defined(__SSE2__)
    long i = 0;
    // The streaming store needs a 16-byte aligned destination, so single words go first: an
    // address 4 past a boundary takes three of them. The source may stay unaligned because it is
    // read with the unaligned load.
    for (; i < count && (reinterpret_cast<std::uintptr_t>(out + i) & 15); ++i) out[i] = in[i];
    for (; i + 4 <= count; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
    for (; i < count; ++i) out[i] = in[i];
#else
    std::memcpy(out, in, size_t(count) * 4);
#endif
}

void KVstorefence() {
#if defined(__SSE2__)
    // Streaming stores are weakly ordered; without the fence, a later store, such as a flag saying
    // the data is ready, could become visible before them.
    _mm_sfence();
#endif
}
