// Basic toolbox types used throughout the older code.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;

// A byte, not a bool: storing 256 leaves 0, so a wide value must be compared with zero first.
typedef unsigned char Boolean;
typedef SInt16 OSErr;
typedef SInt32 OSStatus;

typedef char* Ptr;
// Points to the master pointer, so *h must be read again after anything that may move the block.
typedef Ptr* Handle;
// Signed, which lets the memory calls detect a negative size.
typedef long Size;

typedef UInt32 FourCharCode;
typedef FourCharCode OSType;
typedef FourCharCode ResType;

// Fixed and Fract are one type to the compiler, so mixing them up goes unnoticed.
typedef SInt32 Fixed;  // 16.16
typedef SInt32 Fract;  // 2.30
typedef Fixed* FixedPtr;

typedef long (*ProcPtr)();

// One length byte and up to 255 characters; the shorter types are laid out alike.
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str32[33];
typedef unsigned char Str31[32];
typedef unsigned char Str27[28];
typedef unsigned char Str15[16];
typedef unsigned char* StringPtr;
typedef StringPtr* StringHandle;
typedef const unsigned char* ConstStringPtr;
typedef const unsigned char* ConstStr255Param;
typedef const unsigned char* ConstStr63Param;
typedef const unsigned char* ConstStr31Param;
typedef const unsigned char* ConstStr15Param;

struct Point {
    short v;
    short h;
};
typedef Point* PointPtr;

// Brace initialisers follow this order, with top before left.
struct Rect {
    short top;
    short left;
    short bottom;
    short right;
};
typedef Rect* RectPtr;

// A colour of three 16-bit channels (65,535 full).
struct RGBColor {
    unsigned short red;
    unsigned short green;
    unsigned short blue;
};

constexpr OSErr noErr = 0;

// Builds a four-character code from its text, first character in the high byte.
constexpr FourCharCode FOUR_CHAR_CODE(const char (&s)[5]) {
    // Going through UInt8 stops characters above 0x7F from sign-extending over the others. "PTR!"
    // gives 0x50545221.
    return (FourCharCode(UInt8(s[0])) << 24) | (FourCharCode(UInt8(s[1])) << 16) |
           (FourCharCode(UInt8(s[2])) << 8) | FourCharCode(UInt8(s[3]));
}
