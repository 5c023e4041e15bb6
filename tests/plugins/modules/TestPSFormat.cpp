// A property-list format module of a raw format of its own: "LRW1", the width and the height as
// 16-bit big-endian numbers, then the rows of 8-bit RGB. It reads and writes one row a request.
// Built a second time as a format of its own, its files begin "LRW2". A write fails (a disk
// error) while LUMIVAR_PS_FORMAT_FAIL is set.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#ifndef TEST_PS_FORMAT_MAGIC
#define TEST_PS_FORMAT_MAGIC '1'
#endif

#include "plugins/host/PSFormatRunner.h"

namespace {

std::vector<uint8_t> g_row;
int16_t g_next = 0, g_width = 0, g_height = 0;

// The next row asked of the host, or none once all are done.
void ask_row(PSFormatRecord& b) {
    if (g_next >= g_height) {
        b.data = nullptr;
        b.rect = {0, 0, 0, 0};
        return;
    }
    g_row.assign(size_t(g_width) * 3, 0);
    b.data = g_row.data();
    b.rect = {g_next, 0, int16_t(g_next + 1), g_width};
    b.lo_plane = 0;
    b.hi_plane = 2;
    b.column_bytes = 3;
    b.row_bytes = g_width * 3;
    b.plane_bytes = 1;
    ++g_next;
}

bool whole(ssize_t done, size_t wanted) { return done >= 0 && size_t(done) == wanted; }

}  // namespace

extern "C" __attribute__((visibility("default"))) void FormatMain(int16_t selector, void* block,
                                                                  intptr_t*, int16_t* result) {
    *result = 0;
    PSFormatRecord& b = *static_cast<PSFormatRecord*>(block);
    const int fd = int(b.data_fork);
    switch (selector) {
        case kPSReadStart: {
            uint8_t head[8] = {};
            if (!whole(::read(fd, head, 8), 8) || head[0] != 'L' || head[1] != 'R' ||
                head[2] != 'W' || head[3] != TEST_PS_FORMAT_MAGIC) {
                *result = -39;
                return;
            }
            g_width = int16_t(head[4] << 8 | head[5]);
            g_height = int16_t(head[6] << 8 | head[7]);
            if (g_width <= 0 || g_height <= 0) {
                *result = -39;
                return;
            }
            b.image_mode = 3;
            b.image_columns = g_width;
            b.image_rows = g_height;
            b.depth = 8;
            b.planes = 3;
            g_next = 0;
            break;
        }
        case kPSReadContinue:
            ask_row(b);
            if (b.data && !whole(::read(fd, b.data, size_t(g_width) * 3), size_t(g_width) * 3))
                *result = -39;
            break;
        case kPSWritePrepare + 1: {  // write start
            if (std::getenv("LUMIVAR_PS_FORMAT_FAIL")) {
                *result = -36;
                return;
            }
            g_width = b.image_columns;
            g_height = b.image_rows;
            const uint8_t head[8] = {'L',
                                     'R',
                                     'W',
                                     TEST_PS_FORMAT_MAGIC,
                                     uint8_t(g_width >> 8),
                                     uint8_t(g_width),
                                     uint8_t(g_height >> 8),
                                     uint8_t(g_height)};
            if (!whole(::write(fd, head, 8), 8)) *result = -36;
            g_next = 0;
            ask_row(b);
            break;
        }
        case kPSWritePrepare + 2:  // write continue: the row the host filled
            if (!whole(::write(fd, b.data, size_t(g_width) * 3), size_t(g_width) * 3))
                *result = -36;
            ask_row(b);
            break;
        default:
            break;
    }
}
