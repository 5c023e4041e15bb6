/*
 * Holds text as UTF-16 units and converts it to and from bytes, file names, numbers and other
 * cases. Text comes in through decode or the more lenient file-name and shown-text paths, and goes
 * out through CFStringGetBytes, on which the C, Pascal and UTF-8 getters are built; file names
 * have a way out of their own. Ranges are clamped to the text before use, so editing and searching
 * work on positions that exist. Comparison goes to an ICU collator when a localized order is asked
 * for, and otherwise, or to settle a tie, compares units.
 */
#include "platform/cf/CFString.h"

#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "platform/cf/CFObject.h"
#include "platform/core/UTF8.h"

// Lengths and positions count UTF-16 units, not characters: U+1F600 has length 2. The units need
// not be well-formed UTF-16, since a substring or raw characters can leave half a surrogate pair,
// so code that reads them must expect a lone half.
struct __CFString : __CFObject {
    std::u16string units;
    bool isMutable = false;
};

namespace {

// Mac Roman bytes 0x80 to 0xFF; 0x00 to 0x7F are ASCII.
const UInt16 kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Where a file name's bytes that begin no UTF-8 character are kept (0x80 to 0xFF only).
constexpr UInt32 kFileSystemByteBase = 0xDC00;

bool isHighSurrogate(UInt32 u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(UInt32 u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Values below 0x10000 go in unchanged, lone surrogates included, which encodeChar relies on for
// UTF-16. Above that, 0x1F600 less 0x10000 is 0xF600; its upper bits give 0xD83D and its lower ten
// 0xDE00.
void appendScalar(std::u16string& out, UInt32 cp) {
    if (cp < 0x10000) {
        out.push_back(char16_t(cp));
    } else {
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    }
}

// Bytes in an encoding to UTF-16; false when they are not valid in it.
bool decode(const UInt8* p, size_t n, CFStringEncoding enc, std::u16string& out) {
    const UInt8* end = p + n;
    switch (enc) {
        case kCFStringEncodingUTF8:
            while (p < end) {
                UInt32 cp;
                int len = UTF8Decode(p, end, cp);
                // What was decoded so far stays in out, so a caller must drop it on false.
                if (!len) return false;
                appendScalar(out, cp);
                p += len;
            }
            return true;
        case kCFStringEncodingMacRoman:
            for (; p < end; ++p) out.push_back(*p < 0x80 ? char16_t(*p) : kMacRomanHigh[*p - 0x80]);
            return true;
        case kCFStringEncodingASCII:
            for (; p < end; ++p) {
                if (*p >= 0x80) return false;
                out.push_back(char16_t(*p));
            }
            return true;
        case kCFStringEncodingUTF16:
            if (n % 2) return false;
            for (; p < end; p += 2) {
                // Units are taken in the machine's own byte order, and copied because the bytes
                // may not be aligned. Surrogates are not checked for pairs here.
                UInt16 u;
                std::memcpy(&u, p, 2);
                out.push_back(char16_t(u));
            }
            return true;
        case kCFStringEncodingUTF32LE:
            if (n % 4) return false;
            for (; p < end; p += 4) {
                // Built byte by byte, so the result is little-endian on any machine. Surrogates
                // and values past 0x10FFFF are no characters and refuse the whole text.
                UInt32 cp = UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) |
                            (UInt32(p[3]) << 24);
                if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
                appendScalar(out, cp);
            }
            return true;
        default:
            return false;
    }
}

// One character (a scalar or a lone surrogate) in an encoding; 0 when it has no form there.
int encodeChar(UInt32 cp, bool lone, CFStringEncoding enc, UInt8* out) {
    switch (enc) {
        case kCFStringEncodingUTF8:
            return lone ? 0 : UTF8Encode(cp, out);
        case kCFStringEncodingASCII:
            if (cp >= 0x80) return 0;
            out[0] = UInt8(cp);
            return 1;
        case kCFStringEncodingMacRoman:
            if (cp < 0x80) {
                out[0] = UInt8(cp);
                return 1;
            }
            for (int i = 0; i < 128; ++i)
                if (kMacRomanHigh[i] == cp) {
                    out[0] = UInt8(0x80 + i);
                    return 1;
                }
            return 0;
        case kCFStringEncodingUTF16: {
            std::u16string u;
            appendScalar(u, cp);
            std::memcpy(out, u.data(), u.size() * 2);
            return int(u.size() * 2);
        }
        case kCFStringEncodingUTF32LE:
            if (lone) return 0;
            for (int i = 0; i < 4; ++i) out[i] = UInt8(cp >> (8 * i));
            return 4;
        default:
            return 0;
    }
}

// The new object starts with one reference, which passes to the caller.
CFStringRef makeString(std::u16string units, bool isMutable) {
    auto* s = new __CFString;
    s->units = std::move(units);
    s->isMutable = isMutable;
    return s;
}

// The location is settled first, so that len - r.location cannot be negative, and the length is
// compared with that difference because location plus length could overflow. In a text of 10
// units, (8, 5) becomes (8, 2). A negative location moves to 0 without shortening the length: (-3,
// 5) becomes (0, 5).
CFRange clampRange(CFStringRef s, CFRange r) {
    CFIndex len = CFIndex(s->units.size());
    if (r.location < 0) r.location = 0;
    if (r.location > len) r.location = len;
    if (r.length < 0) r.length = 0;
    if (r.length > len - r.location) r.length = len - r.location;
    return r;
}

std::u16string normalizedNFD(const std::u16string& s) {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
    if (U_FAILURE(err)) return s;
    // One unit can decompose into four, as U+1F82 does. On an error the text comes back
    // unnormalized, so a comparison still has something to work on.
    std::u16string out(s.size() * 4 + 4, u'\0');
    int32_t n =
        unorm2_normalize(nfd, s.data(), int32_t(s.size()), out.data(), int32_t(out.size()), &err);
    if (U_FAILURE(err)) return s;
    out.resize(size_t(n));
    return out;
}

std::u16string foldedCase(const std::u16string& s) {
    UErrorCode err = U_ZERO_ERROR;
    // Folding can lengthen text: the single unit U+FB03 becomes the three letters "ffi".
    std::u16string out(s.size() * 3 + 4, u'\0');
    int32_t n = u_strFoldCase(out.data(), int32_t(out.size()), s.data(), int32_t(s.size()),
                              U_FOLD_CASE_DEFAULT, &err);
    if (U_FAILURE(err)) return s;
    out.resize(size_t(n));
    return out;
}

// One collator for the last locale asked for: opening one is costly.
struct CachedCollator {
    std::string locale;
    UCollator* collator = nullptr;
    ~CachedCollator() {
        if (collator) ucol_close(collator);
    }
};

// The collator belongs to the cache and is closed by the next call for another locale, so callers
// must not keep or close it. Its settings last from one call to the next, so each user has to set
// the ones it depends on. After a failed opening the cache holds null, and the next call tries
// again.
UCollator* collatorFor(const char* locale) {
    static CachedCollator cache;
    if (cache.collator && cache.locale == locale) return cache.collator;
    if (cache.collator) ucol_close(cache.collator);
    UErrorCode err = U_ZERO_ERROR;
    cache.collator = ucol_open(locale, &err);
    cache.locale = locale;
    if (U_FAILURE(err)) cache.collator = nullptr;
    return cache.collator;
}

// u16string::compare promises only the sign of its result, while callers expect exactly -1, 0 or
// 1.
CFComparisonResult sign(int c) {
    return c < 0 ? kCFCompareLessThan : (c > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

// The result depends on the locale: "i" uppercases to a dotted capital under tr_TR and to "I"
// under en_US_POSIX, which also serves a null locale. The length may change too, as when U+00DF
// becomes "SS". If ICU fails, the text comes back as it was.
std::u16string caseMapped(const std::u16string& s, CFLocaleRef locale, bool upper) {
    const char* loc = CFLocaleIdentifierCString(locale);
    std::u16string out(s.size() * 3 + 4, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t n =
        upper
            ? u_strToUpper(out.data(), int32_t(out.size()), s.data(), int32_t(s.size()), loc, &err)
            : u_strToLower(out.data(), int32_t(out.size()), s.data(), int32_t(s.size()), loc, &err);
    if (U_FAILURE(err)) return s;
    out.resize(size_t(n));
    return out;
}

}  // namespace

CFStringEncoding CFStringGetSystemEncoding() { return kCFStringEncodingUTF8; }

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding enc, Boolean) {
    // Null bytes are accepted with a count of 0, which gives an empty string; invalid bytes give
    // null and never a partial string.
    if (numBytes < 0 || (!bytes && numBytes)) return nullptr;
    std::u16string u;
    if (!decode(bytes, size_t(numBytes), enc, u)) return nullptr;
    return makeString(std::move(u), false);
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef a, const char* cStr, CFStringEncoding enc) {
    if (!cStr) return nullptr;
    return CFStringCreateWithBytes(a, reinterpret_cast<const UInt8*>(cStr),
                                   CFIndex(std::strlen(cStr)), enc, false);
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
    if (numChars < 0 || (!chars && numChars)) return nullptr;
    return makeString(std::u16string(reinterpret_cast<const char16_t*>(chars), size_t(numChars)),
                      false);
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef a, ConstStr255Param pStr,
                                           CFStringEncoding enc) {
    if (!pStr) return nullptr;
    // The first byte is the length, so the text starts at the second and has at most 255 bytes.
    return CFStringCreateWithBytes(a, pStr + 1, pStr[0], enc, false);
}

// The characters come from UTF8ShownCharacters and not from decode, so bytes that are invalid in
// an encoding do not make this fail; null comes back only for a negative count or missing bytes.
CFStringRef CFStringCreateWithShownText(const UInt8* bytes, CFIndex numBytes) {
    if (numBytes < 0 || (!bytes && numBytes)) return nullptr;
    std::u16string u;
    for (UInt32 cp : UTF8ShownCharacters(bytes, size_t(numBytes))) appendScalar(u, cp);
    return makeString(std::move(u), false);
}

CFStringRef CFStringCreateWithShownPascalString(ConstStr255Param pStr) {
    return pStr ? CFStringCreateWithShownText(pStr + 1, pStr[0]) : nullptr;
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef str, CFRange range) {
    if (!str) return nullptr;
    // The range may cut a surrogate pair in two; the half then stays in the new string as a lone
    // unit.
    range = clampRange(str, range);
    return makeString(str->units.substr(size_t(range.location), size_t(range.length)), false);
}

// The text is copied, so later edits to a mutable source do not show in the copy.
CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef str) {
    return str ? makeString(str->units, false) : nullptr;
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex) {
    // makeString allocates a non-const object, so casting const away here and writing through the
    // result is allowed. The length limit a caller passes is not used, and the string grows as
    // needed.
    return const_cast<CFMutableStringRef>(makeString(std::u16string(), true));
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef str) {
    return const_cast<CFMutableStringRef>(makeString(str ? str->units : std::u16string(), true));
}

CFIndex CFStringGetLength(CFStringRef str) { return str ? CFIndex(str->units.size()) : 0; }

UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx) {
    // An index outside the text gives 0, which a NUL stored in the text also gives; compare with
    // the length to tell them apart.
    if (!str || idx < 0 || size_t(idx) >= str->units.size()) return 0;
    return str->units[size_t(idx)];
}

void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer) {
    if (!str || !buffer) return;
    // Clamping can copy fewer units than were asked for, and no terminator is added. The buffer
    // needs room for the whole clamped range.
    range = clampRange(str, range);
    std::memcpy(buffer, str->units.data() + range.location, size_t(range.length) * 2);
}

