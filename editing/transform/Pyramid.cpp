#include "editing/transform/Pyramid.h"

#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/PictureSampling.h"

namespace {

short tiles(short n) { return short((n + 239) / 240); }

constexpr short kProgressList = 464, kProgressTitle = 1;

// How far the building has come: each halving's share of the display is a quarter of the one
// before, the first one three quarters.
struct Progress {
    float done = 0, weight = 0.75f;
};

void describe(pyramid& p, int k) {
    picture* l = p.levels[k];
    pyramid_level& d = p.descriptors[k];
    d.height = l->height;
    d.width = l->width;
    d.tiles_across = tiles(l->width);
    d.tiles_down = tiles(l->height);
    d.first_tile = -1;
}

// One row of the level, its last pixel repeated when the width is odd.
void read_row(picture* p, short row, std::vector<UInt32>& into) {
    RIP_pb_get(p->pd, row, 0, p->width, into.data());
    if (p->width & 1) into[size_t(p->width)] = into[size_t(p->width - 1)];
}

// Halves level k into a new level k + 1; false when the picture cannot be made.
bool halve(pyramid& p, int k, std::vector<UInt32>& a, std::vector<UInt32>& b,
           std::vector<UInt32>& out, const Progress& progress) {
    picture* from = p.levels[k];
    const short h = short((from->height + 1) / 2), w = short((from->width + 1) / 2);
    layer* to = make_picture_scrap(h, w, 0);
    if (!to) return false;
    if (!to->pd.valid()) {
        dispose_picture_scrap(to);
        return false;
    }
    // The pyramid's own count, so that another holder of a level gives its own back alone.
    to->use_count = 1;
    to->bounds = Rect{0, 0, h, w};
    p.levels[k + 1] = to;
    for (short r = 0; r < from->height; r += 2) {
        read_row(from, r, a);
        if (r + 1 < from->height)
            read_row(from, short(r + 1), b);
        else
            b = a;
        for (short j = 0; j < w; ++j) {
            const UInt32 q[4] = {a[size_t(2 * j)], a[size_t(2 * j + 1)], b[size_t(2 * j)],
                                 b[size_t(2 * j + 1)]};
            UInt32 v = 0;
            for (int s = 0; s < 32; s += 8) {
                UInt32 sum = 2;
                for (UInt32 e : q) sum += (e >> s) & 0xFF;
                v |= (sum / 4) << s;
            }
            out[size_t(j)] = v;
        }
        RIP_pb_put(to->pd, short(r / 2), 0, w, out.data());
        if (document_services().wk_fraction)
            document_services().wk_fraction(progress.done + progress.weight * float(r) / float(from->height));
    }
    return true;
}

// The four channels of a level at a 16.16 position, in 1/16 units.
void channels(picture* l, long x, long y, UInt16 c[4]) {
    pb_get_tmap_color_alpha(l, x + 0x8000, y + 0x8000, &c[0], &c[1], &c[2], &c[3]);
}

}  // namespace

pyramid* multi_res_image(picture* source) {
    if (!source || !source->pd.valid() || source->width < 1 || source->height < 1) return nullptr;
    auto* p = new (std::nothrow) pyramid;
    if (!p) return nullptr;
    const size_t n = size_t((source->width + 1) & ~1);
    std::vector<UInt32> a, b, out;
    try {
        a.resize(n);
        b.resize(n);
        out.resize(n / 2);
    } catch (const std::bad_alloc&) {
        delete p;
        return nullptr;
    }
    picture* level0 = source;
    bool own_level0 = false;
    if (source == canvas::main_buffer) {
        // The document as it shows, all layers composited.
        layer* scrap = make_picture_scrap(source->height, source->width, 0);
        if (!scrap || !scrap->pd.valid()) {
            dispose_picture_scrap(scrap);
            delete p;
            return nullptr;
        }
        for (short r = 0; r < source->height; ++r) {
            pb_get_composited(canvas::main_buffer, r, 0, source->width, a.data(), false, false,
                              true);
            RIP_pb_put(scrap->pd, r, 0, source->width, a.data());
        }
        scrap->use_count = 1;
        scrap->bounds = Rect{0, 0, source->height, source->width};
        level0 = scrap;
        own_level0 = true;
    }
    p->levels[0] = level0;
    const DocumentServices& services = document_services();
    if (services.wk_start) {
        unsigned char title[256] = {0};
        if (services.get_index_string) services.get_index_string(title, kProgressList, kProgressTitle);
        services.wk_start(title);
    }
    int count = 1;
    Progress progress;
    while (count < kPyramidLevels && (p->levels[count - 1]->height > kPyramidSmallest ||
                                      p->levels[count - 1]->width > kPyramidSmallest)) {
        if (!halve(*p, count - 1, a, b, out, progress)) break;
        ++count;
        progress.done += progress.weight;
        progress.weight /= 4;
    }
    if (services.wk_done) services.wk_done();
    p->level_count = short(count);
    p->reference_count = 1;
    for (int k = 0; k < count; ++k) describe(*p, k);
    // A source that needed no halving keeps its own resolution.
    if (count == 1 && !own_level0 && source->is_document) {
        auto* doc = static_cast<canvas*>(source);
        if (doc->resolution > 0) {
            p->source_resolution = Fixed(doc->resolution * 65536.0f + 0.5f);
            p->resolution_unit = doc->resolution_unit;
        }
    }
    // Level 0 taken from the document is the pyramid's own; a source level 0 is counted by the
    // pyramid's maker, which the last release gives back.
    if (!own_level0) ++source->use_count;
    return p;
}

void dispose_pyramid(pyramid* p) {
    if (!p || --p->reference_count > 0) return;
    for (int k = 0; k < p->level_count; ++k)
        if (p->levels[k]) p->levels[k]->Dispose();
    delete p;
}

UInt32 pyr_get_tmap(pyramid* p, SInt32 x, SInt32 y, SInt32 level) {
    if (!p || p->level_count < 1) return 0;
    int k = level >> 16;
    long f = level & 0xFFFF;
    if (level < 0) {
        k = 0;
        f = 0;
    } else if (k >= p->level_count - 1) {
        k = p->level_count - 1;
        f = 0;
    }
    picture* at = p->levels[k];
    if (!at) return 0;
    const long kx = long(x) >> k, ky = long(y) >> k;
    if (f == 0) return pb_get_tmap_alpha(at, kx + 0x8000, ky + 0x8000);
    picture* next = p->levels[k + 1];
    if (!next) return 0;
    UInt16 c0[4], c1[4];
    channels(at, kx, ky, c0);
    channels(next, kx >> 1, ky >> 1, c1);
    UInt32 c8[4];
    for (int i = 0; i < 4; ++i) {
        const long c = long(c0[i]) + (((long(c1[i]) - long(c0[i])) * f + 0x8000) >> 16);
        c8[i] = UInt32((c * 255 + 2048) >> 12);
    }
    return (c8[3] << 24) | (c8[0] << 16) | (c8[1] << 8) | c8[2];
}

void install_transform_document_services(DocumentServices& s) {
    s.dispose_pyramid = dispose_pyramid;
    s.retain_pyramid = [](pyramid* p) {
        if (p) ++p->reference_count;
    };
}
