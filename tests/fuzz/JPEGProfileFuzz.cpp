// Hostile APP2 markers and JPEG data in memory: the profile collected is at most what the file
// holds, every line reads or the read stops, and nothing outside the reader's buffers is touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fileio/formats/jpeg/JpegStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JpegReadLimits limits;
    limits.max_width = limits.max_height = 2048;
    limits.max_memory = 64L << 20;
    JpegInfo* r = JpegReadCreate(reinterpret_cast<const char*>(data), int(size), &limits);
    if (!r) return 0;
    const unsigned char* profile = nullptr;
    size_t length = 0;
    if (JpegReadGetColorProfileBuffer(r, &profile, &length) && (length == 0 || length > size || !profile))
        std::abort();
    if (r->error == kJpegFine && r->row_bytes > 0) {
        if (r->output_width > 2048 || r->output_height > 2048) std::abort();
        std::vector<unsigned char> row(size_t(r->row_bytes));
        int lines = 0;
        while (JpegReadScanline(r, row.data()) == 0) ++lines;
        if (lines > r->output_height) std::abort();
    }
    JpegReadDestroy(r);
    return 0;
}
