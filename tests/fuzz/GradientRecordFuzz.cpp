// Hostile gradient records: any bytes are either refused by the check or made current, and a
// current gradient builds its whole sample table and previews without reading past its record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "editing/fill/FillState.h"
#include "materials/Gradient.h"
#include "platform/core/MacMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Handle record = NewHandle(Size(size));
    if (!record) return 0;
    if (size) std::memcpy(*record, data, size);
    if (!set_ramp(record, nullptr)) {
        DisposeHandle(record);
        return 0;
    }
    test_update_ramp();
    if (!sample_ramp_table()) std::abort();
    totrect = {0, 0, 16, 16};
    gseedx = gseedy = 8;
    rectextents();
    UInt32 row[16];
    for (SInt16 y = 0; y < 16; y += 5) ramp_scan(row, 0, y, 16);
    Handle pic = NewHandleClear(Size(sizeof(Rect) + 4 * 64 * 64));
    const Rect r{0, 0, 64, 64};
    std::memcpy(*pic, &r, sizeof r);
    compute_grad_square(pic, nullptr, 2, false);
    compute_linear_grad(pic, nullptr, 2, false);
    DisposeHandle(pic);
    reset_gradient();
    return 0;
}
