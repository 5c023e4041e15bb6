/*
 * Keeps a document's selection as flags, rectangles, a path list and a mask in the top byte of the
 * picture's own pixels, where 0 is selected and 255 is protected. The queries test the flags first
 * and then the paths or mask; is_selection_effect also writes the rectangles that the coming
 * operation uses. A brush goes from selection_painting_starts to selection_painted, which calls
 * dirty_selection to retrace the outline and make the mask a pixel selection. frisket_backup
 * copies this state out of a canvas and back. Calls to the interface go through an installed table
 * whose entries are tested before use.
 */
#include "editing/selection/SelectionState.h"

#include <algorithm>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/Marquee.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "framework/data/DataSource.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDRects.h"

namespace {

SelectionServices g_services;

constexpr short kAntiAliasCategory = 291;
constexpr short kPencilCategory = 223;

// An inverted rectangle counts as empty too, which matters because clipping can leave one.
bool empty_rect(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }
// A queue whose links are still null was never set up; it must not be walked, emptied or freed
// before initqueue.
bool initialised(const queue& q) { return q.next && q.previous; }
bool document_picture(canvas* c) { return c && c->kind == kCruiserPicture && c->is_document; }

// The flag on some path of the list, a group's members searched when it is a group.
bool any_flag(const queue* list, UInt16 flag) {
    if (!list || !list->next) return false;
    for (queue* q = list->next; q != list; q = q->next) {
        const frisket* f = frisket_of(q);
        if (f->flags & flag) return true;
        if (f->group && any_flag(&f->holes, flag)) return true;
    }
    return false;
}

bool rendered(canvas* c) {
    return c->selection_flags[kSelMaskWithoutPaths] || are_rendered_friskets(c);
}

// The window rectangle is derived from selection_rect, so it has to be refreshed whenever
// selection_rect is replaced.
void refresh_screen_rect(canvas* c) { c->_screen_bounding_rect(&c->selection_rect, &c->selection_screen_rect); }

// effect_rect less the floater's offset, given to the floater too when it has planes.
void local_rect(canvas* c, cruiser* f) {
    Rect r = c->selection_rect;
    if (f) {
        // A layer's pixel (x, y) shows at (x + origin_h, y + origin_v) of the document.
        const short dh = f->origin_h, dv = f->origin_v;
        // With origin_h 100 and origin_v 40, a selection of top 50, left 120, bottom 90, right 200
        // becomes top 10, left 20, bottom 50, right 100.
        r = {short(r.top - dv), short(r.left - dh), short(r.bottom - dv), short(r.right - dh)};
        if (f->kind == kCruiserPicture || f->kind == kCruiserWatercolor || f->kind == kCruiserLiquidInk)
            static_cast<picture*>(f)->selection_layer_rect = r;
    }
    c->selection_layer_rect = r;
}

Vexlo::Lumivar::Framework::DataSource<bool>& anti_alias_source() {
    static Vexlo::Lumivar::Framework::DataSource<bool> source("Lumivar/Selections/AntiAlias", true,
                                                              false);
    return source;
}

// Rows of the top bytes of from (at its own row and column) put into to.
bool copy_mask_rows(IPictureDatabase* from, short from_row, short from_col, IPictureDatabase* to,
                    short to_row, short to_col, short rows, short cols) {
    // One row serves as the buffer for the whole copy. cols must be positive, which both callers
    // ensure by returning early on an empty area.
    std::vector<UInt32> row;
    try {
        row.resize(size_t(cols));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (short i = 0; i < rows; ++i) {
        RIP_pb_get(from, short(from_row + i), from_col, cols, row.data());
        RIP_pb_put_alpha(to, short(to_row + i), to_col, cols, row.data());
    }
    return true;
}

// A rectangle wholly outside comes back inverted: left 500 and right 600 on a width of 400 give
// left 500 and right 400. Callers therefore test for emptiness after clamping, not before.
void clamp(Rect& r, const canvas* c) {
    r.top = std::max<short>(r.top, 0);
    r.left = std::max<short>(r.left, 0);
    r.bottom = std::min(r.bottom, c->height);
    r.right = std::min(r.right, c->width);
}

// A document going away frees its outline's records and its saved selection.
const bool kReleasesRecords = (canvas::release_selection_records = [](canvas* c) {
    // Both records belong to the canvas. Clearing the pointer after the delete keeps a second call
    // from freeing the backup twice.
    cleanup_edges(c);
    delete c->frisket_backup_record;
    c->frisket_backup_record = nullptr;
}, true);

}  // namespace

void install_selection_services(const SelectionServices* services) {
    // The table is copied, so the caller's need not outlive the call; null puts every entry back
    // to unset.
    g_services = services ? *services : SelectionServices{};
}
const SelectionServices& selection_services() { return g_services; }

bool are_rendered_friskets(picture* p) { return p && any_flag(&p->friskets, kFrisketRendered); }
bool are_selected_friskets(picture* p) { return p && any_flag(&p->friskets, kFrisketSelected); }

bool is_floating(const canvas* c) {
    return c && c->kind == kCruiserPicture && c->is_document && c->floating_picture != nullptr;
}

void inval_floating_selection(canvas* c, cruiser* object) {
    if (!c) return;
    cruiser* layer = object == static_cast<cruiser*>(c) ? nullptr : object;
    if (document_services().inval_back) document_services().inval_back(c, layer, nullptr, true, true);
}

bool is_selection(canvas* c, bool* is_rect) {
    if (is_rect) *is_rect = false;
    if (!document_picture(c) || !c->selection_flags[kSelSelectionActive]) return false;
    if (c->selection_state) {
        if (is_rect) *is_rect = true;
        return true;
    }
    // The active flag alone is not enough: without a rectangle there must be a pixel mask or at
    // least one rendered path.
    return c->selection_flags[kSelMaskWithoutPaths] || are_rendered_friskets(c);
}

bool in_a_selection(canvas* c, Point p, bool* is_rect) {
    if (is_rect) *is_rect = false;
    if (!document_picture(c)) return false;
    // This branch depends on the drawing mode and not on the active flag, and it answers from the
    // rectangle without reading the mask.
    if (c->selection_flags[kSelDrawModeOn] && c->selection_state) {
        if (is_rect) *is_rect = true;
        return PtInRect(p, &c->selection_rect);
    }
    if (!c->selection_flags[kSelSelectionActive] ||
        (!c->selection_flags[kSelMaskWithoutPaths] && !are_rendered_friskets(c)))
        return false;
    // The point must lie within the picture before its pixel is fetched.
    if (p.h < 0 || p.v < 0 || p.h >= c->width || p.v >= c->height || !c->pd.valid()) return false;
    UInt32 v = 0;
    RIP_pb_get(c->pd, p.v, p.h, 1, &v);
    // A mask byte of 127 is inside and 128 is outside, so a soft edge is cut at its middle.
    return (v >> 24) < 128;
}

// The first matching case returns: a floater, then a rectangle, then a mask, then the whole
// picture. Though it reads like a query, it overwrites selection_rect in the mask and unselected
// cases, so callers should take the rectangles after the call. A result with rectangular false
// means that the rectangle only bounds the mask and the mask bytes decide each pixel.
void is_selection_effect(canvas* c, bool* rectangular, bool* on_floater, bool* on_mask,
                         bool* whole, bool keep_floating) {
    *rectangular = *on_floater = false;
    if (on_mask) *on_mask = false;
    if (whole) *whole = false;
    if (!document_picture(c) || !c->edit_area) return;
    const bool active = c->selection_flags[kSelSelectionActive];
    const mask_entry* m = c->selected_mask;
    // A chosen canvas channel takes precedence over the floater: the effect then goes to the
    // document, and the floater branch below is skipped.
    cruiser* f = c->floating_picture;
    bool channel = false;
    if (m && m->kind == kMaskCanvasChannel) {
        if (on_mask) *on_mask = true;
        channel = true;
    }
    if (f && !channel) {
        // Dropping can change the current floater, so f is read again from the canvas when the
        // service reports a change; the rectangles below must come from the new one.
        if (!keep_floating && f->kind == kCruiserPicture && g_services.drop_floater_on_layer) {
            auto* g = static_cast<cruiser_group*>(f);
            if (g->HasChildren())
                g_services.drop_floater_on_layer(c, cruiser::FromLink(g->children.previous), false);
            else if (g_services.drop_floater_on_layer(c, f, false))
                f = c->floating_picture;
        }
        *on_floater = true;
        // The floater's own transparency chosen in the channel list.
        if (on_mask && m && m->layer == f && m->kind != kMaskCanvas) *on_mask = true;
        if (!f) return;
        if (active && c->selection_state) {
            local_rect(c, f);
            *rectangular = true;
            return;
        }
        if (active && rendered(c)) {
            c->selection_rect = c->mask_rect;
            local_rect(c, f);
            refresh_screen_rect(c);
            return;
        }
        // With nothing selected the floater's own bounds are the area. They are treated as
        // document coordinates, since local_rect takes the offset off.
        c->selection_rect = f->bounds;
        local_rect(c, f);
        refresh_screen_rect(c);
        *rectangular = true;
        // A floater that is not a layer gives a null cast and still counts as whole; a layer with
        // a nonzero ref_kind does not.
        const auto* l = dynamic_cast<layer*>(f);
        if (whole && f->kind == kCruiserPicture && !(l && l->ref_kind != 0)) *whole = true;
        return;
    }
    if (active && c->selection_state) {
        // The document has no offset, so both rectangles are equal here.
        c->selection_layer_rect = c->selection_rect;
        *rectangular = true;
        return;
    }
    if (active && rendered(c)) {
        c->selection_rect = c->selection_layer_rect = c->mask_rect;
        refresh_screen_rect(c);
        return;
    }
    if (whole) *whole = true;
    c->selection_rect = c->selection_layer_rect = {0, 0, c->height, c->width};
    refresh_screen_rect(c);
    *rectangular = true;
}

frisket_backup::frisket_backup(canvas* c, bool whole) {
    // Done before the null test, so that even a backup without an owner has a valid empty list for
    // can_reselect and the destructor.
    initqueue(&friskets);
    if (!c) return;
    owner = c;
    mask_from_paths = c->selection_flags[kSelMarqueeTraced];
    mask_is_pixels = c->selection_flags[kSelMaskWithoutPaths];
    rect_selection = c->selection_state;
    // mask_bounds keeps the bounds exactly as they were, while area is cut to the picture and
    // decides which mask bytes are stored.
    mask_bounds = area = c->mask_rect;
    if (initialised(c->friskets)) copy_frisket_queue(&friskets, &c->friskets);
    clamp(area, c);
    if (whole) area = {0, 0, c->height, c->width};
    // Flags, bounds and paths are already saved at this point, so an empty area gives a backup
    // that lacks only mask bytes.
    if (area.left >= area.right || area.top >= area.bottom || !c->pd.valid()) return;
    const short cols = short(area.right - area.left), rows = short(area.bottom - area.top);
    picture_database::new_database(mask, nullptr, cols, rows, 0xFF000000, c->pd->GetType(), false,
                                   0, 255);
    if (!mask.valid()) return;
    // A partial copy is not kept: an invalid mask tells restore to leave the picture's mask bytes
    // alone.
    if (!copy_mask_rows(c->pd, area.top, area.left, mask, 0, 0, rows, cols)) mask.dispose();
}

frisket_backup::~frisket_backup() {
    if (mask.valid()) RIP_dispose_database(mask);
    if (initialised(friskets) && !emptyqueue(&friskets)) free_frisket_queue(&friskets);
    friskets = {nullptr, nullptr};
}

void frisket_backup::restore() {
    canvas* c = owner;
    if (!c) return;
    c->selection_flags[kSelMarqueeTraced] = mask_from_paths;
    c->selection_flags[kSelMaskWithoutPaths] = mask_is_pixels;
    c->selection_state = rect_selection;
    c->mask_rect = mask_bounds;
    // The present paths are freed before the saved ones go in. These are copied rather than moved,
    // so the backup keeps its own list and can be restored again.
    if (initialised(c->friskets)) {
        if (!emptyqueue(&c->friskets)) free_frisket_queue(&c->friskets);
        initqueue(&c->friskets);
    } else {
        initqueue(&c->friskets);
    }
    copy_frisket_queue(&c->friskets, &friskets);
    // The canvas may have other dimensions by now. top and left were already at least 0, so only
    // bottom and right can shrink, and row 0, column 0 of the saved mask still matches area's
    // corner.
    clamp(area, c);
    if (area.left >= area.right || area.top >= area.bottom || !mask.valid() || !c->pd.valid()) return;
    copy_mask_rows(mask, 0, 0, c->pd, area.top, area.left, short(area.bottom - area.top),
                   short(area.right - area.left));
}

void frisket_backup::RestoreAndActivate() {
    restore();
    canvas* c = owner;
    if (!c || c->selection_flags[kSelDrawModeOn]) return;
    if ((mask_from_paths || mask_is_pixels) && rect_selection) c->selection_rect = c->mask_rect;
    // Mode 2 is entered for its side effects, the active flag and the marquee. The drawing flag is
    // cleared right after, and that leaves the selection active.
    external_set_pencil(2);
    c->selection_flags[kSelDrawModeOn] = 0;
}

bool frisket_backup::can_reselect() const {
    return (initialised(friskets) && !emptyqueue(const_cast<queue*>(&friskets))) || mask_is_pixels;
}

void dirty_selection(const Rect* r) {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    // The old outline must be invalidated while mask_rect and marquee_edges still describe it;
    // both are replaced below.
    invalidate_marquee(&c->mask_rect, &c->marquee_edges);
    if (!r) {
        const Rect all{0, 0, c->height, c->width};
        c->selection_flags[kSelMaskWithoutPaths] = 0;
        trace_marquee(c->pd, all, &c->marquee_edges);
        c->mask_rect = all;
    } else {
        Rect& b = c->mask_rect;
        // Joining with an empty {0, 0, 0, 0} would stretch the bounds to the picture's corner, so
        // empty bounds are replaced instead. Otherwise they only grow: top 10, left 10, bottom 50,
        // right 50 joined with 40, 40, 90, 60 gives 10, 10, 90, 60.
        if (empty_rect(b))
            b = *r;
        else
            b = {std::min(b.top, r->top), std::min(b.left, r->left), std::max(b.bottom, r->bottom),
                 std::max(b.right, r->right)};
        trace_marquee(c->pd, b, &c->marquee_edges);
    }
    if (!empty_rect(c->mask_rect)) {
        // Once edited, the mask no longer equals the rendering of the paths, so the two flags
        // change together.
        c->selection_flags[kSelMarqueeTraced] = 0;
        c->selection_flags[kSelMaskWithoutPaths] = 1;
    }
}

void selection_painting_starts() {
    canvas* c = canvas::main_buffer;
    // An existing selection is left as it is, so that the brush adds to it or takes from it.
    if (!c || !c->pd.valid() || is_selection(c, nullptr)) return;
    std::vector<UInt32> row(size_t(std::max<short>(c->width, 0)));
    for (short y = 0; y < c->height; ++y) {
        RIP_pb_get(c->pd, y, 0, c->width, row.data());
        // Only the mask byte is cleared and the colour is written back unchanged: 0xFF336699
        // becomes 0x00336699.
        for (UInt32& v : row) v &= 0x00FFFFFFu;
        RIP_pb_put(c->pd, y, 0, c->width, row.data());
    }
}

void selection_painted(bool stroke_ended) {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    static UInt32 traced_at = 0;
    const UInt32 now = TickCount();
    const bool was =
        c->selection_flags[kSelSelectionActive] && c->selection_flags[kSelMaskWithoutPaths];
    // The wait applies only once a pixel selection is showing, so the first dab is traced at once.
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFFE to 3 is 5
    // ticks.
    if (!stroke_ended && was && now - traced_at < kMarqueeFrameTicks) return;
    traced_at = now;
    // The whole mask is traced: what lay outside the stroke is as much a part of the outline.
    c->selection_state = 0;
    dirty_selection(nullptr);
    // The active flag is set before the marquee is switched on and drawn, so that drawing finds
    // the selection in its final state.
    c->selection_flags[kSelSelectionActive] = 1;
    if (c->edit_area) set_marquee_state(c, true);
    inval_marquee_bits();
    put_marquee(c, false);
}

void external_set_pencil(short mode) {
    canvas* c = canvas::main_buffer;
    if (c && (mode == 1 || mode == 2)) {
        c->selection_flags[kSelDrawModeOn] = 1;
        c->selection_flags[kSelSelectionActive] = 1;
        if (c->edit_area) set_marquee_state(c, true);
        c->selection_flags[kSelDrawModeInside] = mode == 2 ? 1 : 0;
    } else if (c && mode == 0) {
        // Mode 0 stops only the drawing; the selection stays active and the inside flag keeps its
        // value.
        c->selection_flags[kSelDrawModeOn] = 0;
    }
    if (c && mode >= 0 && mode <= 2 && g_services.set_pen_type) g_services.set_pen_type();
    // The value is read back from the flags and not from mode, so a mode outside 0 to 2 changes
    // nothing but still broadcasts the present state. Without a document it is 0.
    const short value = !c || !c->selection_flags[kSelDrawModeOn]       ? 0
                        : c->selection_flags[kSelDrawModeInside] ? 2
                                                                         : 1;
    if (g_services.update_short_dispatcher) g_services.update_short_dispatcher(kPencilCategory, value);
}

bool is_selection_antialiased() { return anti_alias_source().getValue(); }

// Stores the given value rather than flipping the old one, and tells the palettes, which
// set_selection_antialiased does not.
void toggle_selection_antialias(bool on) {
    anti_alias_source().setValue(on);
    if (g_services.update_short_dispatcher)
        g_services.update_short_dispatcher(kAntiAliasCategory, on ? 1 : 0);
}

void clear_friskets(picture* c, const Rect* r, bool) {
    if (!c || !r || !c->pd.valid()) return;
    Rect a = *r;
    a.top = std::max<short>(a.top, 0);
    a.left = std::max<short>(a.left, 0);
    a.bottom = std::min(a.bottom, c->height);
    a.right = std::min(a.right, c->width);
    if (empty_rect(a)) return;
    // Every row's selection bytes made 255 in the tiles themselves, each tile held once.
    IPictureDatabase* db = c->pd;
    // Only tiles that meet the rectangle are visited. If kTileSize were 64, left 70 and right 200
    // would take columns 1 to 3, with x running 6 to 64, 0 to 64 and 0 to 8. The clipping above
    // keeps the divisions free of negative values.
    for (int tr = a.top / kTileSize; tr * kTileSize < a.bottom; ++tr)
        for (int tc = a.left / kTileSize; tc * kTileSize < a.right; ++tc) {
            const int y0 = std::max<int>(a.top, tr * kTileSize);
            const int y1 = std::min<int>(a.bottom, (tr + 1) * kTileSize);
            const int x0 = std::max<int>(a.left, tc * kTileSize) - tc * kTileSize;
            const int x1 = std::min<int>(a.right, (tc + 1) * kTileSize) - tc * kTileSize;
            // The tile is held only while its rows are written, and each successful hold needs its
            // Unpin. A tile that cannot be had is skipped and the rest are still cleared.
            ITile* t = db->HoldTile(tc, tr, true);
            if (!t) continue;
            for (int y = y0; y < y1; ++y) {
                UInt32* row = t->RGetData() + size_t(y - tr * kTileSize) * kTileSize;
                for (int x = x0; x < x1; ++x) row[x] |= 0xFF000000u;
            }
            t->Unpin();
        }
}

// Removes the paths only: the mask bytes, mask_rect and the selection flags stay as they are. The
// list is a valid empty one afterwards, even if it had never been set up.
void delete_all_friskets(canvas* c) {
    if (!c) return;
    if (initialised(c->friskets) && !emptyqueue(&c->friskets)) free_frisket_queue(&c->friskets);
    initqueue(&c->friskets);
}

void set_selection_antialiased(bool on) { anti_alias_source().setValue(on); }
