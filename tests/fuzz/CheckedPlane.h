// A plane of 32-bit words reached a row span at a time, as the liquid layers reach the host's
// planes; a span outside it ends the run, so a fuzz target finds any read or write beyond.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

struct checked_plane {
    int rows, columns;
    std::vector<uint32_t> words;
    checked_plane(int r, int c, uint32_t fill = 0) : rows(r), columns(c), words(size_t(r) * size_t(c), fill) {}
    static void get(void* x, int r, int c, int n, uint32_t* out) {
        auto* p = static_cast<checked_plane*>(x);
        if (r < 0 || c < 0 || n < 0 || r >= p->rows || c + n > p->columns) std::abort();
        std::memcpy(out, p->words.data() + size_t(r * p->columns + c), size_t(n) * 4);
    }
    static void put(void* x, int r, int c, int n, const uint32_t* in) {
        auto* p = static_cast<checked_plane*>(x);
        if (r < 0 || c < 0 || n < 0 || r >= p->rows || c + n > p->columns) std::abort();
        std::memcpy(p->words.data() + size_t(r * p->columns + c), in, size_t(n) * 4);
    }
};
