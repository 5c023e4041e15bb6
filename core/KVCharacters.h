// Characters of the system encoding (UTF-8, where a multi-byte sequence is one character),
// conversions between it, UTF-8, wide strings and CoreFoundation strings, the two-way ASCII
// translation table and parameter text ("^0" to "^9").
#pragma once

#include <string>

#include "core/KVArray.h"
#include "platform/cf/CFString.h"
#include "platform/core/MacTypes.h"

class TKVString;

// False: the system text is UTF-8, whose characters are never pairs of bytes to be joined.
bool KVIsJapanSystem();
// Size in bytes (1 to 4) of the character that starts at p.
short FastCharacterByteType(const char* p);
// Characters in a C string; a byte that begins no whole character counts as one.
UInt32 KVStrLen(const char* s);
// Size a character with this first byte has (1 when it begins none).
short KVStrCharLen(unsigned char ch);
// A multi-byte character's first two bytes, lead first; a single byte sign-extended.
unsigned short KVPCharToInt16(const char* p);
// p moved on by n characters, stopping at a NUL.
const char* KVGetCharNext(const char* p, UInt32 n);
// end moved back by n characters, stopping at text.
const char* KVGetCharPrev(const char* text, const char* end, UInt32 n);
UInt8 KVGetHashValue8(const TKVString& s);

// Wide strings hold one code point per element.
std::wstring CFStringGetWideString(CFStringRef s);
CFStringRef CFStringCreateWithWideString(const std::wstring& s);
// Empty results when the text is not valid in, or does not convert to, the encoding.
std::wstring multibyte_to_wide(const std::string& s, CFStringEncoding encoding);
std::string wide_to_multibyte(const std::wstring& s, CFStringEncoding encoding);
std::wstring mb_to_w(const std::string& s);
std::string w_to_mb(const std::wstring& s);
// A Pascal string of the text in the system's encoding, cut at 255 bytes; empty for null.
void w2pstrcpy(unsigned char* to, const wchar_t* from);
std::wstring utf8_to_w(const std::string& s);
std::string w_to_utf8(const std::wstring& s);

// Two byte tables (one per direction) and, per direction, an escape list of replacement
// texts for the bytes whose table entry is 27.
class TKVAsciiTranslationTable {
public:
    TKVAsciiTranslationTable();
    ~TKVAsciiTranslationTable();
    TKVAsciiTranslationTable(const TKVAsciiTranslationTable&) = delete;
    TKVAsciiTranslationTable& operator=(const TKVAsciiTranslationTable&) = delete;

    // Resource data: two transposed 256-byte tables, then escape list 0 and escape list 1,
    // each a length byte L and L bytes of entries (source byte, replacement, NUL). False,
    // keeping nothing, when the data is shorter than what it declares.
    bool InitFromResourceData(const UInt8* data, UInt32 length);
    UInt8 Translate(UInt8 b, bool direction) const { return fTable[direction ? 1 : 0][b]; }
    // The replacement for b, or null.
    const char* FindEscapeChar(UInt8 b, bool direction) const;

private:
    UInt8 fTable[2][256];
    UInt8* fEscape[2];
};

bool InitAsciiTranslationTable(const UInt8* data, UInt32 length);
void FreeAsciiTranslationTable();
TKVAsciiTranslationTable* GetAsciiTranslationTable();
const char* FindEscapeChar(UInt8 b, bool direction);

void KVParameterText(TKVString& text, const TKVString& argument, UInt32 index);
void KVParameterText(TKVString& text, const TKVString& argument);
// Each non-null argument replaces the tag of its position.
void KVParameterText(TKVString& text, const TKVPtrArray<TKVString>& arguments);
