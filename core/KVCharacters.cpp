/*
 * Steps through, hashes and converts text in the system encoding, and rewrites it through byte
 * tables or numbered tags. Encoding conversions go through a CoreFoundation string:
 * multibyte_to_wide and wide_to_multibyte do the work, and their short wrappers just pick an
 * encoding. Translation relies on one shared table, which InitAsciiTranslationTable installs and
 * FreeAsciiTranslationTable drops; without it bytes pass unchanged and no escape is found.
 */
#include "core/KVCharacters.h"

#include <algorithm>
#include <cstring>

#include "core/KVMemory.h"
#include "core/KVString.h"
#include "platform/core/UTF8.h"

namespace {

const UInt8* U(const char* p) { return reinterpret_cast<const UInt8*>(p); }

// A character never reaches further than four bytes, nor past the NUL.
const UInt8* CharEnd(const char* p) { return U(p) + strnlen(p, 4); }

TKVAsciiTranslationTable* gAsciiTable = nullptr;

}  // namespace

// ---- characters ----

bool KVIsJapanSystem() { return false; }

short FastCharacterByteType(const char* p) { return short(UTF8CharSize(U(p), CharEnd(p))); }

UInt32 KVStrLen(const char* s) { return s ? UInt32(UTF8CountChars(U(s), std::strlen(s))) : 0; }

short KVStrCharLen(unsigned char ch) { return short(UTF8LeadLength(ch)); }

unsigned short KVPCharToInt16(const char* p) {
    if (UTF8CharSize(U(p), CharEnd(p)) >= 2)
        return (unsigned short)((UInt8(p[0]) << 8) | UInt8(p[1]));
    return (unsigned short)(short)(signed char)p[0];
}

const char* KVGetCharNext(const char* p, UInt32 n) {
    for (; n > 0 && *p; --n) p += FastCharacterByteType(p);
    return p;
}

const char* KVGetCharPrev(const char* text, const char* end, UInt32 n) {
    // end must not lie before text: the difference is taken as unsigned and would become huge.
    size_t pos = size_t(end - text);
    for (; n > 0 && pos > 0; --n) pos = UTF8PreviousBoundary(U(text), pos);
    return text + pos;
}

UInt8 KVGetHashValue8(const TKVString& s) {
    UInt16 hash = 0;
    for (UInt32 i = 0; i < s.ByteLength(); ++i) {
        // Multiplying stays defined for a negative value. Folding in v >> 8 keeps the bits pushed
        // above the low byte, the only one returned: values 0x41 and 0x42 give 0x41 ^ 0x84 = 0xC5.
        SInt32 v = SInt32(SInt16(s.GetCharAt(i))) * (SInt32(1) << (i % 8));
        hash ^= UInt16(v | (v >> 8));
    }
    return UInt8(hash);
}

// ---- encoding conversions ----

std::wstring CFStringGetWideString(CFStringRef s) {
    CFIndex len = CFStringGetLength(s);
    std::u16string units(size_t(len), u'\0');
    CFStringGetCharacters(s, CFRangeMake(0, len), reinterpret_cast<UniChar*>(units.data()));
    std::wstring out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        UInt32 u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // ++i consumes the low half too. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            out.push_back(wchar_t(0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00)));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(L'?');  // half of a pair has no code point
        } else {
            out.push_back(wchar_t(u));
        }
    }
    return out;
}

CFStringRef CFStringCreateWithWideString(const std::wstring& s) {
    std::string bytes;
    bytes.reserve(s.size() * 4);
    // Bytes go out lowest first to match UTF32LE: 'A' becomes 41 00 00 00. The caller owns the
    // string created from them and must release it.
    for (wchar_t c : s)
        for (int k = 0; k < 4; ++k) bytes.push_back(char(UInt32(c) >> (8 * k)));
    return CFStringCreateWithBytes(nullptr, U(bytes.data()), CFIndex(bytes.size()),
                                   kCFStringEncodingUTF32LE, false);
}

