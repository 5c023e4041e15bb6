// A property-list filter of the check installation: it inverts every plane it is handed (the
// red, green and blue, and a layer's transparency where its filter cases take that) over its
// area in bands of 64 rows, through the filter block's requests alone. With
// LUMIVAR_PS_INVERT_FLIP set (the host's tests) it also turns the area upside down in bands of
// four rows, each band's input the rows it mirrors. LUMIVAR_PS_INVERT_FAIL="selector,result"
// makes that selector answer the result.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "plugins/host/PSFilterRunner.h"

namespace {

constexpr int16_t kBand = 64;

bool flip() { return std::getenv("LUMIVAR_PS_INVERT_FLIP") != nullptr; }
int16_t band() { return flip() ? 4 : kBand; }

void request(PSFilterRecord& b, int16_t top) {
    const PSRect16 area = b.filter_rect;
    if (top >= area.bottom) {
        b.in_rect = b.out_rect = {0, 0, 0, 0};
        return;
    }
    const int16_t bottom = int16_t(std::min<int>(top + band(), area.bottom));
    b.in_rect = b.out_rect = {top, area.left, bottom, area.right};
    if (flip())
        b.in_rect = {int16_t(area.top + area.bottom - bottom), area.left,
                     int16_t(area.top + area.bottom - top), area.right};
    b.in_lo_plane = b.out_lo_plane = 0;
    b.in_hi_plane = b.out_hi_plane = int16_t(std::clamp<int>(b.planes, 1, 4) - 1);
}

void invert(PSFilterRecord& b) {
    const uint8_t* in = static_cast<const uint8_t*>(b.in_data);
    uint8_t* out = static_cast<uint8_t*>(b.out_data);
    if (!in || !out) return;
    for (int y = 0; y < b.out_rect.bottom - b.out_rect.top; ++y) {
        // The input row of this output row, from the input's top.
        const int row = flip() ? b.filter_rect.top + b.filter_rect.bottom - 1 -
                                     (b.out_rect.top + y) - b.in_rect.top
                               : y;
        for (int x = 0; x < b.out_rect.right - b.out_rect.left; ++x)
            for (int p = 0; p <= b.out_hi_plane; ++p)
                out[y * b.out_row_bytes + x * b.out_column_bytes + p * b.out_plane_bytes] = uint8_t(
                    255 - in[row * b.in_row_bytes + x * b.in_column_bytes + p * b.in_plane_bytes]);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void InvertFilterMain(int16_t selector,
                                                                        void* block, intptr_t* data,
                                                                        int16_t* result) {
    *result = 0;
    PSFilterRecord* b = static_cast<PSFilterRecord*>(block);
    if (!b) return;
    int failing = -1, failure = 0;
    if (const char* fail = std::getenv("LUMIVAR_PS_INVERT_FAIL"))
        if (std::sscanf(fail, "%d,%d", &failing, &failure) == 2 && failing == selector) {
            *result = int16_t(failure);
            return;
        }
    switch (selector) {
        case kPSFilterStart:
            request(*b, b->filter_rect.top);
            break;
        case kPSFilterContinue:
            // As filters do, it stops when the host says the user stopped it.
            if (b->abort_proc && b->abort_proc()) {
                *result = -128;
                return;
            }
            invert(*b);
            request(*b, b->out_rect.bottom);
            break;
        default:
            break;
    }
    (void)data;
}
