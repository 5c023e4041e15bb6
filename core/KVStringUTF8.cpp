/*
 * Keeps text in a mutable CFString and converts it to and from C, Pascal, wide and system forms.
 * Plain C text comes in through Initialize and goes out through StrGet, ToCPtr and the std::string
 * conversion, both ways in the file-system representation. Whole replacements of the content pass
 * through Adopt, which releases the old string, while edits change the CFString in place.
 * Positions and lengths count UTF-16 units, not bytes or characters. StrGet and GetWide return
 * pointers into buffers the object owns, which a later call of the same method replaces.
 */
#include "core/KVStringUTF8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/KVCharacters.h"
#include "platform/cf/CFLocale.h"
#include "platform/core/MacErrors.h"

namespace {

// An empty string stands in for missing content.
CFStringRef OrEmpty(CFStringRef s) {
    // Created once and shared by all callers for the life of the process, so nobody may release or
    // change it.
    static CFStringRef empty = CFStringCreateWithCharacters(nullptr, nullptr, 0);
    return s ? s : empty;
}

// One byte of C text in the system encoding; null when it is no character there.
CFStringRef OneChar(const char* bytes, CFIndex n) {
    // The caller owns the result and must release it. In UTF-8 a single byte of 0x80 or more is no
    // character by itself.
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes), n,
                                   CFStringGetSystemEncoding(), false);
}

}  // namespace

// ---- construction and content ----

TKVStringUTF8::TKVStringUTF8() { fContent = CFStringCreateMutable(nullptr, 0); }

TKVStringUTF8::TKVStringUTF8(char ch) {
    fContent = CFStringCreateMutable(nullptr, 0);
    *this += ch;
}

TKVStringUTF8::TKVStringUTF8(const TKVStringUTF8& s) {
    // A maximum length of 0 sets no limit. The copy is separate, so edits to one string do not
    // show in the other.
    fContent = CFStringCreateMutableCopy(nullptr, 0, OrEmpty(s.fContent));
}

TKVStringUTF8::TKVStringUTF8(const std::wstring& s) { *this = s; }
TKVStringUTF8::TKVStringUTF8(const char* s) { Initialize(s, false); }
TKVStringUTF8::TKVStringUTF8(const std::string& s) { Initialize(s.c_str(), false); }
TKVStringUTF8::TKVStringUTF8(const TKVString& s) { Initialize(s.StrGet(), false); }
TKVStringUTF8::TKVStringUTF8(ConstStringPtr pascal) { FromPPtr(pascal); }

TKVStringUTF8::~TKVStringUTF8() { Purge(); }

// Takes over the caller's reference without retaining it. The old content is released first, so
// new content built from it must be finished before this call, as SubString does.
void TKVStringUTF8::Adopt(CFMutableStringRef content) {
    Purge();
    fContent = content;
}

void TKVStringUTF8::Initialize(const char* text, bool utf8) {
    Adopt(CFStringCreateMutable(nullptr, 0));
    // Null text leaves an empty string, not a missing one.
    if (!text) return;
    if (utf8) {
        CFStringAppendCString(fContent, text, kCFStringEncodingUTF8);
        return;
    }
    // Plain C text is mostly a path: its bytes are kept even where they are not UTF-8.
    CFStringRef bytes = CFStringCreateWithFileSystemRepresentation(nullptr, text);
    CFStringAppend(fContent, bytes);
    CFRelease(bytes);
}

// Also drops the C string buffer, so pointers from StrGet end here. The object has no content
// until Adopt sets a new one.
void TKVStringUTF8::Purge() {
    CFRelease(fContent);
    fContent = nullptr;
    fCString.reset();
}

// Clears in place and keeps the CFString object. The buffer StrGet filled earlier still holds the
// old text until StrGet is called again.
void TKVStringUTF8::Empty() {
    if (fContent) CFStringDelete(fContent, CFRangeMake(0, CFStringGetLength(fContent)));
}

