// Property lists and format information built for tests, big-endian as resource files hold them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

namespace ps_lists {

// Taking an array of exactly five chars lets four-letter literals through and makes other lengths
// fail to compile. The casts to uint8_t keep a char above 0x7F from sign-extending over the higher
// bytes. "ABCD" gives 0x41424344.
inline OSType fourcc(const char (&c)[5]) {
    return OSType(uint8_t(c[0])) << 24 | OSType(uint8_t(c[1])) << 16 | OSType(uint8_t(c[2])) << 8 |
           uint8_t(c[3]);
}

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
inline void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

inline std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }
// The vector is first filled with the length byte and then overwritten from index 1, so "abc"
// gives 03 61 62 63 and an empty string one zero byte. The length must fit in a byte, so at most
// 255 characters.
inline std::vector<uint8_t> pstring(const std::string& s) {
    std::vector<uint8_t> out(s.size() + 1, uint8_t(s.size()));
    std::copy(s.begin(), s.end(), out.begin() + 1);
    return out;
}
inline std::vector<uint8_t> be32s(std::vector<uint32_t> values) {
    std::vector<uint8_t> out;
    for (uint32_t v : values) put32(out, v);
    return out;
}
// A code location: offset, length and the entry's name.
inline std::vector<uint8_t> location(const std::string& entry, uint32_t offset = 0,
                                     uint32_t length = 0) {
    std::vector<uint8_t> out;
    put32(out, offset);
    put32(out, length);
    const std::vector<uint8_t> name = pstring(entry);
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

struct prop {
    std::string key;
    std::vector<uint8_t> data;
};

// Keys need four characters. The recorded size is that of the data without padding: five bytes are
// recorded as 5 and followed by three zeros. Padding by the total size works because the 8-byte
// header and the 16-byte entry heads are multiples of four.
inline std::vector<uint8_t> pipl(const std::vector<prop>& props) {
    std::vector<uint8_t> out;
    put32(out, 0);
    put32(out, uint32_t(props.size()));
    for (const prop& p : props) {
        put32(out, 0x3842494D);  // vendor
        put32(out, uint32_t(uint8_t(p.key[0])) << 24 | uint32_t(uint8_t(p.key[1])) << 16 |
                       uint32_t(uint8_t(p.key[2])) << 8 | uint8_t(p.key[3]));
        put32(out, 0);
        put32(out, uint32_t(p.data.size()));
        out.insert(out.end(), p.data.begin(), p.data.end());
        while (out.size() % 4) out.push_back(0);
    }
    return out;
}

// Format information: modes (bit i for mode i), file types and extensions, capabilities.
inline std::vector<uint8_t> pimi(uint16_t modes, const std::vector<std::string>& types,
                                 const std::vector<std::string>& extensions, uint8_t can_read,
                                 uint8_t can_write) {
    // The lists follow these 70 fixed bytes, so two types and one extension make 70 + 16 + 4 = 90
    // bytes.
    std::vector<uint8_t> out(70, 0);
    auto at16 = [&](size_t o, uint16_t v) {
        out[o] = uint8_t(v >> 8);
        out[o + 1] = uint8_t(v);
    };
    at16(10, modes);
    at16(16, uint16_t(types.size()));
    at16(18, uint16_t(extensions.size()));
    out[20] = can_read;
    out[22] = can_write;
    at16(32, 4);
    // With no types these four bytes stay zero.
    for (size_t i = 0; i < 4 && !types.empty(); ++i) out[62 + i] = uint8_t(types[0][i]);
    for (const std::string& t : types) {
        // Type and extension strings need at least four characters, since four are copied without
        // a length check.
        out.insert(out.end(), t.begin(), t.begin() + 4);
        out.insert(out.end(), {'c', 'r', 'e', 'a'});
    }
    for (const std::string& e : extensions) out.insert(out.end(), e.begin(), e.begin() + 4);
    return out;
}

}  // namespace ps_lists
