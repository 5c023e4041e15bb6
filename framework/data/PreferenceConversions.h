// The one text form of every value a data source holds: what its toString writes and its
// fromString reads, and what the preferences keep. Types with no text form write nothing and
// read their default value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "core/KVString.h"
#include "core/KVStringUTF8.h"
#include "framework/layout/TextAlignment.h"

namespace VxlPref {

namespace Detail {

// Text that cannot be read as the asked type.
class BadConversion {};

// True when every character of text is one of allowed (and for an empty text).
bool DoesStringContainOnly(const std::wstring& text, const std::wstring& allowed);
// Digits with at most one sign, in front.
bool ConvertibleToIntegral(const std::wstring& text);

long ReadSigned(const std::wstring& text, long least, long most);
unsigned long ReadUnsigned(const std::wstring& text);
std::wstring WriteSigned(long value);
std::wstring WriteUnsigned(unsigned long value);
bool ReadBool(const std::wstring& text);
Vexlo::Lumivar::Framework::TextAlignment ReadTextAlignment(const std::wstring& text);
std::wstring WriteTextAlignment(Vexlo::Lumivar::Framework::TextAlignment value);

// Types without a text form.
template <typename T, typename = void>
struct Policy {
    static std::wstring ToString(const T&) { return std::wstring(); }
    static T FromString(const std::wstring&) { return T{}; }
};

template <>
struct Policy<bool> {
    static std::wstring ToString(bool v) { return v ? L"1" : L"0"; }
    static bool FromString(const std::wstring& t) { return ReadBool(t); }
};

// The stored files hold 32-bit numbers: a long is written and read in 32 bits.
template <typename T>
struct Policy<T, std::enable_if_t<std::is_same_v<T, short> || std::is_same_v<T, int> ||
                                  std::is_same_v<T, long>>> {
    using Stored = std::conditional_t<std::is_same_v<T, short>, short, int32_t>;
    static std::wstring ToString(T v) { return WriteSigned(long(Stored(v))); }
    static T FromString(const std::wstring& t) {
        return T(ReadSigned(t, long(std::numeric_limits<Stored>::min()),
                            long(std::numeric_limits<Stored>::max())));
    }
};

template <>
struct Policy<unsigned long> {
    static std::wstring ToString(unsigned long v) { return WriteUnsigned(v); }
    static unsigned long FromString(const std::wstring& t) { return ReadUnsigned(t); }
};

template <>
struct Policy<std::wstring> {
    static std::wstring ToString(const std::wstring& v) { return v; }
    static std::wstring FromString(const std::wstring& t) { return t; }
};

template <typename T>
struct Policy<
    T, std::enable_if_t<std::is_same_v<T, TKVStringUTF8> || std::is_same_v<T, TKVDynamicString>>> {
    static std::wstring ToString(const T& v) { return std::wstring(v); }
    static T FromString(const std::wstring& t) { return T(t); }
};

template <>
struct Policy<Vexlo::Lumivar::Framework::TextAlignment> {
    static std::wstring ToString(Vexlo::Lumivar::Framework::TextAlignment v) {
        return WriteTextAlignment(v);
    }
    static Vexlo::Lumivar::Framework::TextAlignment FromString(const std::wstring& t) {
        return ReadTextAlignment(t);
    }
};

// Each element as "<" its length ">" its text, so that any character may be in an element.
template <typename E>
struct Policy<std::vector<E>> {
    static std::wstring ToString(const std::vector<E>& list) {
        std::wstring text;
        for (const E& e : list) {
            const std::wstring one = Policy<E>::ToString(e);
            text += L"<" + WriteUnsigned(one.size()) + L">" + one;
        }
        return text;
    }
    static std::vector<E> FromString(const std::wstring& text) {
        std::vector<E> list;
        size_t at = 0;
        while (at < text.size()) {
            if (text[at] != L'<') throw BadConversion();
            const size_t close = text.find(L'>', at);
            if (close == std::wstring::npos) throw BadConversion();
            const unsigned long n = ReadUnsigned(text.substr(at + 1, close - at - 1));
            at = close + 1;
            // A length past the end takes the rest of the text.
            const size_t take = std::min<size_t>(n, text.size() - at);
            list.push_back(Policy<E>::FromString(text.substr(at, take)));
            at += take;
        }
        return list;
    }
};

}  // namespace Detail

template <typename T>
std::wstring ToString(const T& value) {
    return Detail::Policy<T>::ToString(value);
}

// Throws Detail::BadConversion for text a bool, a number or a list cannot be read from.
template <typename T>
T FromString(std::wstring text) {
    return Detail::Policy<T>::FromString(text);
}

}  // namespace VxlPref
