// The edge layers rendered from arbitrary records and saved defaults, as a document or the
// settings file would hand them over: the first 112 bytes are a stored record, the next 112 (or
// fewer) a saved-defaults block laid over it, the rest the pixels of a 24 x 20 picture; the
// input's size seeds the edge. Every kind is rendered twice: nothing may read or write outside
// the pictures, the layer may only have grown to the work area of a record held to its picture,
// and the second render is the first's pixel for pixel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugins/builtin/BurnAndTear/EdgeEffect.h"
#include "tests/plugins/builtin/EdgePictureIO.h"

using namespace edge_layers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int kRows = 20, kCols = 24;
    if (size < kRecordSize) return 0;
    edge_record stored;
    std::memcpy(stored.b, data, kRecordSize);
    swap_bytes_floater_data(stored);
    const size_t defaults = std::min(size - kRecordSize, kRecordSize);
    apply_saved_defaults(stored, data + kRecordSize, defaults);
    std::vector<uint32_t> pixels(size_t(kRows * kCols), edge_test::kClear);
    const uint8_t* rest = data + kRecordSize + defaults;
    const size_t left = size - kRecordSize - defaults;
    for (size_t i = 0; i < pixels.size() && i * 4 + 3 < left; ++i) std::memcpy(&pixels[i], rest + i * 4, 4);
    stored.put<int32_t>(kSeed, int32_t(size) + 1);
    for (int kind = kBurn; kind <= kBevel; ++kind) {
        edge_record r = stored;
        r.put<int32_t>(kKind, kind);
        std::vector<uint32_t> first;
        for (int pass = 0; pass < 2; ++pass) {
            edge_test::picture_io io(kRows, kCols, pixels);
            do_edge_effect(r, io);
            // A bevel reaching out grows the layer by at most half the picture's larger side
            // each way.
            if (io.layer_rows > kRows + kCols || io.layer_cols > 2 * kCols) std::abort();
            if (io.result.size() != size_t(io.layer_rows) * size_t(io.layer_cols)) std::abort();
            if (pass == 0)
                first = io.result;
            else if (io.result != first)
                std::abort();
        }
    }
    return 0;
}
