// The nozzle description reader over any note text and picture size: it never reads past the
// text or divides by a zero item size, and what it accepts fits the picture (its whole items, any
// spare pixels at the edges less than an item) and writes back as the same grid.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fileio/nozzles/NozzleDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const short width = in.ConsumeIntegral<short>(), height = in.ConsumeIntegral<short>();
    const std::string note = in.ConsumeRemainingBytesAsString();
    NozzleGrid g;
    if (!read_nozzle_description(note, width, height, g)) return 0;
    SInt64 indexed = 1;
    for (int r = 0; r < g.index_rank; ++r) indexed *= g.rank_items[r];
    const int spare_width = width - g.cols * g.item_width, spare_height = height - g.rows * g.item_height;
    if (g.item_width < 1 || g.item_height < 1 || g.cols < 1 || g.rows < 1 || indexed < 1 ||
        SInt64(g.cols) * g.rows < indexed || spare_width < 0 || spare_width >= g.item_width || spare_height < 0 ||
        spare_height >= g.item_height)
        std::abort();
    NozzleGrid again;
    if (!read_nozzle_description(nozzle_description(g), width, height, again) || again.cols != g.cols ||
        again.rows != g.rows || again.index_rank != g.index_rank)
        std::abort();
    return 0;
}
