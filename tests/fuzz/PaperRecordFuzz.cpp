// Hostile paper records: any bytes, with any scale, old style or not, are loaded as a paper or
// refused, and a loaded paper keeps its body's row invariant; sampling it reads only its body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "materials/PaperTexture.h"
#include "platform/core/MacMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    // The first four bytes are the scale, the fifth the style (bit 0) and whether the scale is
    // ignored for 1:1 (bit 1); the rest is the record.
    // A scale is held to 1/16 to 4 times: beyond that a tiny record asks for a texture of a
    // gigabyte, which says nothing about the reader and only runs the fuzzer out of time.
    UInt32 bits;
    std::memcpy(&bits, data, 4);
    const Fixed scale = (data[4] & 2) ? 0x10000 : Fixed(0x1000 + bits % (0x40000 - 0x1000 + 1));
    grain_old_style = data[4] & 1;
    set_paper_scale(scale);
    Handle record = NewHandle(Size(size - 5));
    if (!record) return 0;
    if (size > 5) std::memcpy(*record, data + 5, size - 5);
    const bool valid = paper_record_valid(record, grain_old_style);
    const bool loaded = load_paper_from_handle(record);
    if (loaded != valid) std::abort();
    if (loaded) {
        if (grain_ncols <= 0 || grain_nrows <= 0 || grain_x_ncols < grain_ncols + kGrainTail ||
            GetHandleSize(grain_body) != Size(grain_nrows) * grain_x_ncols)
            std::abort();
        const auto* body = reinterpret_cast<const UInt8*>(*grain_body);
        for (int j = grain_ncols; j < grain_x_ncols; ++j)
            if (body[j] != body[j % grain_ncols]) std::abort();
        UInt8 run[700];
        grain_get(SInt16(-3), SInt16(-grain_ncols - 1), 700, run);
        UInt32 wide[64];
        grain_get_expanded(SInt16(grain_nrows), 5, 64, wide);
    }
    DisposeHandle(record);
    reset_paper_texture();
    return 0;
}
