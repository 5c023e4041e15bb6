/*
 * Holds text as UTF-8 bytes with two lengths, one in bytes and one in characters. Callers give
 * positions in characters; ByteOffset turns them into byte offsets, and Recount renews the
 * character count after the bytes change. New text enters through FromText, which asks
 * SetByteLength for room: a fixed string grants at most its capacity, while the heap-backed one
 * grows. Edits that can lengthen the text build their result in a std::string first. Case mapping
 * and ordering use CoreFoundation with the current locale, whereas equality compares bytes.
 */
#include "core/KVString.h"

#include <algorithm>

#include "core/KVCharacters.h"
#include "core/KVMemory.h"
#include "platform/cf/CFLocale.h"
#include "platform/core/UTF8.h"

const TKVString15 kNullString;

namespace {

const UInt8* U(const char* p) { return reinterpret_cast<const UInt8*>(p); }

// The bytes of a 16-bit character value: a well-formed pair for a two-byte lead, nothing
// for the lead of a longer character (16 bits cannot hold it whole), else the low byte.
int CharBytes(unsigned short c, char out[2]) {
    // 0xC3A9 has a two-byte lead on top and gives C3 A9; 0x0041 gives the single byte 41; 0xE282
    // starts a three-byte character and gives nothing.
    UInt8 hi = UInt8(c >> 8), lo = UInt8(c);
    int lead = UTF8LeadLength(hi);
    if (lead == 2) {
        out[0] = char(hi);
        out[1] = char(lo);
        return 2;
    }
    if (lead > 2) return 0;
    out[0] = char(lo);
    return 1;
}

unsigned short CharValue(const char* p, const char* end) {
    // Longer characters are represented by their first two bytes, so E2 82 AC reads as 0xE282.
    // Such a value can be searched for, but CharBytes turns it into nothing.
    if (UTF8CharSize(U(p), U(end)) >= 2) return (unsigned short)((UInt8(p[0]) << 8) | UInt8(p[1]));
    // A single byte is sign-extended, so a lone E9 reads as 0xFFE9, the same value that a signed
    // char holding it widens to.
    return (unsigned short)(short)(signed char)p[0];
}

// Case mapping keeps bytes that begin no whole character as they are.
std::string CaseMapped(const char* text, UInt32 n, bool upper) {
    std::string out;
    CFLocaleRef locale = CFLocaleCopyCurrent();
    const UInt8* p = U(text);
    const UInt8* end = p + n;
    while (p < end) {
        const UInt8* run = p;
        while (p < end && UTF8SequenceLength(p, end)) p += UTF8SequenceLength(p, end);
        if (p > run) {
            // The run holds whole characters only, so CoreFoundation can decode it. Bytes that
            // belong to none are copied one at a time at the foot of the loop.
            CFStringRef s = CFStringCreateWithBytes(nullptr, run, CFIndex(p - run),
                                                    kCFStringEncodingUTF8, false);
            CFMutableStringRef m = CFStringCreateMutableCopy(nullptr, 0, s);
            if (upper)
                CFStringUppercase(m, locale);
            else
                CFStringLowercase(m, locale);
            CFIndex used = 0, len = CFStringGetLength(m);
            // The first call has no buffer and only measures, because mapping can change the
            // number of bytes; the second fills a string of that size.
            CFStringGetBytes(m, CFRangeMake(0, len), kCFStringEncodingUTF8, 0, false, nullptr, 0,
                             &used);
            std::string mapped(size_t(used), '\0');
            CFStringGetBytes(m, CFRangeMake(0, len), kCFStringEncodingUTF8, 0, false,
                             reinterpret_cast<UInt8*>(mapped.data()), used, &used);
            out += mapped;
            CFRelease(m);
            CFRelease(s);
        }
        if (p < end) out.push_back(char(*p++));
    }
    CFRelease(locale);
    return out;
}

// For ordering, a byte that begins no whole character reads as U+FFFD.
CFStringRef OrderingString(const TKVString& s) {
    std::u16string units;
    const UInt8* p = U(s.StrGet() ? s.StrGet() : "");
    const UInt8* end = p + s.ByteLength();
    while (p < end) {
        UInt32 cp = 0xFFFD;
        int n = UTF8Decode(p, end, cp);
        // A byte that cannot be decoded still moves p on by one, otherwise the loop would never
        // end.
        p += n ? n : 1;
        if (cp >= 0x10000) {
            // Characters from 0x10000 up need two UTF-16 units: for U+1F600 the rest is 0xF600,
            // which splits into 0xD83D and 0xDE00.
            units.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(char16_t(cp));
        }
    }
    // The caller owns the result and must release it, as KVCompareStrings does.
    return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units.data()),
                                        CFIndex(units.size()));
}

}  // namespace

