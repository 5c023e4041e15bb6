// Numbers and text across the border between the program's wide and UTF-8 strings and the older
// code's system-encoded Pascal strings: locales with the user's or a forced decimal point, the
// typed-byte monitor, the platform test of the interface files, in-place encoding conversions,
// plain replacements of a few special characters, string conversions and angles.
#pragma once

#include <locale>
#include <map>
#include <string>

#include "core/KVCharacters.h"

class TKVString;

class LocalePunctuation : public std::numpunct<wchar_t> {
public:
    LocalePunctuation();
    ~LocalePunctuation() override = default;

protected:
    wchar_t do_decimal_point() const override { return point_; }

private:
    wchar_t point_;
};

class ForcedPunctuation : public std::numpunct<wchar_t> {
public:
    explicit ForcedPunctuation(wchar_t point) : point_(point) {}
    ~ForcedPunctuation() override = default;

protected:
    wchar_t do_decimal_point() const override { return point_; }

private:
    wchar_t point_;
};

class CLocaleHelper {
public:
    static std::locale getLocale(wchar_t decimalPoint);
    static std::locale getUserLocale();
};

// "mac" always; "mac-leopard" from 10.5 on; nothing else (exact, case-sensitive).
bool checkOS(const char* name);

namespace StringEncoding {
// UTF-8 text rewritten in the system encoding (at most 1,023 bytes); false, unchanged, on failure.
bool toMacRoman(std::string* text);
bool toMacRoman(unsigned char* text, short capacity);
// System-encoded text rewritten in UTF-8; false, unchanged, on failure.
bool toUTF8(unsigned char* text, short capacity);
bool toUTF8(TKVString& text);
bool toUTF8(std::string* text);
}  // namespace StringEncoding

class CMacRomanHelper {
public:
    static void init();
    static void getMacRomanExpanded(std::string& text);
};

std::string p2string(const unsigned char* from);
std::wstring p2wstring(const unsigned char* from);

namespace Vexlo::Lumivar::Math {
float rad2deg(float x);
float deg2rad(float x);
}  // namespace Vexlo::Lumivar::Math

// The name block that pascal_gtr reads; callers point it at their names before sorting.
extern const unsigned char* pascal_gtr_name_array;
// Whether the name at offset *a sorts after the one at offset *b (bytes compared as signed).
bool pascal_gtr(short* a, short* b);
