/*
 * Converts between C strings and Pascal strings, whose first byte is a length of at most 255, and
 * cuts text that does not fit. Copies use memmove because the in-place conversions shift text
 * within one buffer.
 */
#include "platform/core/PascalStrings.h"

#include <cstring>

void CopyCStringToPascal(const char* src, StringPtr dst, size_t dstCapacity) {
    if (!dst || dstCapacity == 0) return;
    // One byte of the buffer goes to the length.
    size_t room = dstCapacity - 1;
    if (room > 255) room = 255;
    size_t n = src ? strnlen(src, room) : 0;
    std::memmove(dst + 1, src, n);
    dst[0] = UInt8(n);
}

void CopyPascalStringToC(ConstStringPtr src, char* dst, size_t dstCapacity) {
    if (!dst || dstCapacity == 0) return;
    size_t n = src ? src[0] : 0;
    if (n > dstCapacity - 1) n = dstCapacity - 1;
    if (n) std::memmove(dst, src + 1, n);
    dst[n] = '\0';
}

void c2pstrcpy(Str255 dst, const char* src) { CopyCStringToPascal(src, dst, sizeof(Str255)); }
void p2cstrcpy(char* dst, ConstStr255Param src) { CopyPascalStringToC(src, dst, 256); }

// Needs no extra room, because the length takes the byte the terminator frees: "abc" and its zero
// become 3 and "abc".
StringPtr c2pstr(char* s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s);
    if (n > 255) n = 255;
    std::memmove(s + 1, s, n);
    s[0] = char(n);
    return reinterpret_cast<StringPtr>(s);
}

char* p2cstr(StringPtr s) {
    if (!s) return nullptr;
    size_t n = s[0];
    std::memmove(s, s + 1, n);
    s[n] = 0;
    return reinterpret_cast<char*>(s);
}

StringPtr PLstrcpy(StringPtr dst, ConstStringPtr src) {
    std::memmove(dst, src, size_t(src[0]) + 1);
    return dst;
}

StringPtr PLstrcat(StringPtr dst, ConstStringPtr src) {
    size_t n = src[0];
    // dst must be a full Str255. With 250 characters in it, only 5 of another 10 are added.
    if (n > size_t(255 - dst[0])) n = 255 - dst[0];
    std::memmove(dst + 1 + dst[0], src + 1, n);
    dst[0] = UInt8(dst[0] + n);
    return dst;
}

short PLstrcmp(ConstStringPtr a, ConstStringPtr b) {
    size_t n = a[0] < b[0] ? a[0] : b[0];
    int c = std::memcmp(a + 1, b + 1, n);
    if (c) return c < 0 ? -1 : 1;
    // When the common part is equal, the shorter string sorts first.
    return a[0] == b[0] ? 0 : (a[0] < b[0] ? -1 : 1);
}
