// Library and item names as the libraries keep them (Pascal strings), beside the text the
// script commands and file names use. Shared by the material script handlers.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/MacTypes.h"

namespace item_names {

inline std::string text_of(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
// At most 255 characters are kept.
inline void set_text(unsigned char* to, const std::string& s) {
    to[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(to + 1, s.data(), to[0]);
}
inline void copy_name(unsigned char* to, ConstStr255Param from) { std::memcpy(to, from, size_t(from[0]) + 1); }
inline bool same(ConstStr255Param a, ConstStr255Param b) { return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }
inline bool same(ConstStr255Param a, const std::string& b) {
    return a[0] == b.size() && std::memcmp(a + 1, b.data(), a[0]) == 0;
}

}  // namespace item_names
