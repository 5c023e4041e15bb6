/*
 * Builds rectangle and oval outlines as closed four-point curves, makes new shapes with the
 * default attributes, and turns shapes into selection paths. An outline is four records plus a
 * fifth repeating the first, in 16.16 coordinates. make_shape copies the defaults, names the shape
 * and then fills in its points, disposing of it if they cannot be had. shape_to_frisket copies the
 * records and calls itself for the members, which become holes. shape_to_selection builds that
 * path before it touches the canvas, so a failure there leaves shape and selection as they were.
 */
#include "editing/shapes/ShapeSelection.h"

#include "editing/selection/SelectionState.h"

#include <cstring>
#include <string>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoChanges.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/PathScripts.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapeOutline.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr SInt32 kCornerCurve = 0x110000;
constexpr SInt32 kSmoothCurve = 0x10000;
constexpr short kShapeNameList = 25;
constexpr UInt32 kInheritedFlags = kShapeFilled | kShapeStroked | kShapeEvenOdd;
constexpr UInt16 kFromShape =
    kFrisketBezierClosed | kFrisketRendered | kFrisketControlPoints | kFrisketSelected;

// A handle coordinate between a centre and an edge, by the circle constant.
SInt32 handle(SInt32 c, SInt32 e) {
    // The weights 29374 and 36162 add up to 65536, so the result lies about 55% of the way from c
    // to e: centre 50 and edge 100 give about 77.6. The products are formed in double because a
    // 16.16 value times 36162 would overflow 32 bits.
    return SInt32(double(c) * 29374 / 65536) + SInt32(double(e) * 36162 / 65536);
}

void closeWithFirst(control_point* cp, const BPoint& second) {
    cp[4] = cp[0];
    cp[4].c2 = second;
}

}  // namespace

void bounds_to_rect_shape(const Bounds& b, shape* s) {
    control_point* cp = shape_points(s);
    if (!cp) return;
    std::memset(cp, 0, 5 * sizeof(control_point));
    const BPoint a[5] = {{b.min_x, b.min_y}, {b.min_x, b.max_y}, {b.max_x, b.max_y},
                         {b.max_x, b.min_y}, {b.min_x, b.min_y}};
    // A record holds its anchor and both control points of the segment leaving it, so c1 on its
    // own anchor and c2 on the next one give a straight side. The corners run left-top,
    // left-bottom, right-bottom, right-top, turning the same way as the oval.
    for (int i = 0; i < 4; ++i) cp[i] = {kCornerCurve, a[i], a[i], a[i + 1], {0, 0, 0}};
    closeWithFirst(cp, a[1]);
}

void bounds_to_oval_shape(const Bounds& b, shape* s) {
    control_point* cp = shape_points(s);
    if (!cp) return;
    std::memset(cp, 0, 5 * sizeof(control_point));
    const SInt32 l = b.min_x, t = b.min_y, r = b.max_x, bo = b.max_y;
    const SInt32 cx = (l + r) / 2, cy = (t + bo) / 2;
    // From the bottom middle to the right middle: c1 leaves along the bottom edge and c2 arrives
    // along the right edge, so the curve touches the bounds at its anchors. The other three go on
    // through top and left.
    cp[0] = {kSmoothCurve, {cx, bo}, {handle(cx, r), bo}, {r, handle(cy, bo)}, {0, 0, 0}};
    cp[1] = {kSmoothCurve, {r, cy}, {r, handle(cy, t)}, {handle(cx, r), t}, {0, 0, 0}};
    cp[2] = {kSmoothCurve, {cx, t}, {handle(cx, l), t}, {l, handle(cy, t)}, {0, 0, 0}};
    cp[3] = {kSmoothCurve, {l, cy}, {l, handle(cy, bo)}, {handle(cx, l), bo}, {0, 0, 0}};
    closeWithFirst(cp, cp[0].c2);
}

short initialize_shape_data(shape* s, const Rect* r, short n, short kind) {
    if (allocate_shape_points(s, n) != 0) return -1;
    // The outline functions write five records, so a count below four gets no outline.
    if ((kind == kShapeRectangle || kind == kShapeOval) && n >= 4) {
        const Bounds b = r ? Bounds{SInt32(r->left) << 16, SInt32(r->top) << 16,
                                    SInt32(r->right) << 16, SInt32(r->bottom) << 16}
                           : Bounds{0, 0, 0, 0};
        kind == kShapeRectangle ? bounds_to_rect_shape(b, s) : bounds_to_oval_shape(b, s);
    }
    return 0;
}

void make_shape_name(canvas* c, shape* s, short kind) {
    if (!c || !s) return;
    // Raised before the pattern is looked up, so a number is used up even when no name can be had.
    ++c->shape_name_counter;
    const short item = kind >= kShapeDrawn && kind <= kShapeDrawn + 3 ? short(kind - kShapeDrawn + 1) : 1;
    unsigned char pattern[256] = {0};
    if (document_services().get_index_string)
        document_services().get_index_string(pattern, kShapeNameList, item);
    if (!pattern[0]) return;
    std::string name(reinterpret_cast<const char*>(pattern + 1), pattern[0]);
    const std::string number = std::to_string(c->shape_name_counter);
    for (size_t at = name.find("%d"); at != std::string::npos; at = name.find("%d", at + number.size()))
        name.replace(at, 2, number);
    s->name = TKVStringUTF8(name.c_str());
}

