// Hostile mosaic records: any bytes read into a document give only tiles whose outlines hold 2
// to 1,000 points and outsets 1 to 1,000, each closed by a copy of its first point, without a
// read past the data; what was read packs, reads and packs again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "effects/generative/Mosaic.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/TileBoundary.h"
#include "platform/core/MacMemory.h"

namespace {

canvas* new_document() {
    canvas* c = new canvas;
    c->is_document = 1;
    c->height = 300;
    c->width = 200;
    return c;
}

bool same(Handle a, Handle b) {
    return a && b && GetHandleSize(a) == GetHandleSize(b) &&
           std::memcmp(*a, *b, size_t(GetHandleSize(a))) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        init_mosaic_allocation();
        DocumentServices d{};
        fill_mosaic_document_services(d);
        install_document_services(&d);
        return true;
    }();
    (void)ready;
    // A handle of exactly the input's length, so that a read past it is caught.
    Handle h = NewHandle(Size(size));
    if (size) std::memcpy(*h, data, size);
    canvas* c = new_document();
    unpack_mosaic_tiles(c, h, 0);
    for (queue* q = c->mosaic_tiles.next; q != &c->mosaic_tiles; q = q->next) {
        auto* t = reinterpret_cast<mosaic_tile*>(q);
        if (!t->outline || !t->outset) std::abort();
        if (t->outline->count < 2 || t->outline->count > 1000) std::abort();
        if (t->outset->count < 1 || t->outset->count > 1000) std::abort();
        for (const tile_boundary* o : {t->outline, t->outset}) {
            const tb_point* p = tb_points(o);
            if (p[o->count].x != p[0].x || p[o->count].y != p[0].y) std::abort();
        }
    }
    Handle once = pack_mosaic_tiles(c);
    canvas* again = new_document();
    if (!unpack_mosaic_tiles(again, once, 0)) std::abort();
    Handle twice = pack_mosaic_tiles(again);
    if (!same(once, twice)) std::abort();
    DisposeHandle(h);
    DisposeHandle(once);
    DisposeHandle(twice);
    c->Dispose();
    again->Dispose();
    return 0;
}