std::wstring multibyte_to_wide(const std::string& s, CFStringEncoding encoding) {
    CFStringRef cf =
        CFStringCreateWithBytes(nullptr, U(s.data()), CFIndex(s.size()), encoding, false);
    if (!cf) return std::wstring();
    std::wstring out = CFStringGetWideString(cf);
    CFRelease(cf);
    return out;
}

std::string wide_to_multibyte(const std::wstring& s, CFStringEncoding encoding) {
    CFStringRef cf = CFStringCreateWithWideString(s);
    if (!cf) return std::string();
    CFIndex len = CFStringGetLength(cf);
    std::string out(size_t(CFStringGetMaximumSizeForEncoding(len, encoding) + 1), '\0');
    CFIndex used = 0;
    // A loss byte of 0 stops the conversion at the first character the encoding lacks, so done
    // falls short of len. Empty input also returns an empty string, which callers cannot tell from
    // failure.
    CFIndex done =
        CFStringGetBytes(cf, CFRangeMake(0, len), encoding, 0, false,
                         reinterpret_cast<UInt8*>(out.data()), CFIndex(out.size()), &used);
    CFRelease(cf);
    if (done != len) return std::string();
    out.resize(size_t(used));
    return out;
}

std::wstring mb_to_w(const std::string& s) {
    return multibyte_to_wide(s, CFStringGetSystemEncoding());
}
std::string w_to_mb(const std::wstring& s) {
    return wide_to_multibyte(s, CFStringGetSystemEncoding());
}
std::wstring utf8_to_w(const std::string& s) { return multibyte_to_wide(s, kCFStringEncodingUTF8); }
std::string w_to_utf8(const std::wstring& s) { return wide_to_multibyte(s, kCFStringEncodingUTF8); }

// ---- ASCII translation ----

TKVAsciiTranslationTable::TKVAsciiTranslationTable() : fEscape{nullptr, nullptr} {
    for (int d = 0; d < 2; ++d)
        for (int b = 0; b < 256; ++b) fTable[d][b] = UInt8(b);
}

TKVAsciiTranslationTable::~TKVAsciiTranslationTable() {
    KVfree(fEscape[0]);
    KVfree(fEscape[1]);
}

bool TKVAsciiTranslationTable::InitFromResourceData(const UInt8* data, UInt32 length) {
    if (!data || length < 512) return false;
    // Each escape list is its length byte and the bytes it counts; the second follows the
    // first whole.
    UInt32 at[2], size[2];
    at[0] = 512;
    size[0] = length > 512 ? UInt32(data[512]) : 0;
    if (size[0] && at[0] + 1 + size[0] > length) return false;
    // Even an empty list takes up its length byte. With data[512] = 4, list 0 fills 512 to 516 and
    // list 1 starts at 517; with 0 it starts at 513.
    at[1] = at[0] + (size[0] ? 1 + size[0] : 1);
    size[1] = length > at[1] ? UInt32(data[at[1]]) : 0;
    if (size[1] && at[1] + 1 + size[1] > length) return false;

    // Both lists are allocated before any member changes, so running out of memory leaves the old
    // tables and lists intact.
    UInt8* lists[2] = {nullptr, nullptr};
    for (int d = 0; d < 2; ++d) {
        if (!size[d]) continue;
        lists[d] = static_cast<UInt8*>(KVmalloc(size[d] + 1));
        if (!lists[d]) {
            KVfree(lists[0]);
            return false;
        }
        std::memcpy(lists[d], data + at[d], size[d] + 1);
    }
    for (int d = 0; d < 2; ++d) {
        // In the data the low nibble picks the row: the entry for 0x41 (h = 4, l = 1) comes from
        // offset 16 * 1 + 4 = 20 of its table.
        for (int h = 0; h < 16; ++h)
            for (int l = 0; l < 16; ++l) fTable[d][16 * h + l] = data[256 * d + 16 * l + h];
        KVfree(fEscape[d]);
        fEscape[d] = lists[d];
    }
    return true;
}

