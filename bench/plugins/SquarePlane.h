// A square plane of 32-bit words reached a row span at a time, as the liquid layers reach the
// host's planes; zero to start.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

template <int Side>
struct square_plane {
    std::vector<uint32_t> words = std::vector<uint32_t>(size_t(Side) * Side, 0);
    static void get_row(void* c, int row, int column, int count, uint32_t* out) {
        std::memcpy(out, static_cast<square_plane*>(c)->words.data() + size_t(row) * Side + size_t(column),
                    size_t(count) * 4);
    }
    static void put_row(void* c, int row, int column, int count, const uint32_t* in) {
        std::memcpy(static_cast<square_plane*>(c)->words.data() + size_t(row) * Side + size_t(column), in,
                    size_t(count) * 4);
    }
};
