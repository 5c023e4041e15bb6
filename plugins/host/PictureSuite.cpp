/*
 * Answers a plug-in's requests for pixels, composites, view coordinates and undo on the current
 * document and its layers. Row and column requests for a picture's planes meet in plane_access,
 * tiles in tile_access, and both clip to the picture before they reach the pixel database.
 * Composite rows, columns and tiles meet in composite_span, which moves from layer to document
 * coordinates. Most calls look up canvas::main_buffer afresh, so a change of document takes effect
 * at the next call. Pictures and layers arrive as untyped pointers, and few calls check more than
 * null.
 */
#include "plugins/host/PictureSuite.h"

#include <algorithm>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/PictureAccessHostFunctions.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "editing/resample/PictureSampling.h"
#include "editing/resample/PixelLoading.h"
#include "editing/selection/SelectionRecords.h"
#include "plugins/host/PluginFloater.h"
#include "tools/stroke/StrokeDrawing.h"

namespace {

// kEmpty is a layer pixel with nothing in it and also the answer outside the document in its view;
// kOutside is the white that composites give there.
constexpr UInt32 kEmpty = 0xFF000000u, kOutside = 0xFFFFFFFFu;
// These are the numbers plug-ins pass. pixel_size depends on kDocView being the highest.
constexpr ZVTPlaneType kColour = 0, kWater = 1, kChannel = 2, kTemp = 3, kDepth = 4, kDocView = 5;

picture* pic(void* p) { return static_cast<picture*>(p); }
canvas* doc() { return canvas::main_buffer; }

// Turns a database that is not valid into null, so callers need to test only one pointer.
IPictureDatabase* usable(const picture_database& db) { return db.valid() ? db.get() : nullptr; }

// The picture's own plane for the plug-in's number: colour, water, temporary (the fourth,
// wet plane) and depth.
IPictureDatabase* own_plane(picture* p, int plane) {
    switch (plane) {
        case kColour:
        case kChannel:
            return usable(p->pd);
        case kWater:
            return usable(p->wd);
        case kTemp:
            return usable(p->fd);
        case kDepth:
            return usable(p->dd);
        default:
            return nullptr;
    }
}

// The document's selected channel, when it is one.
IPictureDatabase* channel_plane() {
    // The channel belongs to the current document, whichever picture the plug-in names in its
    // request.
    canvas* c = doc();
    mask_entry* m = c ? c->selected_mask : nullptr;
    if (!m || m->kind != kMaskCanvasChannel || !m->mask) return nullptr;
    return usable(m->mask->pixels);
}

// Reads or writes count words of a plane at (row, column) along a row or a column; what lies
// outside the plane is left as the buffer holds it, so nothing outside the plane is touched.
void span(IPictureDatabase* db, picture* p, bool column_wise, bool put, SInt32 row, SInt32 column,
          SInt32 count, UInt32* buffer) {
    // One clipping routine serves both directions: "along" is the coordinate that runs with the
    // request, "across" the one that stays fixed.
    const SInt32 along = column_wise ? row : column, across = column_wise ? column : row;
    const SInt32 length = column_wise ? p->height : p->width, breadth = column_wise ? p->width : p->height;
    if (across < 0 || across >= breadth) return;
    // With a width of 100, a row request at column -5 for 10 words gives first 0 and end 5, so 5
    // words are moved, starting at buffer + 5. The 5 words before them are left alone, which is
    // why reading callers fill the buffer beforehand.
    const SInt32 first = std::max<SInt32>(along, 0), end = std::min<SInt32>(along + count, length);
    if (end <= first) return;
    UInt32* at = buffer + (first - along);
    const short n = short(end - first);
    if (column_wise) {
        // Both kinds of call take the row before the column, so first and across change places
        // between the two branches.
        if (put) RIP_pb_put_column(db, short(first), short(across), n, at);
        else RIP_pb_get_column(db, short(first), short(across), n, at);
    } else {
        if (put) RIP_pb_put(db, short(across), short(first), n, at);
        else RIP_pb_get(db, short(across), short(first), n, at);
    }
}

// The document's colour seen from the picture's position; outside the document 0xFF000000.
void document_view(picture* p, bool column_wise, SInt32 row, SInt32 column, SInt32 count, UInt32* buffer) {
    // Filled before anything can return, so a missing document or a request beyond its edge reads
    // as empty.
    std::fill(buffer, buffer + count, kEmpty);
    canvas* c = doc();
    IPictureDatabase* db = c ? usable(c->pd) : nullptr;
    if (!db) return;
    // A layer's own coordinates become document coordinates by adding its origin: column 5 of a
    // layer at column 30 reads document column 35. The document itself needs no shift.
    if (p != c) {
        row += GetOrgY(p);
        column += GetOrgX(p);
    }
    span(db, c, column_wise, false, row, column, count, buffer);
}

// Shared by the row and column calls in both directions; row and column name the first pixel of
// the run. A null buffer is an error, but a null picture or a count of 0 or less is simply nothing
// to do and answers kNoErr.
AIErr plane_access(picture* p, int plane, bool column_wise, bool put, int16_t row, int16_t column,
                   int16_t count, UInt32* buffer) {
    if (!buffer) return kBadParameterErr;
    if (!p || count <= 0) return kNoErr;
    switch (plane) {
        case kColour:
        case kWater:
        case kDepth:
        case kTemp: {
            IPictureDatabase* db = own_plane(p, plane);
            if (!db) {
                // A row read of a temporary plane that was never allocated gives zeros. Column
                // reads, and other planes that are missing, leave the buffer as it was and still
                // answer kNoErr.
                if (plane == kTemp && !put && !column_wise) std::fill(buffer, buffer + count, 0u);
                return kNoErr;
            }
            // On a read the words outside the picture become 0. On a write the buffer holds the
            // plug-in's pixels, so filling it would destroy the data about to be stored.
            if (!put) std::fill(buffer, buffer + count, 0u);
            span(db, p, column_wise, put, row, column, count, buffer);
            return kNoErr;
        }
        case kChannel:
            // Through the row and column calls the channel can only be read by rows, and such a
            // read returns the words of the colour plane. A row write is refused, while column
            // calls do nothing and answer kNoErr. The selected channel itself is reached through
            // the tile calls.
            if (put) return column_wise ? kNoErr : kNotImplementedErr;
            if (column_wise) return kNoErr;
            std::fill(buffer, buffer + count, 0u);
            if (IPictureDatabase* db = own_plane(p, kColour)) span(db, p, false, false, row, column, count, buffer);
            return kNoErr;
        case kDocView:
            // The view of the document is read-only; a write has to name a real plane.
            if (put) return kBadParameterErr;
            document_view(p, column_wise, row, column, count, buffer);
            return kNoErr;
        default:
            return kNoErr;
    }
}

AIErr get_current_canvas(void** out) {
    if (!out) return kBadParameterErr;
    *out = doc();
    return doc() ? kNoErr : kNoDocumentErr;
}

// A floating picture takes precedence over the document. Without a document the answer is null
// along with the error.
AIErr get_current_picture(void** out) {
    if (!out) return kBadParameterErr;
    canvas* c = doc();
    *out = c ? (c->floating_picture ? static_cast<void*>(c->floating_picture) : static_cast<void*>(c)) : nullptr;
    return c ? kNoErr : kNoDocumentErr;
}

AIErr get_current_window(void** out) {
    canvas* c = doc();
    if (!c || !c->window || !out) return kNoDocumentErr;
    *out = c->window;
    return kNoErr;
}

// Serves both the result and the base picture of a plug-in layer. The pointer is checked with
// is_valid_pfloater before it is used as a layer, so the cast and pf_give_original have to stay
// behind that check.
AIErr floater_picture(void* layer, void** out, bool base) {
    if (out) *out = nullptr;
    if (!layer) return kBadParameterErr;
    if (!doc()) return kNoDocumentErr;
    if (is_valid_pfloater(layer) != kNoErr) return kBadParameterErr;
    auto* l = static_cast<cruiser_plugin*>(static_cast<cruiser*>(layer));
    // Runs before plugin_picture is read below, so the pointer handed out is the one that stands
    // after this call. It runs even when the caller passes no out.
    if (base) pf_give_original(l);
    if (out) *out = base ? static_cast<void*>(l->plugin_picture) : static_cast<void*>(l);
    return kNoErr;
}
AIErr get_result_picture(void* layer, void** out) { return floater_picture(layer, out, false); }
AIErr get_base_picture(void* layer, void** out) { return floater_picture(layer, out, true); }

AIErr touch_canvas() {
    if (canvas* c = doc()) c->changed = true;
    return kNoErr;
}

AIErr touch_rect(const PFloaterRect* r, void* p, int16_t plane) {
    if (!r || !p) return kBadParameterErr;
    Rect rect{r->top, r->left, r->bottom, r->right};
    // Outside a stroke the drawing document may not be this one (or none yet), and the tiles
    // would go unsaved. A stroke, a playback or a preview under way has named it already, with
    // the picture it paints, which is left as they chose it.
    if (main_drawing_buffer_picture != canvas::main_buffer) set_drawing_buffer();
    picture_access_touch_rect(&rect, pic(p), plane);
    return kNoErr;
}

// The channel counts one byte per pixel and the other known planes four. For a number above
// kDocView the answer is left untouched.
AIErr pixel_size(void*, ZVTPlaneType plane, uint8_t* out) {
    if (!out) return kBadParameterErr;
    if (plane == kChannel) *out = 1;
    else if (plane <= kDocView) *out = 4;
    return kNoErr;
}

AIErr picture_size(void* p, int16_t* height, int16_t* width) {
    if (!p) return kNoDocumentErr;
    if (height) *height = pic(p)->height;
    if (width) *width = pic(p)->width;
    return kNoErr;
}

AIErr allocate_temp(void* p, uint8_t flag) {
    if (!p) return kBadParameterErr;
    canvas* c = doc();
    // A non-zero flag is refused when the picture is the document's current floating plug-in
    // layer; with flag 0 the same layer is accepted.
    if (c && flag && c->floating_picture == p && c->floating_picture->kind == kCruiserPlugin)
        return kBadParameterErr;
    picture* q = pic(p);
    // An existing temporary plane is kept with its contents and its earlier flag. The new flag is
    // stored only when the plane is made here.
    if (!q->fd.valid()) {
        picture_database::new_database(q->fd, q, q->width, q->height, kEmpty, 0, false, 0.0, 0.0);
        if (!q->fd.valid()) return kOutOfMemoryErr;
        q->fd.flag = flag;
    }
    return kNoErr;
}

AIErr dispose_temp(void* p) {
    if (p && pic(p)->fd.valid()) pic(p)->fd.dispose();
    return kNoErr;
}

// Each row of the tile's rectangle through the row access of the plane; rows of a plane that
// cannot be used are skipped.
AIErr tile_access(void* p, ZVTPlaneType plane, PictureTile* tile, bool put) {
    if (!tile || !tile->pixels || !p) return kBadParameterErr;
    if (plane == kDocView) return put ? kBadParameterErr : kNotImplementedErr;
    // Right and bottom are exclusive, and the rows are packed without padding. Left 10 and right
    // 14 give a width of 4, so the third row begins at pixels + 8.
    const SInt32 width = SInt32(tile->right) - tile->left;
    if (width <= 0 || tile->bottom <= tile->top) return kNoErr;
    picture* q = pic(p);
    // The channel comes from the document's selection here, the other planes from the picture
    // itself.
    IPictureDatabase* db = plane == kChannel ? channel_plane() : own_plane(q, plane);
    // A plane that cannot be used is no error: the tile's pixels stay as they were and the answer
    // is kNoErr.
    if (!db) return kNoErr;
    for (SInt32 row = tile->top; row < tile->bottom; ++row) {
        UInt32* line = tile->pixels + size_t(row - tile->top) * size_t(width);
        if (plane != kChannel) {
            // A read clears the line first, so the part outside the picture is 0; a write must
            // keep the plug-in's pixels.
            if (!put) std::fill(line, line + width, 0u);
            span(db, q, false, put, row, tile->left, width, line);
            continue;
        }
        // The channel's bytes travel in the top byte of each word.
        if (row < 0 || row >= q->height) continue;
        // The mask calls need their own clipping, done as in span. No clearing comes before it, so
        // on a read the words outside the picture keep what the plug-in had in them.
        const SInt32 first = std::max<SInt32>(tile->left, 0), end = std::min<SInt32>(tile->right, q->width);
        if (end <= first) continue;
        UInt32* at = line + (first - tile->left);
        if (put) RIP_pb_put_mask(db, short(row), short(first), short(end - first), at, 3, false);
        else RIP_pb_get_mask(db, short(row), short(first), short(end - first), at, 3, false);
    }
    return kNoErr;
}
AIErr get_tile(void* p, ZVTPlaneType plane, PictureTile* tile) { return tile_access(p, plane, tile, false); }
AIErr put_tile(void* p, ZVTPlaneType plane, PictureTile* tile) { return tile_access(p, plane, tile, true); }

AIErr get_pixel(void* p, ZVTPlaneType plane, uint32_t* out, int16_t h, int16_t v) {
    if (!out) return kBadParameterErr;
    if (!p) return kBadParameterErr;
    switch (plane) {
        case kChannel:
            *out = 0;
            return kNotImplementedErr;
        case kDocView:
            // The suite passes h before v, but the view takes the row first, so the two are
            // swapped here.
            document_view(pic(p), false, v, h, 1, out);
            return kNoErr;
        case kColour:
        case kWater:
        case kTemp:
        case kDepth:
            // Without the plane the output is left unchanged and the answer is still kNoErr. The
            // plug-in's plane number is translated for the loader by picture_access_plane.
            if (own_plane(pic(p), plane))
                *out = load_pixel_layer_plugin(pic(p), picture_access_plane(plane), h, v);
            return kNoErr;
        default:
            return kNoErr;
    }
}

AIErr get_pixel_interp(void* p, ZVTPlaneType plane, uint32_t* out, int32_t h, int32_t v) {
    if (!out) return kBadParameterErr;
    if (!p) return kBadParameterErr;
    picture* q = pic(p);
    switch (plane) {
        case kColour: {
            if (!own_plane(q, kColour)) return kNoErr;
            UInt32 rows[4][4];
            UInt16 fx = 0, fy = 0;
            // Fetches the sixteen pixels around the position and the fractions fx and fy for the
            // blend. Empty pixels have to be replaced between this call and the interpolation:
            // only an exact 0xFF000000 is recognised, and blending would already have mixed it
            // with its neighbours.
            pb_get_tmap_4x4_neighborhood(q, 0, h, v, rows[0], rows[1], rows[2], rows[3], &fx, &fy, nullptr, 0);
            // Empty layer pixels count as white, so edges fade towards paper rather than black.
            if (q != doc())
                for (auto& row : rows)
                    for (UInt32& px : row)
                        if (px == kEmpty) px = kOutside;
            *out = interpolate_4x4_neighborhood(rows[0], rows[1], rows[2], rows[3], fx, fy);
            return kNoErr;
        }
        case kWater:
            // The planes other than colour have samplers of their own, called only when the plane
            // exists; otherwise the output stays as it was.
            if (own_plane(q, plane)) *out = pb_get_tmap_wd(q, h, v);
            return kNoErr;
        case kTemp:
            if (own_plane(q, plane)) *out = pb_get_tmap_fd(q, h, v);
            return kNoErr;
        case kDepth:
            if (own_plane(q, plane)) *out = pb_get_tmap_dd(q, h, v);
            return kNoErr;
        case kChannel:
        case kDocView:
            *out = 0;
            return kNotImplementedErr;
        default:
            return kNoErr;
    }
}

// get_pixel_interp at count positions; the colour plane's 4 x 4 squares come from one block read
// for the run, tile by tile, rather than row by row for each position.
AIErr get_pixels_interp(void* p, ZVTPlaneType plane, int16_t count, const int32_t* h,
                        const int32_t* v, uint32_t* out) {
    // A count of 0 passes and does nothing; a negative one is refused.
    if (!out || !h || !v || !p || count < 0) return kBadParameterErr;
    picture* q = pic(p);
    if (plane != kColour) {
        // Stops at the first error, so the results before that position are already written and
        // the later ones are untouched.
        for (int i = 0; i < count; ++i)
            if (const AIErr e = get_pixel_interp(p, plane, &out[i], h[i], v[i])) return e;
        return kNoErr;
    }
    if (!own_plane(q, kColour)) return kNoErr;
    // The same choice as in get_pixel_interp: a layer is blended over paper, the document as it
    // is. Both functions have to change together, or a run would differ from single reads.
    if (q != doc())
        pb_get_cubic_tmap_run_over_paper(q, count, h, v, out);
    else
        pb_get_cubic_tmap_run(q, 0, count, h, v, out);
    return kNoErr;
}

AIErr put_row(void* p, ZVTPlaneType plane, int16_t row, int16_t column, int16_t count, const uint32_t* buffer) {
    // plane_access has one buffer type for both directions. The cast relies on its write path not
    // filling the buffer.
    return plane_access(pic(p), plane, false, true, row, column, count, const_cast<UInt32*>(buffer));
}
AIErr get_column(void* p, int16_t plane, int16_t row, int16_t column, int16_t count, uint32_t* buffer) {
    return plane_access(pic(p), plane, true, false, row, column, count, buffer);
}
AIErr put_column(void* p, int16_t plane, int16_t row, int16_t column, int16_t count, const uint32_t* buffer) {
    return plane_access(pic(p), plane, true, true, row, column, count, const_cast<UInt32*>(buffer));
}

// The document a composite is taken from, and the layer it lies below (null: all layers).
canvas* composite_document(void* layer) {
    // With no layer named, the composite is that of the whole document, and a document without
    // children gives null, which callers turn into kBadParameterErr.
    if (!layer) {
        canvas* c = doc();
        return c && !emptyqueue(&c->children) ? c : nullptr;
    }
    auto* l = static_cast<cruiser*>(layer);
    // A plug-in layer that carries its own plugin_canvas is composited in that document, which
    // need not be the current one.
    if (l->kind == kCruiserPlugin && static_cast<cruiser_plugin*>(l)->plugin_canvas)
        return static_cast<cruiser_plugin*>(l)->plugin_canvas;
    return doc();
}

// The composite along a row or a column: the part outside the document is 0xFFFFFFFF, and a
// request wholly outside it is refused.
AIErr composite_span(void* layer, bool column_wise, int16_t row, int16_t column, int16_t count, uint32_t* buffer) {
    // Unlike plane_access, a count of 0 or less is an error here.
    if (!buffer) return kBadParameterErr;
    if (count <= 0) return kBadParameterErr;
    canvas* c = composite_document(layer);
    if (!c) return kBadParameterErr;
    auto* l = static_cast<cruiser*>(layer);
    // Widened before the origin is added: row 30000 in a layer at 5000 makes 35000, which would
    // not fit in 16 bits.
    SInt32 r = row, col = column;
    if (l) {
        r += l->origin_v;
        col += l->origin_h;
    }
    // Comes before the range checks so that a refused request outside the document still leaves
    // 0xFFFFFFFF. Callers that drop the result of a row, such as composite_tile, depend on this.
    std::fill(buffer, buffer + count, kOutside);
    const SInt32 along = column_wise ? r : col, across = column_wise ? col : r;
    const SInt32 length = column_wise ? c->height : c->width, breadth = column_wise ? c->width : c->height;
    if (across < 0 || across >= breadth) return kBadParameterErr;
    // In a document 100 wide, a layer at column 90 asking for 20 pixels from its column 0 gets
    // first 90 and end 100: ten pixels are read and the other ten stay 0xFFFFFFFF.
    const SInt32 first = std::max<SInt32>(along, 0), end = std::min<SInt32>(along + count, length);
    if (end <= first) return kBadParameterErr;
    // Called before the composite is read, as in the two single-pixel calls below, and only once
    // the request is known to touch the document.
    composite_start();
    UInt32* at = buffer + (first - along);
    if (column_wise)
        pb_get_column_composited_below_floater(c, l, short(first), short(across), short(end - first), at);
    else
        pb_get_composited_below_floater(c, l, short(across), short(first), short(end - first), at);
    return kNoErr;
}

AIErr composite_column(void* layer, int16_t row, int16_t column, int16_t count, uint32_t* buffer) {
    return composite_span(layer, true, row, column, count, buffer);
}

// The tile is in the layer's own coordinates, since each row goes through composite_span. The
// results of the rows are dropped, so a tile partly or wholly outside the document still answers
// kNoErr.
AIErr composite_tile(void* layer, PictureTile* tile) {
    if (!tile || !tile->pixels) return kBadParameterErr;
    const SInt32 width = SInt32(tile->right) - tile->left;
    if (width <= 0) return kNoErr;
    for (SInt32 row = tile->top; row < tile->bottom; ++row)
        zvtGetCompositeRow(layer, int16_t(row), tile->left, int16_t(width),
                           tile->pixels + size_t(row - tile->top) * size_t(width));
    return kNoErr;
}

// Here h and v go to the document as they are, with no layer origin added. A point outside it
// gives 0xFFFFFFFF and kNoErr, where a row request would be refused.
AIErr composite_pixel(void* layer, uint32_t* out, int16_t h, int16_t v) {
    if (!out) return kBadParameterErr;
    canvas* c = composite_document(layer);
    if (!c) return kBadParameterErr;
    *out = kOutside;
    if (v < 0 || v >= c->height || h < 0 || h >= c->width) return kNoErr;
    composite_start();
    pb_get_composited_below_floater(c, static_cast<cruiser*>(layer), v, h, 1, out);
    return kNoErr;
}

// Blends the 2 x 2 pixels around the position by the fractions fx and fy. The position is handed
// on without a range check of its own.
AIErr composite_pixel_interp(void* layer, uint32_t* out, int32_t h, int32_t v) {
    if (!out) return kBadParameterErr;
    canvas* c = composite_document(layer);
    if (!c) return kBadParameterErr;
    UInt32 top[2], bottom[2];
    unsigned short fx = 0, fy = 0;
    composite_start();
    pb_get_tmap_comp_neighborhood_below_floater(c, static_cast<cruiser*>(layer), h, v, top, bottom, &fx, &fy);
    *out = interpolate_neighborhood(top, bottom, fx, fy);
    return kNoErr;
}

// Reads the layer's base picture, which has to exist already: unlike get_base_picture, this call
// does not run pf_give_original, and it answers kCantErr when plugin_picture is null.
AIErr base_tile(void* layer, PictureTile* tile) {
    if (!tile || !tile->pixels || !layer || is_valid_pfloater(layer) != kNoErr) return kBadParameterErr;
    picture* base = static_cast<cruiser_plugin*>(static_cast<cruiser*>(layer))->plugin_picture;
    if (!base) return kCantErr;
    // The clipped rectangle is written back into the tile, and the row spacing follows it. With a
    // base 50 wide, left 40 and right 60 become 40 and 50, so rows lie 10 words apart and not 20;
    // the plug-in has to read the edges again after the call.
    tile->top = std::max<int16_t>(tile->top, 0);
    tile->left = std::max<int16_t>(tile->left, 0);
    tile->bottom = std::min<int16_t>(tile->bottom, base->height);
    tile->right = std::min<int16_t>(tile->right, base->width);
    IPictureDatabase* db = usable(base->pd);
    const SInt32 width = SInt32(tile->right) - tile->left;
    if (!db || width <= 0) return kNoErr;
    for (SInt32 row = tile->top; row < tile->bottom; ++row)
        RIP_pb_get(db, short(row), tile->left, short(width), tile->pixels + size_t(row - tile->top) * size_t(width));
    return kNoErr;
}

AIErr paper_color(uint32_t* out) {
    canvas* c = doc();
    if (!c) return kNoDocumentErr;
    if (out) *out = c->paper_color;
    return kNoErr;
}

// The view of the picture's document; null without a document or before its view is built.
canvas* view_of(void* p) {
    // The picture is only tested for null. The conversions below use the view of the current
    // document, with a view_scale of 0 meaning that there is no view yet.
    canvas* c = doc();
    return p && c && c->view_scale != 0 ? c : nullptr;
}

AIErr window_point_to_picture(void* p, const ZVTPoint* in, ZVTPoint* out) {
    canvas* c = view_of(p);
    if (!c || !in || !out) return kNoDocumentErr;
    // Point takes v before h. The input is copied first and out is written last, so both may be
    // the same point.
    const Point from{in->v, in->h};
    Point to{0, 0};
    c->_window_point_to_picture_point(&from, &to);
    *out = ZVTPoint{to.v, to.h};
    return kNoErr;
}

AIErr picture_point_to_window(void* p, const ZVTPoint* in, ZVTPoint* out) {
    canvas* c = view_of(p);
    if (!c || !in || !out) return kNoDocumentErr;
    const Point from{in->v, in->h};
    Point to{0, 0};
    c->_picture_point_to_window_point(&from, &to);
    *out = ZVTPoint{to.v, to.h};
    return kNoErr;
}

AIErr window_fixed_to_picture(void* p, int32_t* h, int32_t* v) {
    canvas* c = view_of(p);
    if (!c || !h || !v) return kNoDocumentErr;
    // CFixedPoint2 takes x first, so h comes before v, the reverse of Point. Both values are read
    // before either is replaced, because h and v are input and output at once.
    const CFixedPoint2 from{*h, *v};
    CFixedPoint2 to{0, 0};
    c->_window_fixed_to_picture_fixed(&from, &to);
    *h = to.x;
    *v = to.y;
    return kNoErr;
}

AIErr picture_fixed_to_window(void* p, int32_t* h, int32_t* v) {
    canvas* c = view_of(p);
    if (!c || !h || !v) return kNoDocumentErr;
    const CFixedPoint2 from{*h, *v};
    CFixedPoint2 to{0, 0};
    c->_picture_fixed_to_window_fixed(&from, &to);
    *h = to.x;
    *v = to.y;
    return kNoErr;
}

// Each of the three outputs may be null and is then skipped. The view comes from the document, the
// limits for clipping from the picture passed in.
AIErr viewport(void* p, PFloaterRect* rect, int32_t* centre, int32_t* scale) {
    canvas* c = view_of(p);
    if (!c) return kNoDocumentErr;
    if (rect) {
        Rect r{0, 0, 0, 0};
        c->_window_rect_to_picture_rect(&c->view_rect, &r);
        // Each edge is clipped on its own, so a view beyond the picture gives a crossed rectangle:
        // with a height of 100 and a view from row 120 to 180, top is 120 and bottom 100.
        const picture* q = pic(p);
        *rect = PFloaterRect{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0),
                             std::min<int16_t>(r.bottom, q->height), std::min<int16_t>(r.right, q->width)};
    }
    if (centre) {
        // The caller needs room for two values, x first and then y.
        centre[0] = c->picture_anchor.x;
        centre[1] = c->picture_anchor.y;
    }
    if (scale) *scale = c->view_scale;
    return kNoErr;
}

