// A base picture and the layer an edge layer renders into, the base centred in a larger work
// area; paper grain and pattern are fixed. Shared by the edge layers' tests and fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "plugins/builtin/BurnAndTear/EdgeEffect.h"

namespace edge_test {

using namespace edge_layers;

constexpr uint32_t kClear = 0xFF000000u;

// A base picture and the layer it renders into, the base centred in a larger work area.
struct picture_io final : edge_io {
    int rows, cols, layer_rows, layer_cols;
    std::vector<uint32_t> base, result;
    int redraws = 0;
    picture_io(int r, int c, std::vector<uint32_t> pixels)
        : rows(r), cols(c), layer_rows(r), layer_cols(c), base(std::move(pixels)), result(base) {}
    void base_size(int* r, int* c) override { *r = rows, *c = cols; }
    edge_err read_base_row(int row, int work_rows, int work_cols, uint32_t* out) override {
        const int oy = (work_rows - rows) / 2, ox = (work_cols - cols) / 2, y = row - oy;
        for (int x = 0; x < work_cols; ++x) {
            const int bx = x - ox;
            out[x] = y >= 0 && y < rows && bx >= 0 && bx < cols ? base[size_t(y * cols + bx)] : kClear;
        }
        return kEdgeNoErr;
    }
    edge_err write_result_row(int row, int n, const uint32_t* in) override {
        if (row >= layer_rows) return kEdgeNoErr;
        std::copy(in, in + std::min(n, layer_cols), result.begin() + row * layer_cols);
        return kEdgeNoErr;
    }
    edge_err paper(int r, int c, uint8_t* out) override {
        std::fill(out, out + r * c, uint8_t(128));
        return kEdgeNoErr;
    }
    void pattern_size(int* r, int* c) override { *r = 8, *c = 8; }
    edge_err pattern(int r, int c, uint32_t* out) override {
        for (int i = 0; i < r * c; ++i) out[i] = (i & 1) ? 0xFFFFFF : 0x000000;
        return kEdgeNoErr;
    }
    edge_err layer_size(int* r, int* c) override {
        *r = layer_rows, *c = layer_cols;
        return kEdgeNoErr;
    }
    edge_err set_size(int top, int left, int bottom, int right) override {
        layer_rows += top + bottom;
        layer_cols += left + right;
        result.assign(size_t(layer_rows * layer_cols), kClear);
        return kEdgeNoErr;
    }
    void redraw(int, int) override { ++redraws; }
};

}  // namespace edge_test
