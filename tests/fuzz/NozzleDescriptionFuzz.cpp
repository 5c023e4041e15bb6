// The nozzle description reader over any note text and picture size: it never reads past the
// text or divides by a zero item size, and what it accepts fits the picture and writes back as
// the same grid.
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
    SInt32 indexed = 1;
    for (int r = 0; r < g.index_rank; ++r) indexed *= g.rank_items[r];
    if (g.item_width < 1 || g.item_height < 1 || g.cols < 1 || g.rows < 1 || SInt32(g.cols) * g.rows < indexed ||
        g.cols * g.item_width != width || g.rows * g.item_height != height)
        std::abort();
    NozzleGrid again;
    if (!read_nozzle_description(nozzle_description(g), width, height, again) || again.cols != g.cols ||
        again.rows != g.rows || again.index_rank != g.index_rank)
        std::abort();
    return 0;
}
