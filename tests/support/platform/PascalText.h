// The bytes of a Pascal string (its length, then its characters), for tests that compare
// stored names and resource texts.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

inline std::vector<unsigned char> pascal_bytes(const std::string& text) {
    // Sized once and filled: g++ -O3 takes an insert after a one-byte vector for an overrun.
    std::vector<unsigned char> out(text.size() + 1, static_cast<unsigned char>(text.size()));
    std::copy(text.begin(), text.end(), out.begin() + 1);
    return out;
}