AIErr undo_step() {
    canvas* c = doc();
    // An empty undo queue is answered in the same way as a missing document, so the plug-in cannot
    // tell the two apart. redo_step does the same with its own queue.
    if (!c || emptyqueue(&c->undo_queue)) return kNoDocumentErr;
    undo(false);
    return kNoErr;
}

AIErr redo_step() {
    canvas* c = doc();
    if (!c || emptyqueue(&c->redo_queue)) return kNoDocumentErr;
    redo();
    return kNoErr;
}

AIErr start_paint_undo(void* layer) {
    canvas* c = doc();
    // The cast yields null both for a null pointer and for an object that is not a layer, and
    // either case then counts as the document.
    auto* l = dynamic_cast<::layer*>(static_cast<cruiser*>(layer));
    // The document itself (or no layer) paints into the document's own record.
    const bool document = !l || static_cast<cruiser*>(l) == static_cast<cruiser*>(c);
    // Without a document, or when no record could be opened, main_drawing_undo ends up null, which
    // also clears an earlier one. The call still answers kNoErr; picture_suite_paint_undo tells
    // whether a record is there.
    const bool opened = c && (document ? init_undo(c, false, 1, nullptr) : init_floating_undo(c, l, false, 1, nullptr));
    // The flag names the record, as a stroke's does: code at a stroke's end writes into it.
    main_drawing_undo = opened ? newest_entry(&c->undo_queue) : nullptr;
    return kNoErr;
}