void TKVStringUTF8::FromCFStringRef(CFStringRef cf) {
    // Takes a copy, so the caller keeps its own reference to cf. Passing the string's own content
    // does nothing, and null gives an empty string.
    if (cf != fContent) Adopt(CFStringCreateMutableCopy(nullptr, 0, OrEmpty(cf)));
}

void TKVStringUTF8::FromPPtr(ConstStringPtr p) {
    // A Pascal string holds at most 255 bytes, so this buffer can take any of them whole.
    TKVString255 text;
    text.FromPPtr(p);
    Initialize(text.StrGet(), false);
}

// Digits and a minus sign are plain ASCII, so the direct UTF-8 path serves and the file-system
// conversion is not needed.
void TKVStringUTF8::FromInt(long v) { Initialize(std::to_string(v).c_str(), true); }
void TKVStringUTF8::FromInt(long long v) { Initialize(std::to_string(v).c_str(), true); }

TKVStringUTF8& TKVStringUTF8::operator=(const TKVStringUTF8& s) {
    if (&s != this) FromCFStringRef(OrEmpty(s.fContent));
    return *this;
}

TKVStringUTF8& TKVStringUTF8::operator=(const TKVString& s) {
    Initialize(s.StrGet(), false);
    return *this;
}

TKVStringUTF8& TKVStringUTF8::operator=(const std::string& s) {
    Initialize(s.c_str(), false);
    return *this;
}

TKVStringUTF8& TKVStringUTF8::operator=(const std::wstring& s) {
    CFStringRef wide = CFStringCreateWithWideString(s);
    Adopt(CFStringCreateMutableCopy(nullptr, 0, OrEmpty(wide)));
    CFRelease(wide);
    return *this;
}

TKVStringUTF8& TKVStringUTF8::operator+=(char ch) {
    if (!fContent) fContent = CFStringCreateMutable(nullptr, 0);
    CFStringRef c = OneChar(&ch, 1);
    CFStringAppend(fContent, c);
    CFRelease(c);
    return *this;
}

TKVStringUTF8& TKVStringUTF8::operator+=(const TKVStringUTF8& s) {
    if (!fContent) fContent = CFStringCreateMutable(nullptr, 0);
    CFStringAppend(fContent, OrEmpty(s.fContent));
    return *this;
}

TKVStringUTF8 operator+(const TKVStringUTF8& a, const TKVStringUTF8& b) {
    TKVStringUTF8 out(a);
    out += b;
    return out;
}

// ---- conversion out ----

UInt32 TKVStringUTF8::Length() const { return UInt32(CFStringGetLength(fContent)); }

// max counts the terminating zero. The result is false for a null string or one that does not fit.
bool GetFileSystemRepresentation(CFStringRef s, char* buffer, long max) {
    return s && CFStringGetFileSystemRepresentation(s, buffer, max);
}

// Gives the exact size with the terminating zero, not an upper bound: "abc" gives 4. The upper
// bound only sizes the trial buffer. Null, or text that cannot be converted, gives 0.
long GetMaximumFileSystemRepresentationLength(CFStringRef s) {
    if (!s) return 0;
    std::string bytes(size_t(CFStringGetMaximumSizeOfFileSystemRepresentation(s)), '\0');
    if (!CFStringGetFileSystemRepresentation(s, bytes.data(), CFIndex(bytes.size()))) return 0;
    return long(std::strlen(bytes.c_str())) + 1;
}

const char* TKVStringUTF8::StrGet() const {
    // At least one byte is allocated, since the size is 0 when there is no content. That byte is
    // zeroed first because ToCPtr writes nothing in that case, so the caller gets "".
    long size = std::max(1L, GetMaximumFileSystemRepresentationLength(fContent));
    fCString.reset(new char[size_t(size)]);
    fCString[0] = 0;
    ToCPtr(fCString.get(), size);
    return fCString.get();
}

void TKVStringUTF8::ToCPtr(char* buffer, long size) const {
    // A path that does not fit is left empty rather than cut into another path.
    if (fContent && !GetFileSystemRepresentation(fContent, buffer, size) && buffer && size > 0)
        buffer[0] = 0;
}

