/*
 * Moves numbers and text between the user's locale, the system encoding and UTF-8. Encoding
 * conversions pass through a CFString and a fixed buffer and replace the caller's text only after
 * both steps have succeeded. The locale helpers put their own punctuation into a copy of the
 * global locale, and the sorting test reads its names from a block that the caller sets
 * beforehand.
 */
#include "app/resources/TextEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "app/resources/ToolboxUtilities.h"
#include "core/KVCharacters.h"
#include "core/KVString.h"
#include "platform/cf/CFLocale.h"
#include "platform/cf/CFString.h"

LocalePunctuation::LocalePunctuation() : point_(L'.') {
    CFLocaleRef locale = CFLocaleCopyCurrent();
    if (!locale) return;
    // The separator belongs to the locale and is not released here, but it must be read before the
    // locale is.
    if (auto sep = static_cast<CFStringRef>(CFLocaleGetValue(locale, kCFLocaleDecimalSeparator))) {
        const std::wstring text = CFStringGetWideString(sep);
        if (!text.empty()) point_ = text[0];
    }
    CFRelease(locale);
}

std::locale CLocaleHelper::getLocale(wchar_t decimalPoint) {
    // The new locale owns the facet and deletes it with its last copy. Only wide streams are
    // affected, as the facet replaces the wchar_t punctuation; it also brings the default of no
    // digit grouping.
    return std::locale(std::locale(), new ForcedPunctuation(decimalPoint));
}

std::locale CLocaleHelper::getUserLocale() {
    return std::locale(std::locale(), new LocalePunctuation());
}

bool checkOS(const char* name) {
    if (!name) return false;
    if (std::strcmp(name, "mac") == 0) return true;
    // The version is binary-coded decimal, so 10.4.9 is 0x1049 and fails. Until GetMacOSVersion
    // has run it is 0 and the answer is false.
    if (std::strcmp(name, "mac-leopard") == 0) return MacOsVersion >= 0x1050;
    return false;
}

namespace {

// Bytes without the terminator, for input and output alike: 600 bytes that become two each in
// UTF-8 fail, though the input is within the limit.
constexpr size_t kConvertLimit = 1023;

// `bytes` read in one encoding and written in the other; false when either step fails.
bool convert(const std::string& bytes, CFStringEncoding from, CFStringEncoding to,
             std::string& out) {
    CFStringRef s = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                            CFIndex(bytes.size()), from, false);
    if (!s) return false;
    std::vector<char> buffer(kConvertLimit + 1);
    // Fails when a character doesn't exist in the target encoding or the result doesn't fit.
    const bool ok = CFStringGetCString(s, buffer.data(), CFIndex(buffer.size()), to);
    CFRelease(s);
    if (ok) out = buffer.data();
    return ok;
}

bool convert_string(std::string* text, CFStringEncoding from, CFStringEncoding to) {
    if (!text || text->size() > kConvertLimit) return false;
    std::string out;
    if (!convert(*text, from, to, out)) return false;
    *text = std::move(out);
    return true;
}

// `capacity` counts text bytes without the length byte, so 31 suits a 32-byte buffer. A result
// that is too long is refused, not cut, which could split a character.
bool convert_pascal(unsigned char* text, short capacity, CFStringEncoding from,
                    CFStringEncoding to) {
    if (!text || capacity <= 0) return false;
    std::string out;
    if (!convert(std::string(reinterpret_cast<char*>(text + 1), text[0]), from, to, out) ||
        out.size() > size_t(std::min<short>(capacity, 255)))
        return false;
    std::memcpy(text + 1, out.data(), out.size());
    text[0] = static_cast<unsigned char>(out.size());
    return true;
}

}  // namespace

namespace StringEncoding {
bool toMacRoman(std::string* text) {
    return convert_string(text, kCFStringEncodingUTF8, CFStringGetSystemEncoding());
}
bool toMacRoman(unsigned char* text, short capacity) {
    return convert_pascal(text, capacity, kCFStringEncodingUTF8, CFStringGetSystemEncoding());
}
bool toUTF8(unsigned char* text, short capacity) {
    return convert_pascal(text, capacity, CFStringGetSystemEncoding(), kCFStringEncodingUTF8);
}
bool toUTF8(std::string* text) {
    return convert_string(text, CFStringGetSystemEncoding(), kCFStringEncodingUTF8);
}
bool toUTF8(TKVString& text) {
    std::string s = text.StrGet();
    if (!toUTF8(&s)) return false;
    text.FromCPtr(s.c_str());
    return true;
}
}  // namespace StringEncoding

namespace {
std::vector<std::pair<char, std::string>>& expansions() {
    static std::vector<std::pair<char, std::string>> table;
    return table;
}
}  // namespace

void CMacRomanHelper::init() {
    auto& t = expansions();
    if (!t.empty()) return;
    t = {{'\x0D', "\n"},    {'\xA8', "(R)"}, {'\xA9', "(C)"}, {'\xAA', "(TM)"},
         {'\xC9', "..."},   {'\xD2', "\""},  {'\xD3', "\""}};
}

void CMacRomanHelper::getMacRomanExpanded(std::string& text) {
    init();
    for (const auto& [key, with] : expansions()) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
            // Steps over the inserted text. No replacement contains a byte that is itself a key,
            // so the order of the table doesn't matter.
            text.replace(at, 1, with);
            at += with.size();
        }
    }
}

std::string p2string(const unsigned char* from) {
    return from ? std::string(reinterpret_cast<const char*>(from + 1), from[0]) : std::string();
}

std::wstring p2wstring(const unsigned char* from) { return mb_to_w(p2string(from)); }

namespace Vexlo::Lumivar::Math {
float rad2deg(float x) { return float(double(x) * 180.0 / M_PI); }
float deg2rad(float x) { return float(double(x) * M_PI / 180.0); }
}  // namespace Vexlo::Lumivar::Math

const unsigned char* pascal_gtr_name_array = nullptr;

// Signed comparison puts bytes from 0x80 up before ASCII: 0x8E counts as -114 and sorts ahead of
// 'A'. If one name begins the other, the longer is greater; equal names give false, as a strict
// order needs.
bool pascal_gtr(short* a, short* b) {
    const unsigned char* x = pascal_gtr_name_array + *a;
    const unsigned char* y = pascal_gtr_name_array + *b;
    const int n = std::min(x[0], y[0]);
    for (int i = 1; i <= n; ++i) {
        const auto cx = static_cast<signed char>(x[i]);
        const auto cy = static_cast<signed char>(y[i]);
        if (cx != cy) return cx > cy;
    }
    return x[0] > y[0];
}