ZVTPictureSuite* g_picture_suite = nullptr;

}  // namespace

AIErr zvtGetPictureRow(void* p, ZVTPlaneType plane, int16_t row, int16_t column, int16_t count, uint32_t* buffer) {
    return plane_access(pic(p), plane, false, false, row, column, count, buffer);
}

AIErr zvtGetCompositeRow(void* layer, int16_t row, int16_t column, int16_t count, uint32_t* buffer) {
    return composite_span(layer, false, row, column, count, buffer);
}

// True from a start_paint_undo that opened a record until main_drawing_undo is cleared. The
// variable is shared with strokes, so a stroke's record counts as well.
bool picture_suite_paint_undo() { return main_drawing_undo != nullptr; }

// Builds the table on the first request and hands out the same one afterwards. A failed allocation
// gives null and is tried again at the next request.
const ZVTPictureSuite* zvtPictureInit() {
    if (!g_picture_suite) {
        // Members are filled by position, so this order has to follow the struct. Neighbours such
        // as get_tile and put_tile or undo_step and redo_step have the same signature, and the
        // compiler would accept them swapped.
        g_picture_suite = new (std::nothrow) ZVTPictureSuite{get_current_canvas,
                                                             get_current_picture,
                                                             get_current_window,
                                                             get_result_picture,
                                                             get_base_picture,
                                                             touch_canvas,
                                                             touch_rect,
                                                             pixel_size,
                                                             picture_size,
                                                             allocate_temp,
                                                             dispose_temp,
                                                             get_tile,
                                                             put_tile,
                                                             get_pixel,
                                                             get_pixel_interp,
                                                             zvtGetPictureRow,
                                                             put_row,
                                                             get_column,
                                                             put_column,
                                                             base_tile,
                                                             composite_tile,
                                                             zvtGetCompositeRow,
                                                             composite_column,
                                                             composite_pixel,
                                                             composite_pixel_interp,
                                                             paper_color,
                                                             window_point_to_picture,
                                                             window_fixed_to_picture,
                                                             picture_point_to_window,
                                                             picture_fixed_to_window,
                                                             viewport,
                                                             undo_step,
                                                             redo_step,
                                                             start_paint_undo,
                                                             get_pixels_interp};
    }
    return g_picture_suite;
}
