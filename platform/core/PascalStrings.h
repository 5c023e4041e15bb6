// Pascal strings: a length byte followed by up to 255 characters.
#pragma once

#include "platform/core/MacTypes.h"

// Copies a C string into a Pascal string of dstCapacity bytes (length byte included),
// truncating to what fits (at most 255 characters).
void CopyCStringToPascal(const char* src, StringPtr dst, size_t dstCapacity = sizeof(Str255));
// Copies a Pascal string into a C string of dstCapacity bytes, truncating and terminating.
void CopyPascalStringToC(ConstStringPtr src, char* dst, size_t dstCapacity);
void c2pstrcpy(Str255 dst, const char* src);
void p2cstrcpy(char* dst, ConstStr255Param src);  // dst must hold 256 bytes

// In-place conversions.
StringPtr c2pstr(char* s);
char* p2cstr(StringPtr s);

inline UInt8 PLstrlen(ConstStringPtr s) { return s ? s[0] : 0; }
// Copies a whole Pascal string (dst must hold src[0] + 1 bytes).
StringPtr PLstrcpy(StringPtr dst, ConstStringPtr src);
// Appends, truncating the result at 255 characters.
StringPtr PLstrcat(StringPtr dst, ConstStringPtr src);
// Byte-wise comparison: negative, zero or positive like strcmp.
short PLstrcmp(ConstStringPtr a, ConstStringPtr b);