// Returns the number of units converted, not bytes; the bytes go to usedBufLen. It stops before
// the first character that does not fit or, when lossByte is 0, has no form in the encoding, so a
// caller knows all went well only when the result equals the range's length. With a null buffer it
// just measures, and maxBufLen is ignored.
CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding enc, UInt8 lossByte,
                         Boolean, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen) {
    CFIndex used = 0, converted = 0;
    if (str) {
        range = clampRange(str, range);
        const std::u16string& u = str->units;
        size_t i = size_t(range.location), end = size_t(range.location + range.length);
        while (i < end) {
            UInt32 cp = u[i];
            size_t units = 1;
            bool lone = false;
            // A pair counts only when both halves lie in the range. For 0xD83D 0xDE00 the sum is
            // 0x10000 + 0xF400 + 0x200, or 0x1F600. A range ending between them leaves the first
            // half lone.
            if (isHighSurrogate(cp) && i + 1 < end && isLowSurrogate(u[i + 1])) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
                units = 2;
            } else if (isHighSurrogate(cp) || isLowSurrogate(cp)) {
                lone = true;
            }
            UInt8 bytes[4];
            int n = encodeChar(cp, lone, enc, bytes);
            if (!n) {
                if (!lossByte) break;
                // One loss byte stands for the whole character: "a" and U+1F600 in ASCII with '?'
                // give "a?", 2 bytes for 3 units.
                bytes[0] = lossByte;
                n = 1;
            }
            // A character is written whole or not at all. With room for 4 bytes, "a" and U+1F600
            // in UTF-8 stop after "a", since 1 + 4 is more than 4.
            if (buffer && used + n > maxBufLen) break;
            if (buffer) std::memcpy(buffer + used, bytes, size_t(n));
            used += n;
            i += units;
            converted += CFIndex(units);
        }
    }
    if (usedBufLen) *usedBufLen = used;
    return converted;
}

Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex bufferSize,
                           CFStringEncoding enc) {
    if (!str || !buffer || bufferSize < 1) return false;
    CFIndex used = 0;
    CFIndex len = CFStringGetLength(str);
    // One byte is held back for the NUL, and a loss byte of 0 makes an unencodable character stop
    // the conversion. Either shortfall shows as done differing from len, and the caller then gets
    // an empty string instead of a cut one.
    CFIndex done = CFStringGetBytes(str, CFRangeMake(0, len), enc, 0, false,
                                    reinterpret_cast<UInt8*>(buffer), bufferSize - 1, &used);
    if (done != len) {
        buffer[0] = 0;
        return false;
    }
    buffer[used] = 0;
    return true;
}