shape* make_shape(canvas* c, const Rect* r, short kind, short n, long flags) {
    shape* s = allocate_shape(kind, 0);
    if (!s) return nullptr;
    init_shape_defaults();
    if (shape_defaults) s->AssignAttributes(*shape_defaults);
    make_shape_name(c, s, kind);
    // Set after the defaults are copied, so that the kind asked for stands.
    s->shape_kind = kind;
    const UInt32 inherited = shape_defaults ? shape_defaults->flags & kInheritedFlags : kShapeFilled;
    // For example, flags 0 with defaults that are filled only give a shape that is filled only.
    if (flags != -1) s->flags = (UInt32(flags) & ~kInheritedFlags) | inherited;
    if (initialize_shape_data(s, r, n, kind) != 0) {
        dispose_cruiser(s);
        return nullptr;
    }
    return s;
}

frisket* shape_to_frisket(shape* s, bool outline) {
    if (!s) return nullptr;
    if (outline) {
        frisket* f = outline_frisket(s);
        if (f) frisket_bounds(f);
        return f;
    }
    frisket* f = new_frisket();
    if (!f) return nullptr;
    f->opacity = kFrisketNoOpacity;
    f->shape_kind = UInt16(s->shape_kind);
    f->flags = kFromShape | ((s->flags & kShapeEvenOdd) ? 0 : kFrisketWinding);
    unsigned char name[256] = {0};
    if (s->name.ToPPtr(name)) {
        // The first byte of each name is its length; a name too long for the path is cut.
        f->name[0] = name[0] > kFrisketNameLength ? UInt8(kFrisketNameLength) : name[0];
        std::memcpy(f->name + 1, name + 1, f->name[0]);
    }
    const bool locked = lock_shape(s);
    if (const control_point* cp = shape_points(s); cp && s->count > 0) {
        // n + 1 records, the last again a copy of the first; the curve has n segments.
        f->cpts = NewHandle(Size(s->count + 1) * Size(sizeof(cpt)));
        if (!f->cpts) {
            unlock_shape(s, locked);
            freefrisket(f);
            return nullptr;
        }
        cpt* c = frisket_cpts(f);
        for (short i = 0; i <= s->count; ++i) {
            const control_point& p = cp[i < s->count ? i : 0];
            c[i] = {p.flags, p.anchor.x, p.anchor.y, p.c1.x, p.c1.y, p.c2.x, p.c2.y};
        }
        f->cpt_count = s->count;
    }
    unlock_shape(s, locked);
    bool ok = bezier_to_frisket(f);
    for (queue* q = s->members.next; ok && q && q != &s->members; q = q->next) {
        // One member that fails ends the loop and drops the whole path, rather than giving a
        // selection with a hole missing.
        frisket* child = shape_to_frisket(member_shape(q), false);
        if (!child) ok = false;
        else add_frisket_hole(f, child);
    }
    if (!ok) {
        freefrisket(f);
        return nullptr;
    }
    if (!emptyqueue(&f->holes)) orient_frisket(f, 0);
    frisket_bounds(f);
    return f;
}

bool shape_to_selection(canvas* c, shape* s, short mode, bool keep_for_undo, bool record, Fixed feather) {
    if (!c || !s) return false;
    frisket* f = shape_to_frisket(s, false);
    if (!f) return false;
    f->flags |= kFrisketSelected;
    f->feather_radius = feather;
    if (mode == 2) f->flags |= kFrisketInverted;
    // Played back, the step saves the paths for undo first, as drawing it did.
    if (record) rec_incremental_frisket_selection(f, mode, is_selection_antialiased() ? 1 : 0, true);
    if (mode == 0) {
        free_frisket_queue(&c->friskets);
        clear_selection_mask(c);
        // With this cleared, the new path goes into the emptied list below and not into the mask.
        c->selection_flags[kSelMaskWithoutPaths] = 0;
    }
    inval_shape_with_wings(s);
    const bool linked = s->link.next != nullptr;
    // The undo step keeps the shape only if it was in a list and the step accepts it; otherwise it
    // is unlinked and disposed of here. Either way s must not be used after this.
    if (!(keep_for_undo && linked && add_undo_delete(s, nullptr))) {
        if (linked) remqueue(&s->link);
        dispose_cruiser(s);
    }
    // A selection held only as a mask has no paths to render it again from, so the new path is
    // rendered into the mask and freed. Otherwise it joins the end of the canvas's list, which
    // keeps it, and the paths are rendered together.
    if (c->selection_flags[kSelMaskWithoutPaths]) {
        Rect changed;
        render_frisket_and_feather(c, f, &changed);
        freefrisket(f);
        if (c == canvas::main_buffer && !(changed.bottom <= changed.top || changed.right <= changed.left))
            dirty_selection(&changed);
    } else {
        if (!c->friskets.next) initqueue(&c->friskets);
        insqueue(c->friskets.previous, &f->link);
        render_friskets(c);
    }
    c->selection_flags[kSelSelectionActive] = 1;
    return true;
}