const wchar_t* TKVStringUTF8::GetWide() const {
    // The pointer returned stays valid only until the next GetWide, which assigns fWide again.
    fWide = CFStringGetWideString(OrEmpty(fContent));
    return fWide.c_str();
}

TKVStringUTF8::operator std::wstring() const { return CFStringGetWideString(OrEmpty(fContent)); }

TKVStringUTF8::operator std::string() const {
    // Its own buffer: a pointer StrGet gave stays valid.
    std::string out(size_t(std::max(1L, GetMaximumFileSystemRepresentationLength(fContent))), '\0');
    ToCPtr(out.data(), long(out.size()));
    // The buffer was sized with the terminating zero, which must not count as text: "abc" used 4
    // bytes and is cut to 3.
    out.resize(std::strlen(out.c_str()));
    return out;
}

void TKVStringUTF8::ToTKVString(TKVString& out) const {
    CFStringEncoding enc = CFStringGetSystemEncoding();
    CFIndex needed = CFStringGetMaximumSizeForEncoding(Length(), enc);
    // A fixed string is tested against the worst case, not the real size. In UTF-8 a unit may need
    // 3 bytes, so 90 units ask for 270 and a TKVString255 keeps its old text, even if all of them
    // are ASCII.
    if (!out.IsDynamic() && CFIndex(out.MaxLength()) < needed) return;
    std::string buf(size_t(needed + 1), '\0');
    if (!CFStringGetCString(OrEmpty(fContent), buf.data(), needed + 1, enc)) return;
    out.FromCPtr(buf.c_str());
}

bool TKVStringUTF8::ToPPtr(StringPtr buffer) const {
    // The same bytes FromPPtr read, kept where they are not UTF-8, so a name read and written
    // again is unchanged.
    const std::string bytes = *this;
    // The length has to fit in the single leading byte. On failure the buffer is untouched; on
    // success up to 256 bytes are written, with no terminating zero.
    if (!buffer || bytes.size() > 255) return false;
    buffer[0] = static_cast<unsigned char>(bytes.size());
    std::memcpy(buffer + 1, bytes.data(), bytes.size());
    return true;
}

OSErr TKVStringUTF8::ToAEDesc(AEDesc* desc) const {
    if (!fContent || !desc) return paramErr;
    CFIndex len = CFStringGetLength(fContent);
    std::u16string units(size_t(len), u'\0');
    CFStringGetCharacters(fContent, CFRangeMake(0, len), reinterpret_cast<UniChar*>(units.data()));
    AEDesc made;
    AEInitializeDesc(&made);
    // The size is in bytes, two for each UTF-16 unit, so 3 units make 6 bytes. The caller's
    // descriptor is set only on success, and the caller must then dispose of it.
    OSErr err = AECreateDesc(typeUnicodeText, units.data(), Size(2 * len), &made);
    if (err == noErr) *desc = made;
    return err;
}

KVErr TKVStringUTF8::ToUnicode(HFSUniStr255* name) const {
    CFIndex len = CFStringGetLength(fContent);
    // A longer name is refused rather than cut, and the structure is left as it was.
    if (!name || len > 254) return kKVErrGeneric;
    CFStringGetCharacters(OrEmpty(fContent), CFRangeMake(0, len), name->unicode);
    name->length = UInt16(len);
    return kKVNoErr;
}

long TKVStringUTF8::ToInt32() const { return CFStringGetIntValue(OrEmpty(fContent)); }

// ---- comparison ----

bool TKVStringUTF8::operator==(const TKVStringUTF8& s) const {
    // Nonliteral comparison treats composed and decomposed forms as equal: "é" as one unit matches
    // "e" followed by a combining accent. Equal strings can therefore differ in Length().
    return CFStringCompare(OrEmpty(fContent), OrEmpty(s.fContent), kCFCompareNonliteral) ==
           kCFCompareEqualTo;
}

bool TKVStringUTF8::operator!=(const TKVStringUTF8& s) const { return !(*this == s); }