Boolean CFStringGetPascalString(CFStringRef str, StringPtr buffer, CFIndex bufferSize,
                                CFStringEncoding enc) {
    if (!str || !buffer || bufferSize < 1) return false;
    // The length byte takes one place and can count to 255 at most, so a 300-byte text fails even
    // in a buffer of 512.
    CFIndex room = std::min<CFIndex>(bufferSize - 1, 255);
    CFIndex used = 0;
    CFIndex len = CFStringGetLength(str);
    CFIndex done =
        CFStringGetBytes(str, CFRangeMake(0, len), enc, 0, false, buffer + 1, room, &used);
    if (done != len) {
        buffer[0] = 0;
        return false;
    }
    buffer[0] = UInt8(used);
    return true;
}

// An upper bound, without looking at the text. In UTF-8 a single unit needs at most 3 bytes, and a
// surrogate pair needs 4 for its two units, well within 6.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding enc) {
    switch (enc) {
        case kCFStringEncodingUTF8:
            return length * 3;
        case kCFStringEncodingUTF16:
            return length * 2;
        case kCFStringEncodingUTF32LE:
            return length * 4;
        default:
            return length;
    }
}

// Does not fail on bytes that are not UTF-8, since a file name may hold them. Such a byte is kept
// as a low surrogate: 0xE9 becomes 0xDCE9, which CFStringGetFileSystemRepresentation turns back
// into 0xE9, so the name still leads to the same file.
CFStringRef CFStringCreateWithFileSystemRepresentation(CFAllocatorRef, const char* buffer) {
    if (!buffer) return nullptr;
    std::u16string units;
    const UInt8* p = reinterpret_cast<const UInt8*>(buffer);
    const UInt8* end = p + std::strlen(buffer);
    while (p < end) {
        UInt32 cp = 0;
        const int len = UTF8Decode(p, end, cp);
        if (len) {
            appendScalar(units, cp);
            p += len;
        } else {
            units.push_back(char16_t(kFileSystemByteBase + *p++));
        }
    }
    return makeString(std::move(units), false);
}

