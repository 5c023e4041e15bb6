// The program's pixels in and out of swscale. Its vector code reads and writes whole blocks
// past a row's end, so the rows it touches are kept in a padded buffer of their own, never in
// the caller's pixels. Both calls are made once the movie libraries are open.
#pragma once

#include <cstring>
#include <vector>

#include "fileio/movies/MovieLibraries.h"
#include "platform/core/MacTypes.h"

struct PaddedRows {
    std::vector<uint8_t> bytes;
    int stride = 0;
    // Room for height rows of width 32-bit pixels, each row's stride a multiple of 64 bytes,
    // and a spare row after the last; false when it cannot be had.
    bool fit(int width, int height) {
        stride = (width * 4 + 63) & ~63;
        const size_t size = size_t(stride) * size_t(height + 1) + 64;
        // Kept from frame to frame: every row a frame uses is written whole before it is read.
        if (bytes.size() == size) return true;
        try {
            bytes.assign(size, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    uint8_t* row(int y) { return bytes.data() + size_t(y) * size_t(stride); }
};

// Scales the source planes (source_height rows) into width × height pixels of 0xFFRRGGBB.
inline bool scale_to_pixels(SwsContext* scale, const uint8_t* const planes[], const int strides[],
                            int source_height, int width, int height, PaddedRows& rows,
                            std::vector<UInt32>& pixels) {
    if (!rows.fit(width, height)) return false;
    uint8_t* out[4] = {rows.row(0), nullptr, nullptr, nullptr};
    const int out_strides[4] = {rows.stride, 0, 0, 0};
    if (movie_libraries_if_open()->sws_scale(scale, planes, strides, 0, source_height, out,
                                             out_strides) != height)
        return false;
    try {
        pixels.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        UInt32* to = pixels.data() + size_t(y) * size_t(width);
        std::memcpy(to, rows.row(y), size_t(width) * 4);
        for (int x = 0; x < width; ++x) to[x] |= 0xFF000000u;
    }
    return true;
}

// Scales width × height pixels into the destination planes.
inline bool scale_from_pixels(SwsContext* scale, const UInt32* pixels, int width, int height,
                              PaddedRows& rows, uint8_t* const planes[], const int strides[]) {
    if (rows.bytes.empty() && !rows.fit(width, height)) return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(rows.row(y), pixels + size_t(y) * size_t(width), size_t(width) * 4);
    const uint8_t* in[4] = {rows.row(0), nullptr, nullptr, nullptr};
    const int in_strides[4] = {rows.stride, 0, 0, 0};
    return movie_libraries_if_open()->sws_scale(scale, in, in_strides, 0, height, planes,
                                                strides) == height;
}