bool TKVStringUTF8::IsEqualNotCaseSensitive(const TKVStringUTF8& s) const {
    return CFStringCompare(OrEmpty(fContent), OrEmpty(s.fContent),
                           kCFCompareNonliteral | kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

void TKVStringUTF8::ToUpper() {
    if (!fContent) return;
    // Case rules depend on the user's locale: in Turkish, "i" becomes a dotted capital. The length
    // may change too, as "ß" becomes "SS".
    CFLocaleRef locale = CFLocaleCopyCurrent();
    CFStringUppercase(fContent, locale);
    CFRelease(locale);
}

// ---- search and editing ----

bool TKVStringUTF8::IsCharAt(UInt32 pos, char ch) const {
    if (pos >= Length() || CFStringGetCharacterAtIndex(fContent, CFIndex(pos)) == 0) return false;
    UInt8 bytes[4];
    CFIndex used = 0;
    // Converts a single UTF-16 unit with no substitute byte, so half of a surrogate pair converts
    // nothing and does not match. A character of several bytes never equals ch, even when its
    // first byte does.
    if (CFStringGetBytes(fContent, CFRangeMake(CFIndex(pos), 1), CFStringGetSystemEncoding(), 0,
                         false, bytes, sizeof bytes, &used) != 1)
        return false;
    return used == 1 && bytes[0] == UInt8(ch);
}

UInt32 TKVStringUTF8::FindFirstNot(char ch) const {
    for (UInt32 i = 0, n = Length(); i < n; ++i)
        if (!IsCharAt(i, ch)) return i;
    return kKVStringNotFound;
}

UInt32 TKVStringUTF8::FindCharPos(char ch, UInt32 from) const {
    UInt32 len = Length();
    // Keeps len - from below from wrapping round, as both are unsigned.
    if (from >= len) return kKVStringNotFound;
    CFStringRef c = OneChar(&ch, 1);
    CFRange found;
    bool ok = c && CFStringFindWithOptions(
                       fContent, c, CFRangeMake(CFIndex(from), CFIndex(len - from)), 0, &found);
    CFRelease(c);
    return ok ? UInt32(found.location) : kKVStringNotFound;
}

UInt32 TKVStringUTF8::FindCharPosFromRight(char ch, UInt32 from) const {
    UInt32 len = Length();
    if (len == 0) return kKVStringNotFound;
    // A start past the end means the last unit. The search includes position from itself, hence
    // the + 1 in the range: in "a.b.c", from 3 finds the dot at 3 and from 2 finds the one at 1.
    if (from >= len) from = len - 1;
    CFStringRef c = OneChar(&ch, 1);
    CFRange found;
    bool ok = c && CFStringFindWithOptions(fContent, c, CFRangeMake(0, CFIndex(from) + 1),
                                           kCFCompareBackwards, &found);
    CFRelease(c);
    return ok ? UInt32(found.location) : kKVStringNotFound;
}

UInt32 TKVStringUTF8::FindCharPosFromRight(char ch) const {
    // Length() - 1 would wrap round on an empty string, so that case is answered first.
    return Length() ? FindCharPosFromRight(ch, Length() - 1) : kKVStringNotFound;
}

UInt32 TKVStringUTF8::FindFirstOf(const char* chars) const {
    UInt32 best = kKVStringNotFound;
    // kKVStringNotFound is the largest UInt32, so any real position wins the minimum. In "a:b/c"
    // the set "/:" gives 3, then 1, and the result is 1.
    for (; chars && *chars; ++chars) best = std::min(best, FindCharPos(*chars, 0));
    return best;
}

UInt32 TKVStringUTF8::SearchStr(const TKVStringUTF8& s, UInt32 from) const {
    UInt32 len = Length();
    if (from >= len || !s.fContent) return kKVStringNotFound;
    CFRange found;
    if (!CFStringFindWithOptions(fContent, s.fContent,
                                 CFRangeMake(CFIndex(from), CFIndex(len - from)), 0, &found))
        return kKVStringNotFound;
    return UInt32(found.location);
}

void TKVStringUTF8::InsertStr(const TKVStringUTF8& s, UInt32 pos) {
    if (!fContent) return;
    // A position past the end appends.
    CFStringInsert(fContent, std::min<CFIndex>(CFIndex(pos), CFStringGetLength(fContent)),
                   OrEmpty(s.fContent));
}

bool TKVStringUTF8::EraseStr(UInt32 start, UInt32 count) {
    // The range is not clipped here: start + count must lie within Length().
    if (fContent) CFStringDelete(fContent, CFRangeMake(CFIndex(start), CFIndex(count)));
    return true;
}

void TKVStringUTF8::SetLength(UInt32 n) {
    // Only shortens; a larger n leaves the text as it is.
    if (n < Length()) CFStringDelete(fContent, CFRangeMake(CFIndex(n), CFIndex(Length() - n)));
}

void TKVStringUTF8::SubString(UInt32 start, UInt32 count) {
    // The range must lie within the text. A count of 0 gives an empty string, whereas the
    // substring constructor of TKVFixedString takes it as the rest.
    CFStringRef part = CFStringCreateWithSubstring(nullptr, OrEmpty(fContent),
                                                   CFRangeMake(CFIndex(start), CFIndex(count)));
    Adopt(CFStringCreateMutableCopy(nullptr, 0, part));
    CFRelease(part);
}

UInt32 TKVStringUTF8::Replace(const TKVStringUTF8& find, const TKVStringUTF8& replacement,
                              UInt32 from) {
    if (find.Length() == 0) return kKVStringNotFound;
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again. Turning "a" into "aa" in "aba" searches from 0, then 2, and ends with
    // "aabaa".
    for (UInt32 pos = SearchStr(find, from); pos != kKVStringNotFound;
         pos = SearchStr(find, pos + replacement.Length())) {
        // SearchStr matches literally, so the match has as many units as the searched text.
        EraseStr(pos, find.Length());
        InsertStr(replacement, pos);
    }
    return kKVStringNotFound;
}

void TKVStringUTF8::Replace(unsigned short from, unsigned short to, UInt32 start) {
    if (!fContent || start >= Length()) return;
    // Codes of 256 and above are two bytes, lead byte first: 0xC3A9 is "é" in UTF-8. Smaller codes
    // are one byte.
    auto make = [](unsigned short v) {
        char bytes[2] = {char(v >> 8), char(v)};
        return v >= 256 ? OneChar(bytes, 2) : OneChar(bytes + 1, 1);
    };
    CFStringRef f = make(from), t = make(to);
    if (f && t)
        CFStringFindAndReplace(fContent, f, t,
                               CFRangeMake(CFIndex(start), CFIndex(Length() - start)), 0);
    CFRelease(f);
    CFRelease(t);
}

void TKVStringUTF8::RemoveExtension() {
    // Only the last dot counts: "archive.tar.gz" becomes "archive.tar". A name whose only dot
    // comes first becomes empty.
    UInt32 dot = FindCharPosFromRight('.');
    if (dot != kKVStringNotFound) SetLength(dot);
}

bool TKVStringUTF8::IsFolderNameCompliant() const {
    UInt32 len = Length();
    bool allSpaces = true, allDots = true;
    for (UInt32 i = 0; i < len; ++i) {
        UniChar c = CFStringGetCharacterAtIndex(fContent, CFIndex(i));
        // The range test comes before the cast, which would otherwise turn U+012F into '/', its
        // low byte. strchr also finds the terminating zero of the list, so a zero unit is excluded
        // separately.
        if (c < 0x80 && std::strchr("\\/:*?\"<>|\r\n", char(c)) && c != 0) return false;
        allSpaces = allSpaces && c == ' ';
        allDots = allDots && c == '.';
    }
    // Both flags start true and stay so for an empty name. Leaving here also guarantees that len -
    // 1 below is a real position.
    if (allSpaces || allDots) return false;  // the empty name too
    UniChar first = CFStringGetCharacterAtIndex(fContent, 0);
    UniChar last = CFStringGetCharacterAtIndex(fContent, CFIndex(len - 1));
    // A leading dot is accepted, so ".hidden" passes, while "name." and "name " do not.
    return first != ' ' && last != ' ' && last != '.';
}