// ---- set-up and lengths ----

void TKVString::Initialize(UInt32 capacity, const char* text, UInt32 length) {
    // The capacity must be set before FromText runs, since SetByteLength measures the request
    // against it.
    fCapacity = capacity;
    fByteLength = fCharLength = 0;
    FromText(text, text ? length : 0);
}

// May grant less than was asked. The buffer needs one byte beyond fCapacity, because FromText puts
// the NUL after the last granted byte.
UInt32 TKVString::SetByteLength(UInt32 n) {
    fByteLength = std::min(n, fCapacity);
    return fByteLength;
}

void TKVString::Recount() { fCharLength = UInt32(UTF8CountChars(U(Text()), fByteLength)); }

UInt32 TKVString::ByteOffset(UInt32 pos) const {
    const UInt8* start = U(Text());
    const UInt8* p = start;
    const UInt8* end = start + fByteLength;
    // Walks from the start, so the cost grows with pos. A position past the end stops at
    // fByteLength.
    for (; pos > 0 && p < end; --pos) p += UTF8CharSize(p, end);
    return UInt32(p - start);
}

void TKVString::FromText(const char* bytes, UInt32 n) {
    if (!bytes) n = 0;
    // The source may lie in this string's own buffer, which a growth can move.
    std::string own;
    const char* buf = GetString();
    if (n && buf && bytes >= buf && bytes <= buf + fCapacity) {
        own.assign(bytes, n);
        bytes = own.data();
    }
    UInt32 granted = SetByteLength(n);
    // Fetched again after SetByteLength, which may have moved the buffer or, on a failed
    // allocation, left none. In that case the string becomes empty.
    char* dst = GetString();
    if (!dst) {
        fByteLength = fCharLength = 0;
        return;
    }
    // A cut never splits a character: with room for 15 bytes, 14 ASCII letters and a two-byte
    // character are cut to the 14 letters.
    if (granted < n) granted = UInt32(UTF8BoundaryAtOrBelow(U(bytes), n, granted));
    if (granted) std::memmove(dst, bytes, granted);
    dst[granted] = 0;
    fByteLength = granted;
    Recount();
}

void TKVString::FromCPtr(const char* s) {
    // Null leaves the string as it was, whereas FromText empties it for null.
    if (s) FromText(s, UInt32(std::strlen(s)));
}

void TKVString::FromPPtr(ConstStringPtr p) {
    if (p) FromText(reinterpret_cast<const char*>(p + 1), p[0]);
}

void TKVString::ToCPtr(char* buffer) const {
    // The caller's buffer must hold ByteLength() + 1 bytes, as no size is passed in.
    std::memcpy(buffer, Text(), fByteLength);
    buffer[fByteLength] = 0;
}

void TKVString::ToPPtr(StringPtr buffer) const {
    // The length byte can say at most 255, so longer text is cut there, or a little earlier to
    // keep the last character whole. The buffer may need up to 256 bytes.
    size_t n = UTF8BoundaryAtOrBelow(U(Text()), fByteLength, 255);
    std::memcpy(buffer + 1, Text(), n);
    buffer[0] = UInt8(n);
}

TKVString::operator std::string() const { return std::string(Text(), fByteLength); }

TKVString& TKVString::operator=(const TKVString& s) {
    if (&s != this) FromText(s.Text(), s.fByteLength);
    return *this;
}

// ---- appending ----

TKVString& TKVString::operator+=(const TKVString& s) {
    if (s.fByteLength == 0) return *this;
    // Joining in a temporary lets s be this very string.
    Assign(std::string(*this) + std::string(s));
    return *this;
}

TKVString& TKVString::operator+=(unsigned short c) {
    char bytes[2];
    int k = CharBytes(c, bytes);
    if (k == 0) return *this;
    // The character goes in whole or not at all.
    if (!IsDynamic() && fByteLength + UInt32(k) > fCapacity) return *this;
    Assign(std::string(*this).append(bytes, size_t(k)));
    return *this;
}

// Sign extension makes the high byte 00 or FF, neither of which is a two-byte lead, so CharBytes
// takes the low byte alone.
TKVString& TKVString::operator+=(char c) { return *this += (unsigned short)(short)(signed char)c; }

