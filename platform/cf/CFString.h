// CoreFoundation strings: immutable and mutable sequences of UTF-16 units, their encodings,
// search, comparison and case mapping.
#pragma once

#include <string>

#include "platform/cf/CFBase.h"
#include "platform/cf/CFLocale.h"

typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;

typedef UInt32 CFStringEncoding;
enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100,
    kCFStringEncodingUTF16 = 0x0100,  // host byte order
    kCFStringEncodingUTF32LE = 0x1C000100,
    kCFStringEncodingInvalidId = 0xFFFFFFFFu,
};

enum : CFOptionFlags {
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareNonliteral = 16,  // canonically equivalent forms are equal
    kCFCompareLocalized = 32,   // the locale's collation order
};

// The encoding of plain C text on this system.
CFStringEncoding CFStringGetSystemEncoding();

// Creation: null when the bytes are not valid in the encoding.
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding enc);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding enc, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars);
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param pStr,
                                           CFStringEncoding enc);
// The program's own text as it is shown (its Pascal and C strings hold UTF-8): never null for
// bytes, a byte that begins no UTF-8 sequence standing for the character of its value, as
// QuickDraw draws it. Every name turned into shown text goes through here.
CFStringRef CFStringCreateWithShownText(const UInt8* bytes, CFIndex numBytes);
CFStringRef CFStringCreateWithShownPascalString(ConstStr255Param pStr);
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef str, CFRange range);
CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef str);
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex maxLength, CFStringRef str);

// Access.
CFIndex CFStringGetLength(CFStringRef str);
UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx);
void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer);

// Conversion out. GetBytes converts whole characters of range while they fit in maxBufLen
// bytes (a null buffer only measures); an unconvertible character becomes lossByte, or ends
// the conversion when lossByte is 0. Returns the UTF-16 units converted.
CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding enc, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen,
                         CFIndex* usedBufLen);
// False when the text does not convert or does not fit with its NUL.
Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex bufferSize, CFStringEncoding enc);
// The whole text as UTF-8, for the platform's own use; empty for null.
std::string CFStringGetUTF8(CFStringRef str);
Boolean CFStringGetPascalString(CFStringRef str, StringPtr buffer, CFIndex bufferSize,
                                CFStringEncoding enc);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding enc);
// File names are bytes on this system, kept as the text has them (no normalisation). UTF-8
// becomes its characters; a byte that begins no character becomes the lone surrogate
// U+DC00 + byte, which the file-system form turns back into that byte, so any name round-trips.
CFStringRef CFStringCreateWithFileSystemRepresentation(CFAllocatorRef, const char* buffer);
Boolean CFStringGetFileSystemRepresentation(CFStringRef str, char* buffer, CFIndex maxBufLen);
CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef str);
// Leading white space, an optional sign and decimal digits; 0 when there are none, clamped
// to the 32-bit range.
SInt32 CFStringGetIntValue(CFStringRef str);

// Editing of mutable strings.
void CFStringAppend(CFMutableStringRef str, CFStringRef appended);
void CFStringAppendCharacters(CFMutableStringRef str, const UniChar* chars, CFIndex numChars);
// Appends nothing when the text is not valid in the encoding.
void CFStringAppendCString(CFMutableStringRef str, const char* cStr, CFStringEncoding enc);
void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef inserted);
void CFStringDelete(CFMutableStringRef str, CFRange range);
void CFStringReplace(CFMutableStringRef str, CFRange range, CFStringRef replacement);
void CFStringReplaceAll(CFMutableStringRef str, CFStringRef replacement);
// Literal matches only (kCFCompareBackwards searches from the end); returns the count.
CFIndex CFStringFindAndReplace(CFMutableStringRef str, CFStringRef find, CFStringRef replacement,
                               CFRange range, CFOptionFlags options);
void CFStringUppercase(CFMutableStringRef str, CFLocaleRef locale);
void CFStringLowercase(CFMutableStringRef str, CFLocaleRef locale);

// Search: literal unit-by-unit matching, forwards or (kCFCompareBackwards) backwards.
CFRange CFStringFind(CFStringRef str, CFStringRef find, CFOptionFlags options);
Boolean CFStringFindWithOptions(CFStringRef str, CFStringRef find, CFRange range,
                                CFOptionFlags options, CFRange* result);

// Comparison by UTF-16 units, by canonical equivalence (kCFCompareNonliteral), without case
// (kCFCompareCaseInsensitive) or by the locale's collation (kCFCompareLocalized).
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options);
CFComparisonResult CFStringCompareWithOptionsAndLocale(CFStringRef a, CFStringRef b, CFRange range,
                                                       CFOptionFlags options, CFLocaleRef locale);
