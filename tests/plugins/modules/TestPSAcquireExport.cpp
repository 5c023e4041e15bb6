// A property-list acquire module and an export module of the check installation. The acquire
// module delivers a 96 x 64 picture of a horizontal red ramp over blue 200, 16 rows a request
// (while LUMIVAR_PS_ACQUIRE_IMAGES names a number, that many, the blue 50 less each time);
// the export module writes the document it is handed, as a binary PPM, to the file named by
// LUMIVAR_PS_EXPORT_FILE; while LUMIVAR_PS_EXPORT_CANCEL is set its user stops it as it starts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "plugins/host/PSAcquireExportRunner.h"

namespace {

constexpr int16_t kRows = 64, kColumns = 96, kBand = 16;
std::vector<uint8_t> g_pixels;
int16_t g_next = 0;
std::FILE* g_out = nullptr;
int g_image = 0, g_images = 1;

void export_ask(PSExportRecord& b) {
    if (g_next >= b.image_rows) {
        b.rect = {0, 0, 0, 0};
        return;
    }
    const int16_t bottom = int16_t(std::min<int>(g_next + kBand, b.image_rows));
    b.rect = {g_next, 0, bottom, b.image_columns};
    b.lo_plane = 0;
    b.hi_plane = 2;
    g_next = bottom;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void AcquireMain(int16_t selector, void* block,
                                                                   intptr_t*, int16_t* result) {
    *result = 0;
    PSAcquireRecord& b = *static_cast<PSAcquireRecord*>(block);
    if (selector == kPSAcquirePrepare) {
        const char* n = std::getenv("LUMIVAR_PS_ACQUIRE_IMAGES");
        g_images = n ? std::max(1, std::atoi(n)) : 1;
        g_image = 0;
    } else if (selector == kPSAcquireStart) {
        b.acquire_again = g_image + 1 < g_images;
        b.image_mode = 3;
        b.image_rows = kRows;
        b.image_columns = kColumns;
        b.depth = 8;
        b.planes = 3;
        g_pixels.assign(size_t(kRows) * kColumns * 3, 0);
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x) {
                uint8_t* p = g_pixels.data() + (size_t(y) * kColumns + x) * 3;
                p[0] = uint8_t(x * 2);
                p[1] = uint8_t(y);
                p[2] = uint8_t(200 - 50 * g_image);
            }
        g_next = 0;
        ++g_image;
    } else if (selector == kPSAcquireContinue) {
        if (g_next >= kRows) {
            b.data = nullptr;
            return;
        }
        const int16_t bottom = int16_t(std::min<int>(g_next + kBand, kRows));
        b.rect = {g_next, 0, bottom, kColumns};
        b.lo_plane = 0;
        b.hi_plane = 2;
        b.column_bytes = 3;
        b.row_bytes = 3 * kColumns;
        b.plane_bytes = 1;
        b.data = g_pixels.data() + size_t(g_next) * kColumns * 3;
        g_next = bottom;
    }
}

extern "C" __attribute__((visibility("default"))) void ExportMain(int16_t selector, void* block,
                                                                  intptr_t*, int16_t* result) {
    *result = 0;
    PSExportRecord& b = *static_cast<PSExportRecord*>(block);
    switch (selector) {
        case kPSExportStart: {
            if (std::getenv("LUMIVAR_PS_EXPORT_CANCEL")) {
                *result = -128;
                return;
            }
            const char* path = std::getenv("LUMIVAR_PS_EXPORT_FILE");
            g_out = path ? std::fopen(path, "wb") : nullptr;
            if (!g_out) {
                *result = -36;
                return;
            }
            std::fprintf(g_out, "P6\n%d %d\n255\n", b.image_columns, b.image_rows);
            g_next = 0;
            export_ask(b);
            break;
        }
        case kPSExportContinue: {
            const uint8_t* p = static_cast<const uint8_t*>(b.data);
            for (int y = 0; y < b.rect.bottom - b.rect.top; ++y)
                std::fwrite(p + size_t(y) * size_t(b.row_bytes), 1, size_t(b.image_columns) * 3,
                            g_out);
            export_ask(b);
            break;
        }
        case kPSExportFinish:
            if (g_out) std::fclose(g_out);
            g_out = nullptr;
            break;
        default:
            break;
    }
}