TKVString& TKVString::operator+=(unsigned long v) {
    UInt32 w = UInt32(v);
    // The value is normally four single bytes, highest first: 0x54455854 appends TEXT. If its
    // third byte is a two-byte lead, it is taken as two 16-bit characters instead, which keeps
    // that pair together.
    if (UTF8LeadLength(UInt8(w >> 8)) == 2) {
        *this += (unsigned short)(w >> 16);
        *this += (unsigned short)(w & 0xFFFF);
        return *this;
    }
    for (int shift = 24; shift >= 0; shift -= 8) *this += (unsigned short)((w >> shift) & 0xFF);
    return *this;
}

// ---- editing ----

void TKVString::InsertStr(const TKVString& s, UInt32 pos) {
    // pos may equal the character length, which appends. Positions beyond that, or negative when
    // read as signed, change nothing.
    if (s.fByteLength == 0 || SInt32(pos) < 0 || pos > fCharLength) return;
    UInt32 off = ByteOffset(pos);
    std::string text(*this);
    Assign(text.substr(0, off) + std::string(s) + text.substr(off));
}

bool TKVString::EraseStr(UInt32 start, UInt32 count) {
    if (SInt32(count) < 1 || SInt32(start) < 0 || start >= fCharLength) return false;
    // Limiting count to what is left also keeps start + count from overflowing.
    count = std::min(count, fCharLength - start);
    UInt32 b0 = ByteOffset(start), b1 = ByteOffset(start + count);
    char* buf = GetString();
    // The extra byte moves the NUL along. Erasing 3 from 2 in "abcdef" gives b0 = 2 and b1 = 5,
    // moves the f and the NUL, and leaves "abf".
    std::memmove(buf + b0, buf + b1, fByteLength - b1 + 1);
    fByteLength -= b1 - b0;
    Recount();
    return true;
}

void TKVString::SubString(UInt32 start, UInt32 count) {
    UInt32 from = start == kKVStringNotFound ? 0 : start;
    UInt32 rest = from < fCharLength ? fCharLength - from : 0;
    // Limited against the length before the front is erased. For "abcdef" with start 2 and count
    // 3, erasing leaves "cdef" and SetLength(3) then gives "cde".
    count = std::min(count, rest);
    if (start != kKVStringNotFound && start > 0) {
        if (start >= fCharLength)
            SetLength(0);
        else
            EraseStr(0, start);
    }
    SetLength(count);
}

void TKVString::SetLength(UInt32 n) {
    // This only shortens; a larger n leaves the text as it is.
    if (n >= fCharLength) return;
    UInt32 b = ByteOffset(n);
    GetString()[b] = 0;
    fByteLength = b;
    Recount();
}

void TKVString::SetCharAt(unsigned short c, UInt32 pos) {
    if (SInt32(pos) < 0) pos = 0;
    if (pos >= fCharLength) return;
    char bytes[2];
    int k = CharBytes(c, bytes);
    if (k == 0) return;
    UInt32 b0 = ByteOffset(pos), b1 = ByteOffset(pos + 1);
    // The new character may take more bytes than the old one. If a fixed string has no room for
    // the difference, the call changes nothing rather than lose the end of the text.
    if (!IsDynamic() && fByteLength - (b1 - b0) + UInt32(k) > fCapacity) return;
    std::string text(*this);
    Assign(text.substr(0, b0) + std::string(bytes, size_t(k)) + text.substr(b1));
}

UInt32 TKVString::GetSubStringByteLength(UInt32 start, UInt32 count) const {
    if (start >= fCharLength) return 0;
    count = std::min(count, fCharLength - start);
    return ByteOffset(start + count) - ByteOffset(start);
}

// ---- access and search ----

unsigned short TKVString::GetCharAt(UInt32 pos) const {
    if (SInt32(pos) < 0) pos = 0;
    // Past the end the result is 0, which is also what a NUL stored in the text gives.
    if (pos >= fCharLength) return 0;
    return CharValue(Text() + ByteOffset(pos), Text() + fByteLength);
}

UInt32 TKVString::SearchStr(const TKVString& s, UInt32 from) const {
    if (SInt32(from) < 0) return kKVStringNotFound;
    // An empty pattern is found at from itself, provided that from lies inside the text.
    if (s.fByteLength == 0) return from < fCharLength ? from : kKVStringNotFound;
    const char* text = Text();
    UInt32 off = ByteOffset(from);
    for (UInt32 i = from; off + s.fByteLength <= fByteLength; ++i) {
        // A match must begin and end on character boundaries of this text.
        if (std::memcmp(text + off, s.Text(), s.fByteLength) == 0 &&
            UTF8BoundaryAtOrBelow(U(text), fByteLength, off + s.fByteLength) == off + s.fByteLength)
            return i;
        // Moving by whole characters keeps i a character position: looking for "a" behind one
        // two-byte character returns 1, although its byte offset is 2.
        off += UInt32(UTF8CharSize(U(text + off), U(text + fByteLength)));
    }
    return kKVStringNotFound;
}