// Walks the entries in order, so the first match for b wins. The result points into the list
// itself and lasts only until the table is reloaded or destroyed.
const char* TKVAsciiTranslationTable::FindEscapeChar(UInt8 b, bool direction) const {
    const UInt8* list = fEscape[direction ? 1 : 0];
    if (!list) return nullptr;
    UInt32 end = 1 + UInt32(list[0]);
    for (UInt32 pos = 1; pos < end;) {
        UInt8 source = list[pos];
        const void* nul = std::memchr(list + pos + 1, 0, end - pos - 1);
        if (pos + 1 >= end || !nul) return nullptr;  // an entry without its end
        if (source == b) return reinterpret_cast<const char*>(list + pos + 1);
        pos = UInt32(static_cast<const UInt8*>(nul) - list) + 1;
    }
    return nullptr;
}

bool InitAsciiTranslationTable(const UInt8* data, UInt32 length) {
    auto* table = new TKVAsciiTranslationTable;
    if (!table->InitFromResourceData(data, length)) {
        delete table;
        return false;
    }
    // The old table goes only after the new one has loaded, so bad data leaves the current table
    // in use.
    FreeAsciiTranslationTable();
    gAsciiTable = table;
    return true;
}

void FreeAsciiTranslationTable() {
    delete gAsciiTable;
    gAsciiTable = nullptr;
}

TKVAsciiTranslationTable* GetAsciiTranslationTable() { return gAsciiTable; }

const char* FindEscapeChar(UInt8 b, bool direction) {
    return gAsciiTable ? gAsciiTable->FindEscapeChar(b, direction) : nullptr;
}

UInt8 TKVString::TranslateCharacter(UInt8 c, bool direction) {
    return gAsciiTable ? gAsciiTable->Translate(c, direction) : c;
}

void TKVString::TranslateAscii(bool direction) {
    if (!gAsciiTable) return;
    std::string in(*this), out;
    // Tracks the length the result would have if the bytes still to come were kept one for one;
    // the fit test for fixed strings relies on it.
    UInt32 length = fByteLength;
    for (unsigned char b : in) {
        UInt8 t = gAsciiTable->Translate(b, direction);
        if (t == 0) {
            --length;
        } else if (t == 27) {
            const char* r = gAsciiTable->FindEscapeChar(b, direction);
            UInt32 k = r ? UInt32(std::strlen(r)) : 0;
            // A fixed string drops the byte when the replacement would not fit.
            if (!r || (!IsDynamic() && length + k >= fCapacity)) {
                --length;
            } else {
                out.append(r, k);
                length += k - 1;
            }
        } else {
            out.push_back(char(t));
        }
    }
    Assign(out);
}

// ---- parameter text ----

void KVParameterText(TKVString& text, const TKVString& argument, UInt32 index) {
    TKVString15 tag("^");
    tag += TKVString15(std::to_string(index));
    UInt32 pos = text.SearchStr(tag, 0);
    while (pos != kKVStringNotFound) {
        text.EraseStr(pos, tag.Length());
        text.InsertStr(argument, pos);
        // Resumes after the inserted text, so a tag inside the argument is not replaced again and
        // the loop ends. With "^0" at 3 and a three-character argument, the search goes on from 6.
        pos = text.SearchStr(tag, pos + argument.Length());
    }
}

void KVParameterText(TKVString& text, const TKVString& argument) {
    KVParameterText(text, argument, 0);
}

void KVParameterText(TKVString& text, const TKVPtrArray<TKVString>& arguments) {
    // A null element leaves its tag in place and later indices do not shift. Each pass covers the
    // whole text, so a "^1" brought in by argument 0 is replaced by argument 1.
    for (UInt32 i = 0; i < arguments.GetElemCount(); ++i)
        if (arguments[i]) KVParameterText(text, *arguments[i], i);
}

void w2pstrcpy(unsigned char* to, const wchar_t* from) {
    const std::string s = from ? w_to_mb(from) : std::string();
    // The length must fit the one byte at to[0]. No NUL is written, and to needs room for up to
    // 256 bytes.
    const size_t n = std::min<size_t>(s.size(), 255);
    std::memcpy(to + 1, s.data(), n);
    to[0] = static_cast<unsigned char>(n);
}
