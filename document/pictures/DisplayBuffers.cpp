/*
 * Keeps the display code's process-wide tiles and pixmaps, and the helpers a redraw calls for
 * geometry, zoom-out blocks and early stopping. Tiles are borrowed from the raster library and go
 * back through the variables that hold them, which are then nulled, so a second release does
 * nothing. Service callbacks are optional and tested before use.
 */
#include "document/pictures/DisplayBuffers.h"

#include <algorithm>
#include <cmath>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"

CBufferGuard CBufferGuard::aguard;
PixMapHandle tr_pixmap = nullptr;
PixMapHandle redraw_pixmap = nullptr;
ITile* wet_tile = nullptr;
ITile* marker_tile = nullptr;
UInt32 window_background_color = 0x00C0C0C0;

namespace {

const DocumentServices& svc() { return document_services(); }

// Tests the buffer, so after a failed grab, which leaves both null, the next CreateBuffers tries
// again.
void borrow(ITile*& tile, UInt8*& buffer) {
    if (buffer) return;
    tile = RIP_grab_tile();
    if (tile) buffer = reinterpret_cast<UInt8*>(tile->GetData());
}

void give_back(ITile*& tile, UInt8*& buffer) {
    if (tile) RIP_ungrab_tile(tile);
    tile = nullptr;
    buffer = nullptr;
}

}  // namespace

void CBufferGuard::CreateBuffers() {
    borrow(tile_1, buffer_1);
    borrow(tile_2, buffer_2);
}

void CBufferGuard::DestroyBuffers() {
    give_back(tile_1, buffer_1);
    give_back(tile_2, buffer_2);
}

bool picture_init() {
    if (svc().make_pixmap) tr_pixmap = svc().make_pixmap(240, 240);
    if (svc().make_empty_pixmap) redraw_pixmap = svc().make_empty_pixmap();
    return tr_pixmap && redraw_pixmap;
}

void deinitializeDisplayCode() {
    CBufferGuard::aguard.DestroyBuffers();
    for (ITile** t : {&wet_tile, &marker_tile}) {
        if (*t) RIP_ungrab_tile(*t);
        *t = nullptr;
    }
}

void gray_border(picture* p) {
    if (!p || !p->pd.valid()) return;
    // The high byte is forced to 0xFF: 0x00C0C0C0 is filled as 0xFFC0C0C0.
    p->pd->FillExtraData(p->width, p->height, int(window_background_color | 0xFF000000u));
}

void longrect4Bounds(const SInt32 c[8], long_rect* r) {
    r->left = r->right = c[0];
    r->top = r->bottom = c[1];
    for (int i = 1; i < 4; ++i) {
        r->left = std::min(r->left, c[2 * i]);
        r->right = std::max(r->right, c[2 * i]);
        r->top = std::min(r->top, c[2 * i + 1]);
        r->bottom = std::max(r->bottom, c[2 * i + 1]);
    }
}

void OrientRect4(const SInt32 src[8], SInt32 dst[8]) {
    std::copy(src, src + 8, dst);
    for (int i = 1; i < 4; ++i) {
        const SInt32 x = dst[2 * i], y = dst[2 * i + 1];
        int j = i;
        // dst[2j-1] and dst[2j-2] are y and x of the point before slot j; only strictly greater
        // points move, so equal ones keep their order.
        for (; j > 0 && (dst[2 * j - 1] > y || (dst[2 * j - 1] == y && dst[2 * j - 2] > x)); --j) {
            dst[2 * j] = dst[2 * j - 2];
            dst[2 * j + 1] = dst[2 * j - 1];
        }
        dst[2 * j] = x;
        dst[2 * j + 1] = y;
    }
}

int areaav_block_size(long scale) {
    if (scale <= 0) return 0;
    static const int kBlocks[17] = {0, 0, 2, 3, 4, 5, 6, 6, 8, 8, 10, 10, 12, 12, 12, 12, 16};
    const double ratio = 65536.0 / double(scale);
    // Back in 16.16, the bands between 1.25 and 2 can be told apart: half size gives 0x20000 and
    // kBlocks[2] = 2, a ratio of 1.5 gives 3, full size gives kBlocks[1] = 0. Ratios above 16 use
    // the last entry.
    const double v = std::trunc(ratio * 65536.0);
    if (v >= 0x14000 && v <= 0x17FFF) return 5;
    if (v >= 0x18000 && v <= 0x1FFFF) return 3;
    return kBlocks[int(std::min(v / 65536.0, 16.0))];
}

void adjust_rect_for_areaav(Rect& r, long scale) {
    if (!svc().area_average_on || !svc().area_average_on()) return;
    const int block = areaav_block_size(scale);
    if (block == 0) return;
    // With blocks of 5, a left edge of 13 moves to 10 and a right edge of 13 to 15.
    auto down = [block](short& v) {
        if (const int rem = v % block) v = short(v - rem);
    };
    auto up = [block](short& v) {
        if (const int rem = v % block) v = short(v + block - rem);
    };
    down(r.left);
    down(r.top);
    up(r.right);
    up(r.bottom);
}

bool test_view_abort() {
    if (!svc().event_avail) return false;
    constexpr UInt16 kClickOrKey = 10, kKeys = 8;
    EventRecord e;
    if (!svc().event_avail(kClickOrKey, &e)) return false;
    // A space outside text editing is flushed with the other pending keys and the queue is asked
    // again. Without a flush service the loop could keep meeting the same space, hence the early
    // false.
    while (e.what == keyDown && (e.message & 0xFF) == ' ') {
        canvas* doc = canvas::main_buffer;
        const bool typing = svc().current_tool && svc().current_tool() == kTextTool && doc &&
                            doc->floating_picture && doc->floating_picture->kind == kCruiserText;
        if (typing) return true;
        if (!svc().flush_event) return false;
        svc().flush_event(kKeys);
        if (!svc().event_avail(kClickOrKey, &e)) return false;
    }
    return true;
}
