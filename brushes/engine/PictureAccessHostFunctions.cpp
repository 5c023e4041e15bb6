#include "brushes/engine/PictureAccessHostFunctions.h"

#include <algorithm>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/output/TileWalker.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/resample/PictureSampling.h"

namespace {

constexpr PictureLayerType kSelection = 5;

// The picture's own plane (0 colour, 1 water, 2 depth, 3 wet) of a plug-in plane number, or -1.
SInt16 plane_of(PictureLayerType type) {
    switch (type) {
        case 0:
        case 2:
            return 0;
        case 1:
            return 1;
        case 3:
            return 3;
        case 4:
            return 2;
        default:
            return -1;
    }
}

IPictureDatabase* valid(IPictureDatabase* db) { return db && db->IsValid() ? db : nullptr; }

// Words outside the picture are 0.
SInt16 picture_row(picture* p, PictureLayerType type, SInt16 row, SInt16 column, SInt16 count,
                   UInt32* out) {
    if (!p || !out || count <= 0) return -1;
    std::fill(out, out + count, 0u);
    picture* source = p;
    SInt32 r = row, c = column;
    SInt16 plane = plane_of(type);
    if (type == kSelection) {
        source = *glbLumivar.main_buffer;
        if (!source) return -1;
        if (p != source) {
            r += p->origin_v;
            c += p->origin_h;
        }
        plane = 0;
    }
    IPictureDatabase* db = valid(picture_plane(source, plane));
    if (!db) return -1;
    if (r < 0 || r >= source->height) return 0;
    const SInt32 first = std::max<SInt32>(c, 0), end = std::min<SInt32>(c + count, source->width);
    if (end > first) RIP_pb_get(db, SInt16(r), SInt16(first), SInt16(end - first), out + (first - c));
    return 0;
}

// picture_row's words for rows rows at once, the picture's own read a tile at a time.
SInt16 picture_rows(picture* p, PictureLayerType type, SInt16 row, SInt16 rows, SInt16 column, SInt16 count,
                    UInt32* out) {
    if (!p || !out || count <= 0 || rows <= 0) return -1;
    if (type == kSelection) {
        for (SInt16 i = 0; i < rows; ++i)
            if (const SInt16 e = picture_row(p, type, SInt16(row + i), column, count, out + size_t(i) * size_t(count)))
                return e;
        return 0;
    }
    IPictureDatabase* db = valid(picture_plane(p, plane_of(type)));
    if (!db) return -1;
    const SInt32 top = std::max<SInt32>(row, 0), bottom = std::min<SInt32>(row + rows, p->height);
    const SInt32 first = std::max<SInt32>(column, 0), end = std::min<SInt32>(column + count, p->width);
    // What lies outside the picture reads 0 (a block wholly inside needs no clearing first).
    if (top != row || bottom != row + rows || first != column || end != column + count)
        std::fill(out, out + size_t(rows) * size_t(count), 0u);
    if (bottom <= top || end <= first) return 0;
    const SInt32 w = end - first;
    if (w == count) {
        db->pb_get_block(SInt16(top), SInt16(first), SInt16(bottom - top), SInt16(w),
                         out + size_t(top - row) * size_t(count));
        return 0;
    }
    // The block inside the picture, then spread to the asked width.
    thread_local std::vector<UInt32> inside;
    inside.resize(size_t(bottom - top) * size_t(w));
    db->pb_get_block(SInt16(top), SInt16(first), SInt16(bottom - top), SInt16(w), inside.data());
    for (SInt32 r = top; r < bottom; ++r)
        std::copy_n(inside.data() + size_t(r - top) * size_t(w), w,
                    out + size_t(r - row) * size_t(count) + size_t(first - column));
    return 0;
}

// Writes what lies inside the picture; the selection and the second colour number are read-only.
SInt16 put_picture_row(picture* p, PictureLayerType type, SInt16 row, SInt16 column, SInt16 count,
                       UInt32* pixels) {
    if (!p || !pixels || count <= 0 || type == 2 || type == kSelection) return -1;
    IPictureDatabase* db = valid(picture_plane(p, plane_of(type)));
    if (!db) return -1;
    if (row < 0 || row >= p->height) return 0;
    const SInt32 first = std::max<SInt32>(column, 0), end = std::min<SInt32>(column + count, p->width);
    if (end > first)
        RIP_pb_put(db, row, SInt16(first), SInt16(end - first), pixels + (first - column));
    return 0;
}

// put_picture_row for rows rows at once, the picture's own written a tile at a time.
SInt16 put_picture_rows(picture* p, PictureLayerType type, SInt16 row, SInt16 rows, SInt16 column,
                        SInt16 count, UInt32* pixels) {
    if (!p || !pixels || count <= 0 || rows <= 0 || type == 2 || type == kSelection) return -1;
    IPictureDatabase* db = valid(picture_plane(p, plane_of(type)));
    if (!db) return -1;
    const SInt32 top = std::max<SInt32>(row, 0), bottom = std::min<SInt32>(row + rows, p->height);
    const SInt32 first = std::max<SInt32>(column, 0),
                 end = std::min<SInt32>(column + count, p->width);
    if (bottom <= top || end <= first) return 0;
    if (end - first == count) {
        db->pb_put_block(SInt16(top), SInt16(first), SInt16(bottom - top), SInt16(count),
                         pixels + size_t(top - row) * size_t(count));
        return 0;
    }
    for (SInt32 r = top; r < bottom; ++r)
        put_picture_row(p, type, SInt16(r), column, count,
                        pixels + size_t(r - row) * size_t(count));
    return 0;
}

// A position outside the picture reads the nearest edge pixel, or wraps round a pattern.
SInt16 picture_pixel(picture* p, PictureLayerType type, UInt32* out, SInt16 h, SInt16 v) {
    *out = 0;
    if (!p || type == 2) return -1;
    if (type == kSelection) return picture_row(p, type, v, h, 1, out);
    const SInt16 plane = plane_of(type);
    if (plane < 0 || !valid(picture_plane(p, plane))) return -1;
    *out = load_pixel_layer(p, plane, h, v);
    return 0;
}

// At a 16.16 position, pixel centres half a pixel in: the colour plane bicubic, the others by
// their own element formats.
SInt16 picture_pixel_interp(picture* p, PictureLayerType type, UInt32* out, SInt32 h, SInt32 v) {
    *out = 0;
    if (!p) return -1;
    switch (type) {
        case 0:
            if (!valid(p->pd.get())) return -1;
            *out = pb_get_cubic_tmap_alpha(p, h, v);
            return 0;
        case 1:
            *out = pb_get_tmap_wd(p, h, v);
            return 0;
        case 3:
            *out = pb_get_tmap_fd(p, h, v);
            return 0;
        case 4:
            *out = pb_get_tmap_dd(p, h, v);
            return 0;
        default:
            return -1;
    }
}

// picture_pixel_interp at count positions, the bicubic planes' neighbourhoods read for the run.
SInt16 picture_pixels_interp(picture* p, PictureLayerType type, SInt16 count, const SInt32* h, const SInt32* v,
                             UInt32* out) {
    if (!p || count < 0) return -1;
    std::fill(out, out + count, 0u);
    const SInt16 plane = type == 0 ? 0 : type == 1 ? 1 : type == 3 ? 3 : type == 4 ? 2 : -1;
    if (plane < 0 || (type == 0 && !valid(p->pd.get()))) return -1;
    pb_get_cubic_tmap_run(p, plane, count, h, v, out);
    return 0;
}

// Every tile of the kind's planes under r readied for change, saved first into the open undo
// record when the stroke saves; nonzero when one could not be. Kind 0 (and 2, the walk's own
// tile) is the colour plane, 1 water, 3 the fourth (wet) plane, 4 colour and depth; the planes
// other than colour are saved only into a record that keeps them.
SInt16 touch_rect(Rect* r, picture* p, SInt16 kind) {
    IPictureDatabase* db = valid(picture_plane(p, 0));
    if (!r || !db || kind < 0 || kind > kTileKindDepth) return -1;
    picture* buffer = *glbLumivar.main_drawing_buffer;
    IPictureDatabase* copy = nullptr;
    const bool save = glbFunc.get_undo_database && glbFunc.get_undo_database(buffer, &copy) &&
                      *glbLumivar.main_drawing_undo && copy;
    struct Plane {
        IPictureDatabase* db;
        IPictureDatabase* copy;
    } planes[2] = {{db, copy}, {nullptr, nullptr}};
    const SInt16 other = kind == kTileKindDepth ? 2 : kind == 1 ? 1 : kind == 3 ? 3 : -1;
    if (other >= 0) {
        planes[1].db = valid(picture_plane(p, other));
        if (!planes[1].db) return -1;
        planes[1].copy = save && glbFunc.get_undo_plane ? glbFunc.get_undo_plane(buffer, other) : nullptr;
        // Water and wet tiles are saved only into a record that keeps that plane.
        if (kind != kTileKindDepth) planes[0].db = nullptr;
        if (kind != kTileKindDepth && !planes[1].copy) return 0;
    }
    const SInt32 top = std::max<SInt32>(r->top, 0), left = std::max<SInt32>(r->left, 0);
    const SInt32 bottom = std::min<SInt32>(r->bottom, p->height), right = std::min<SInt32>(r->right, p->width);
    SInt16 failed = 0;
    for (SInt32 row = top / 240; bottom > top && row <= (bottom - 1) / 240; ++row)
        for (SInt32 col = left / 240; right > left && col <= (right - 1) / 240; ++col)
            for (const Plane& plane : planes) {
                if (!plane.db || !glbFunc.touch_tile) continue;
                const bool saving = save && plane.copy;
                if (glbFunc.touch_tile(plane.db, SInt16(col), SInt16(row), saving,
                                       saving ? plane.copy : nullptr))
                    failed = 1;
            }
    return failed;
}

}  // namespace

SInt16 picture_access_touch_rect(Rect* r, picture* p, SInt16 kind) { return touch_rect(r, p, kind); }

SInt16 picture_access_plane(PictureLayerType type) { return plane_of(type); }

void fill_picture_access_host_functions(LumivarGlobalFunctions& f) {
    f.zvtGetPictureRow = picture_row;
    f.zvtPutPictureRow = put_picture_row;
    f.zvtGetPicturePixel = picture_pixel;
    f.zvtGetPicturePixelInterp = picture_pixel_interp;
    f.zvtGetPicturePixelsInterp = picture_pixels_interp;
    f.zvtGetPictureRows = picture_rows;
    f.zvtPutPictureRows = put_picture_rows;
    f.zvtTouchRect = touch_rect;
}