UInt32 TKVString::FindCharPos(unsigned short c, UInt32 from) const {
    if (SInt32(from) < 0 || from >= fCharLength) return kKVStringNotFound;
    const char* text = Text();
    const char* end = text + fByteLength;
    const char* p = text + ByteOffset(from);
    for (UInt32 i = from; p < end; ++i) {
        // Both sides are cut to 16 signed bits, so a sign-extended char passed as c matches the
        // form in which CharValue returns a single byte.
        if (SInt16(CharValue(p, end)) == SInt16(c)) return i;
        p += UTF8CharSize(U(p), U(end));
    }
    return kKVStringNotFound;
}

UInt32 TKVString::FindCharPosFromRight(unsigned short c, UInt32 from) const {
    // from is where the leftward search begins. Past the end it is not pulled back but finds
    // nothing, so a search of the whole text starts at the last character.
    if (SInt32(from) < 0 || from >= fCharLength) return kKVStringNotFound;
    const char* text = Text();
    size_t off = ByteOffset(from);
    for (UInt32 i = from;; --i) {
        if (SInt16(CharValue(text + off, text + fByteLength)) == SInt16(c)) return i;
        // Tested before i is decreased, because i is unsigned and would wrap below 0.
        if (i == 0) return kKVStringNotFound;
        off = UTF8PreviousBoundary(U(text), off);
    }
}

// ---- comparison and case ----

bool TKVString::operator==(const TKVString& s) const {
    // Equality is byte for byte, while the ordering operators go by locale. Strings can order as
    // equal and still differ: a lone FE and a lone FF both read as U+FFFD there.
    return fByteLength == s.fByteLength && std::memcmp(Text(), s.Text(), fByteLength) == 0;
}
bool TKVString::operator!=(const TKVString& s) const { return !(*this == s); }
bool TKVString::operator<(const TKVString& s) const { return KVCompareStrings(*this, s) < 0; }
bool TKVString::operator>(const TKVString& s) const { return KVCompareStrings(*this, s) > 0; }
bool TKVString::operator<=(const TKVString& s) const { return KVCompareStrings(*this, s) <= 0; }
bool TKVString::operator>=(const TKVString& s) const { return KVCompareStrings(*this, s) >= 0; }

SInt8 TKVString::CompareQuick(const TKVString& s) const {
    int c = std::strcmp(Text(), s.Text());
    // strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 before it is
    // narrowed. This order is by bytes and stops at the first NUL.
    return SInt8(c < 0 ? -1 : (c > 0 ? 1 : 0));
}

int KVCompareStrings(const TKVString& a, const TKVString& b) {
    CFStringRef x = OrderingString(a), y = OrderingString(b);
    CFLocaleRef locale = CFLocaleCopyCurrent();
    CFComparisonResult r = CFStringCompareWithOptionsAndLocale(
        x, y, CFRangeMake(0, CFStringGetLength(x)), kCFCompareLocalized, locale);
    CFRelease(locale);
    CFRelease(y);
    CFRelease(x);
    // CFComparisonResult is -1, 0 or 1, which the comparison operators test against 0.
    return int(r);
}

void KVUpperString(TKVString& s) {
    TKVDynamicString mapped(CaseMapped(s.StrGet(), s.ByteLength(), true));
    // The mapped text can be longer than the original, so it is built in a heap-backed string; the
    // assignment then fits it into the capacity of s.
    s = mapped;
}

void KVLowerString(TKVString& s) {
    TKVDynamicString mapped(CaseMapped(s.StrGet(), s.ByteLength(), false));
    s = mapped;
}

void TKVString::ToUpper() { KVUpperString(*this); }
void TKVString::ToLower() { KVLowerString(*this); }

void TKVString::Capitalize() {
    ToLower();
    // Only an ASCII letter is raised, by changing one byte in place: "hELLO" becomes "Hello",
    // while a first letter outside ASCII stays in lower case.
    if (fByteLength && Text()[0] >= 'a' && Text()[0] <= 'z') GetString()[0] -= 'a' - 'A';
}