Boolean CFStringGetFileSystemRepresentation(CFStringRef str, char* buffer, CFIndex maxBufLen) {
    if (!str || !buffer || maxBufLen < 1) return false;
    const std::u16string& u = str->units;
    CFIndex used = 0;
    UInt8 bytes[4];
    for (size_t i = 0; i < u.size(); ++i) {
        int n = 0;
        const UInt32 unit = u[i];
        // This range is tested before the surrogates, because a kept byte is itself a low
        // surrogate. Other lone surrogates leave n at 0 and fail the call.
        if (unit >= kFileSystemByteBase + 0x80 && unit <= kFileSystemByteBase + 0xFF) {
            bytes[0] = UInt8(unit - kFileSystemByteBase);
            n = 1;
        } else if (isHighSurrogate(unit) && i + 1 < u.size() && isLowSurrogate(u[i + 1])) {
            n = UTF8Encode(0x10000 + ((unit - 0xD800) << 10) + (u[i + 1] - 0xDC00), bytes);
            // The second half must be skipped, as it can look like a kept byte: U+1F4C1 is 0xD83D
            // 0xDCC1, and 0xDCC1 read alone would add a stray byte 0xC1.
            ++i;
        } else if (!isHighSurrogate(unit) && !isLowSurrogate(unit)) {
            n = UTF8Encode(unit, bytes);
        }
        // A NUL would end the name early and name another file.
        if (!n || unit == 0 || used + n > maxBufLen - 1) {
            buffer[0] = 0;
            return false;
        }
        std::memcpy(buffer + used, bytes, size_t(n));
        used += n;
    }
    buffer[used] = 0;
    return true;
}

CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef str) {
    // Three bytes a unit also cover a kept byte, which needs one; the extra byte is for the NUL.
    return CFStringGetMaximumSizeForEncoding(CFStringGetLength(str), kCFStringEncodingUTF8) + 1;
}

// Reads leading blanks, one sign and then digits up to the first other character: "12abc" gives
// 12, and "- 5" gives 0 because a blank follows the sign. Numbers out of range stop at the nearest
// limit.
SInt32 CFStringGetIntValue(CFStringRef str) {
    if (!str) return 0;
    const std::u16string& u = str->units;
    size_t i = 0;
    while (i < u.size() && (u[i] == ' ' || u[i] == '\t' || u[i] == '\n' || u[i] == '\r')) ++i;
    bool negative = false;
    if (i < u.size() && (u[i] == '-' || u[i] == '+')) negative = u[i++] == '-';
    long long v = 0;
    for (; i < u.size() && u[i] >= '0' && u[i] <= '9'; ++i) {
        v = v * 10 + (u[i] - '0');
        // Holding v at 2147483648 on each step keeps long digit runs from overflowing. The cap is
        // one above INT_MAX so that the negated value can still reach INT_MIN; the clamp below
        // brings a positive one down to INT_MAX.
        if (v > 1LL + INT_MAX) v = 1LL + INT_MAX;
    }
    if (negative) v = -v;
    return SInt32(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

void CFStringAppend(CFMutableStringRef str, CFStringRef appended) {
    if (str && appended) str->units.append(appended->units);
}

void CFStringAppendCharacters(CFMutableStringRef str, const UniChar* chars, CFIndex numChars) {
    if (str && chars && numChars > 0)
        str->units.append(reinterpret_cast<const char16_t*>(chars), size_t(numChars));
}

void CFStringAppendCString(CFMutableStringRef str, const char* cStr, CFStringEncoding enc) {
    if (!str || !cStr) return;
    // Decoded aside first, so invalid bytes leave the string unchanged.
    std::u16string u;
    if (decode(reinterpret_cast<const UInt8*>(cStr), std::strlen(cStr), enc, u))
        str->units.append(u);
}

void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef inserted) {
    // An index outside the text does nothing, where the range functions would clamp it. An index
    // equal to the length appends.
    if (!str || !inserted || idx < 0 || size_t(idx) > str->units.size()) return;
    str->units.insert(size_t(idx), inserted->units);
}

void CFStringDelete(CFMutableStringRef str, CFRange range) {
    if (!str) return;
    range = clampRange(str, range);
    str->units.erase(size_t(range.location), size_t(range.length));
}

void CFStringReplace(CFMutableStringRef str, CFRange range, CFStringRef replacement) {
    if (!str || !replacement) return;
    // An empty range inserts the replacement, and a location past the end is clamped, so the text
    // is then appended.
    range = clampRange(str, range);
    str->units.replace(size_t(range.location), size_t(range.length), replacement->units);
}

void CFStringReplaceAll(CFMutableStringRef str, CFStringRef replacement) {
    // Only the text changes; the object stays the same, so references to it remain good.
    if (str && replacement) str->units = replacement->units;
}

CFIndex CFStringFindAndReplace(CFMutableStringRef str, CFStringRef find, CFStringRef replacement,
                               CFRange range, CFOptionFlags options) {
    // An empty search text would match at every position without moving on, so it counts as no
    // match.
    if (!str || !find || !replacement || find->units.empty()) return 0;
    range = clampRange(str, range);
    // Collect the matches first, then replace from the last so earlier positions hold.
    std::u16string& u = str->units;
    const std::u16string& f = find->units;
    size_t from = size_t(range.location), end = size_t(range.location + range.length);
    std::basic_string<size_t> hits;
    // A match must end within the range, and the search resumes after it, so hits neither overlap
    // nor reach past end.
    for (size_t pos = u.find(f, from); pos != std::u16string::npos && pos + f.size() <= end;
         pos = u.find(f, pos + f.size()))
        hits.push_back(pos);
    if (options & kCFCompareBackwards) {
        // Backward matching can pair overlapping occurrences differently; rescan from the end.
        hits.clear();
        size_t stop = end;
        // The test also keeps stop - f.size() from wrapping below zero. In "aaa", searching for
        // "aa" finds position 0 forward but 1 backward; replaced with "b", that gives "ba" or
        // "ab".
        while (stop >= from + f.size()) {
            size_t pos = u.rfind(f, stop - f.size());
            if (pos == std::u16string::npos || pos < from) break;
            // Put in front because the matches come last to first, while the replacement loop
            // needs them in ascending order.
            hits.insert(hits.begin(), pos);
            stop = pos;
        }
    }
    for (size_t k = hits.size(); k-- > 0;) u.replace(hits[k], f.size(), replacement->units);
    return CFIndex(hits.size());
}

void CFStringUppercase(CFMutableStringRef str, CFLocaleRef locale) {
    if (str) str->units = caseMapped(str->units, locale, true);
}

void CFStringLowercase(CFMutableStringRef str, CFLocaleRef locale) {
    if (str) str->units = caseMapped(str->units, locale, false);
}

Boolean CFStringFindWithOptions(CFStringRef str, CFStringRef find, CFRange range,
                                CFOptionFlags options, CFRange* result) {
    if (!str || !find || find->units.empty()) return false;
    range = clampRange(str, range);
    const std::u16string& u = str->units;
    const std::u16string& f = find->units;
    // Without this, the subtraction for last could wrap round. last is the highest start at which
    // the match still ends inside the range: for "bc" in the first 4 units of "abcabc" it is 2, so
    // the match at 4 is out.
    if (size_t(range.length) < f.size()) return false;
    size_t from = size_t(range.location), last = size_t(range.location + range.length) - f.size();
    size_t pos = (options & kCFCompareBackwards) ? u.rfind(f, last) : u.find(f, from);
    // The forward search can run past last and the backward one below from; both are matches
    // outside the range. result is left untouched then.
    if (pos == std::u16string::npos || pos < from || pos > last) return false;
    if (result) *result = CFRangeMake(CFIndex(pos), CFIndex(f.size()));
    return true;
}

CFRange CFStringFind(CFStringRef str, CFStringRef find, CFOptionFlags options) {
    // Set beforehand, as a failed search leaves r alone and this is then the answer.
    CFRange r = CFRangeMake(kCFNotFound, 0);
    CFStringFindWithOptions(str, find, CFRangeMake(0, CFStringGetLength(str)), options, &r);
    return r;
}

// The range applies to a only; b is compared whole. Null sorts before any string and equals null.
CFComparisonResult CFStringCompareWithOptionsAndLocale(CFStringRef a, CFStringRef b, CFRange range,
                                                       CFOptionFlags options, CFLocaleRef locale) {
    if (!a || !b) return a ? kCFCompareGreaterThan : (b ? kCFCompareLessThan : kCFCompareEqualTo);
    range = clampRange(a, range);
    std::u16string x = a->units.substr(size_t(range.location), size_t(range.length));
    std::u16string y = b->units;
    if (options & kCFCompareLocalized) {
        // Releases the current locale at the end of the block when it was fetched here. It must
        // live through the collatorFor call, since the identifier passed points into it.
        std::unique_ptr<const __CFLocale, void (*)(const __CFLocale*)> current(
            locale ? nullptr : CFLocaleCopyCurrent(), [](const __CFLocale* l) { CFRelease(l); });
        UCollator* c = collatorFor(CFLocaleIdentifierCString(locale ? locale : current.get()));
        if (c) {
            UErrorCode err = U_ZERO_ERROR;
            // Set on each call because the cached collator keeps the settings of the one before.
            // Secondary strength tells accents apart but not case; tertiary tells both.
            ucol_setStrength(
                c, (options & kCFCompareCaseInsensitive) ? UCOL_SECONDARY : UCOL_TERTIARY);
            ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &err);
            UCollationResult r =
                ucol_strcoll(c, x.data(), int32_t(x.size()), y.data(), int32_t(y.size()));
            // A tie ends here only for a nonliteral comparison. Otherwise the units decide: U+00E9
            // and "e" with U+0301 collate as equal, yet the first is then greater, 0xE9 against
            // 0x65. Case is folded first when it is to be ignored, so "A" and "a" stay equal.
            if (r != UCOL_EQUAL || (options & kCFCompareNonliteral))
                return r == UCOL_LESS
                           ? kCFCompareLessThan
                           : (r == UCOL_GREATER ? kCFCompareGreaterThan : kCFCompareEqualTo);
        }
    }
    if (options & kCFCompareCaseInsensitive) {
        x = foldedCase(x);
        y = foldedCase(y);
    }
    if (options & kCFCompareNonliteral) {
        x = normalizedNFD(x);
        y = normalizedNFD(y);
    }
    // This is the order of units, not of code points: U+1F600 starts with 0xD83D and so sorts
    // before U+FB01.
    return sign(x.compare(y));
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options) {
    return CFStringCompareWithOptionsAndLocale(a, b, CFRangeMake(0, CFStringGetLength(a)), options,
                                               nullptr);
}

std::string CFStringGetUTF8(CFStringRef s) {
    if (!s) return std::string();
    const CFIndex length = CFStringGetLength(s);
    CFIndex used = 0;
    // The first pass only measures, and the second fills exactly that much. Both must use the same
    // loss byte or the sizes would differ. A lone surrogate, including a byte kept from a file
    // name, comes out as '?', so this text may not lead back to the file.
    CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0,
                     &used);
    std::string out(size_t(used), '\0');
    CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(out.data()), used, &used);
    out.resize(size_t(used));
    return out;
}