bool TKVString::IsEqualNotCaseSensitive(const TKVString& s) const {
    // The mapping runs on copies, so neither operand changes.
    TKVString1023 a(*this), b(s);
    a.ToUpper();
    b.ToUpper();
    return a == b;
}

// ---- platform-string conventions ----

void TKVString::TranslateAfterRead() {
    if (fByteLength == 0 || Text()[0] != '@') return;
    UInt32 mac = SearchStr(TKVString15("@M"), 0);
    // Text without a leading @ never gets here. In "@WHello@MBonjour@" the marker is at 7, so 9
    // characters go and "Bonjour@" is left; the next @, now at 7, then cuts it to "Bonjour".
    if (mac != kKVStringNotFound) EraseStr(0, mac + 2);
    UInt32 at = FindCharPos('@', 0);
    if (at != kKVStringNotFound) SetLength(at);
}

void TKVString::TranslateBeforeWrite(TKVString& out) const {
    // The text is handed over as it is; no markers are added.
    if (&out != this) out = *this;
}

// ---- concatenation ----

TKVString1023 operator+(const TKVString& a, const TKVString& b) {
    return TKVString1023(std::string(a) + std::string(b));
}
TKVString1023 operator+(const TKVString& a, const std::string& b) {
    return TKVString1023(std::string(a) + b);
}
TKVString1023 operator+(const TKVString& a, const char* b) {
    return TKVString1023(std::string(a) + (b ? b : ""));
}

// ---- the heap-backed string ----

TKVDynamicString::TKVDynamicString(const std::wstring& s) {
    std::string mb = w_to_mb(s);
    // Starting from capacity 0 makes FromText ask SetByteLength for room, which allocates a block
    // of the right size.
    Initialize(0, mb.data(), UInt32(mb.size()));
}

TKVDynamicString::TKVDynamicString(const TKVString& s, UInt32 start, UInt32 count) {
    Initialize(0, nullptr, 0);
    if (start < s.Length()) {
        UInt32 rest = s.Length() - start;
        // A count of 0 means up to the end: "abcdef" with start 2 and count 0 gives "cdef". A
        // start past the end leaves the string empty.
        if (count == 0 || count > rest) count = rest;
        FromText(s.StrGet() + s.GetSubStringByteLength(0, start),
                 s.GetSubStringByteLength(start, count));
    }
}

TKVDynamicString::~TKVDynamicString() { KVfree(fBuffer); }

TKVDynamicString& TKVDynamicString::operator=(const std::string& s) {
    FromText(s.data(), UInt32(s.size()));
    return *this;
}

TKVDynamicString& TKVDynamicString::operator=(const std::wstring& s) { return *this = w_to_mb(s); }

bool TKVDynamicString::AllocateDynamicString(UInt32 n) {
    // The extra byte is for the NUL and is not part of fCapacity.
    char* p = static_cast<char*>(KVrealloc(fBuffer, n + 1));
    if (!p) {
        // On failure the old block is given up too, and the zeroed lengths keep the object a valid
        // empty string. The previous text is lost.
        KVfree(fBuffer);
        fBuffer = nullptr;
        fCapacity = fByteLength = fCharLength = 0;
        return false;
    }
    fBuffer = p;
    fCapacity = n;
    return true;
}

UInt32 TKVDynamicString::SetByteLength(UInt32 n) {
    // Even a length of 0 allocates when there is no buffer, so that the NUL has a place. The block
    // grows to exactly n and is kept when the text gets shorter. The new bytes and the character
    // count are left to the caller.
    if ((n > fCapacity || !fBuffer) && !AllocateDynamicString(n)) return 0;
    fByteLength = n;
    return n;
}

TKVString& TKVDynamicString::operator+=(const TKVString& s) { return TKVString::operator+=(s); }
TKVString& TKVDynamicString::operator+=(char c) { return TKVString::operator+=(c); }
TKVString& TKVDynamicString::operator+=(unsigned short c) { return TKVString::operator+=(c); }
TKVString& TKVDynamicString::operator+=(unsigned long v) {
    // Takes the low 16 bits as one character, so 0x54455854 appends a single T here, where the
    // base class appends four bytes.
    return TKVString::operator+=((unsigned short)(v & 0xFFFF));
}

void TKVDynamicString::InsertStr(const TKVString& s, UInt32 pos) { TKVString::InsertStr(s, pos); }

TKVDynamicString::operator std::wstring() const { return mb_to_w(std::string(*this)); }
