/*
 * Makes rectangles and ovals from a tool drag or a played token, and batches the upkeep of shapes
 * that plug-ins have changed. A drag goes through shape_tool_rect() and shape_tool_release() to
 * create_shape(); a token reaches play_make_shape(). Both then colour and measure the shape,
 * record the token, and link the shape into the canvas. The second half keeps a small list of
 * touched shapes, filled by plugin_touched_art() and emptied by settle(). The service callbacks
 * are shared by both halves and are tested before use.
 */
#include "editing/shapes/ShapeCreation.h"

#include <algorithm>
#include <cstdio>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Grouping.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/RectConstraint.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeWalker.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

ShapeServices gServices;

constexpr short kCounterClockwise = 1;
// The shape, or its points, could not be made.
constexpr short kNoShapeAlert = 249;

void no_shape_alert() {
    if (document_services().stop_alert) document_services().stop_alert(kNoShapeAlert);
}
// Labels of the token's six values in the script list.
constexpr short kListLabels[6] = {351, 82, 83, 84, 85, 95};

void layers_changed() {
    if (gServices.layers_changed) gServices.layers_changed();
}

// The steps a new shape takes from the tool and from play-back alike: default colours,
// bounds, its token, undo, the top of the stack and the current layer.
void insert_new_shape(shape* s) {
    // A default colour is applied only when the default shape has that fill or stroke switched on;
    // otherwise the colour from make_shape() stays.
    if (shape_defaults && (shape_defaults->flags & kShapeFilled))
        s->fill_color = GetDefaultShapeFillColor();
    if (shape_defaults && (shape_defaults->flags & kShapeStroked))
        s->stroke_color = GetDefaultShapeStrokeColor();
    shape_bounds(s);
}

// The shape joins the canvas before its undo record is added. If the undo cannot be opened, the
// shape stays in the document without a record. The previous floating layer is deselected before
// the new one takes its place.
void link_new_shape(canvas* c, shape* s) {
    c->AppendChild(s);
    if (init_operations_undo(kMakeShapeToken, c)) add_undo_insert(s, c, c);
    if (c->floating_picture) c->floating_picture->selected = 0;
    set_floating_picture(c, s);
    s->selected = 1;
    set_active_cruiser(s);
    c->changed = true;
    layers_changed();
    // With its handles: a selected shape shows its control points.
    inval_shape_with_wings(s);
    if (document_services().set_cursor) document_services().set_cursor(-1);
}

struct MakeShapeToken {
    SInt16 v[6] = {};  // kind, top, left, bottom, right, flags
};

bool read_make_shape(session_channel* c, const token_header* h, MakeShapeToken& t) {
    // The header's 8 bytes are not part of the data; 12 bytes, six shorts, are read. A nonzero
    // result from the read makes the token unusable.
    if (!c || !h || !token_has_data(h, kMakeShapeLength - 8)) return false;
    return session_get_bytes(c, reinterpret_cast<char*>(t.v), 12, kElementShorts) == 0;
}

void write_make_shape(session_channel* c, const MakeShapeToken& t) {
    const token_writer w{c};
    w.header(kMakeShapeToken, kMakeShapeLength);
    for (SInt16 v : t.v) w.s16(v);
}

bool known_kind(short kind) { return kind == kShapeRectangle || kind == kShapeOval; }

// Refuses a missing canvas or an unknown kind before making anything, which is why the point count
// can be a plain 4 here.
bool play_make_shape(const MakeShapeToken& t) {
    canvas* c = canvas::main_buffer;
    if (!c || !known_kind(t.v[0])) return false;
    const Rect r{t.v[1], t.v[2], t.v[3], t.v[4]};
    // The recorded flags are not used: the shape takes the default ones.
    shape* s = make_shape(c, &r, t.v[0], 4, -1);
    if (!s) {
        layers_changed();
        no_shape_alert();
        return false;
    }
    insert_new_shape(s);
    rec_make_shape(t.v[0], r, 0);
    link_new_shape(c, s);
    return true;
}

}  // namespace

void shape_layers_changed() { layers_changed(); }

void install_shape_services(const ShapeServices* services) {
    // The table is copied, so the caller need not keep its own. Null puts back an empty table.
    gServices = services ? *services : ShapeServices{};
}

const ShapeServices& shape_services() { return gServices; }

// Works for a drag in any direction by sorting the two corners. One screen pixel is then added at
// the bottom and right so that the pixel under the pointer is included: a drag from 10 to 14 with
// pixel 1 covers 10 to 15.
Rect shape_tool_rect(const canvas* c, Point anchor, Point point, bool square) {
    const short pixel = screen_pixel_picture_width(c);
    scissor(c, &anchor, pixel);
    scissor(c, &point, pixel);
    Rect r;
    if (square && c) {
        const Rect limits{0, 0, c->height, c->width};
        constrain_rect(anchor, point, &r, limits, 0, 1.0, false);
    } else {
        r = {std::min(anchor.v, point.v), std::min(anchor.h, point.h), std::max(anchor.v, point.v),
             std::max(anchor.h, point.h)};
    }
    r.bottom = SInt16(r.bottom + pixel);
    r.right = SInt16(r.right + pixel);
    return r;
}

bool shape_tool_release(canvas* c, const Rect* r, short kind) {
    if (!c) return false;
    // One side of at least 2 is enough, so a thin 1 by 5 drag still makes a shape. A plain click,
    // 1 by 1 at pixel size 1, only drops the floating selection.
    if (r && (r->right - r->left >= 2 || r->bottom - r->top >= 2)) {
        do_selection_none(c);
        deselect_floater(c, false);
        return create_shape(c, *r, kind);
    }
    deselect_floater(c, false);
    layers_changed();
    return false;
}

bool create_shape(canvas* c, const Rect& r, short kind) {
    if (!c) return false;
    // Four points suit the two known kinds; any other kind is passed on with none.
    const short n = known_kind(kind) ? 4 : 0;
    shape* s = make_shape(c, &r, kind, n, -1);
    if (!s) {
        layers_changed();
        no_shape_alert();
        return false;
    }
    insert_new_shape(s);
    // The direction is settled before the shape is linked, so the canvas receives the finished
    // outline.
    orient_shape(s, kCounterClockwise);
    rec_make_shape(kind, r, 0);
    link_new_shape(c, s);
    return true;
}

void rec_make_shape(short kind, const Rect& r, short flags) {
    write_make_shape(nullptr, MakeShapeToken{{kind, r.top, r.left, r.bottom, r.right, flags}});
}

bool proc_make_shape(short mode, session_channel* c, token_header* h, char** text, bool) {
    MakeShapeToken t;
    static const char* const kKeywords[6] = {"type", "top", "left", "bottom", "right", "flags"};
    switch (mode) {
        case kScriptRegister:
            register_keyword("make_shape", proc_make_shape);
            register_token(kMakeShapeToken, proc_make_shape, kTokenNeedsDocument);
            register_token_flags(kMakeShapeToken, 2);
            return true;
        case kScriptTextToToken:
            // A kind outside the two the tools make is brought to the nearer of them.
            if (!text || !kw_short(text, kKeywords[0], &t.v[0], kShapeRectangle, kShapeOval)) return false;
            // The edges accept the whole range of a short, negative ones included. A refused value
            // returns before the token is written.
            for (int i = 1; i < 6; ++i)
                if (!kw_short_in(text, kKeywords[i], &t.v[i], -32768, 32767)) return false;
            if (!assure_eol(text)) return false;
            write_make_shape(c, t);
            return true;
        case kScriptTokenToText: {
            if (!read_make_shape(c, h, t)) return false;
            char line[128];
            std::snprintf(line, sizeof line,
                          "make_shape type %d top %d left %d bottom %d right %d flags %d\n", t.v[0],
                          t.v[1], t.v[2], t.v[3], t.v[4], t.v[5]);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // The shape is made only after the token has been read completely.
            return read_make_shape(c, h, t) && play_make_shape(t);
        case kScriptListElements:
            if (!h || !token_has_data(h, kMakeShapeLength - 8)) return false;
            for (int i = 0; i < 6; ++i) {
                // The kind is limited to the two known ones, the other values to the range of a
                // short. The two-byte read comes after the label because the offset must be taken
                // at the value's start.
                add_sl_short(kListLabels[i], get_session_offset(c), i == 0 ? kShapeRectangle : -32768,
                             i == 0 ? kShapeOval : 32767);
                session_get_bytes(c, nullptr, 2, kElementShorts);
            }
            return true;
        default:
            return true;
    }
}

// ---- Touched-art cache ----

namespace {

// One shape awaiting upkeep, with the two requests collected for it since the last settle().
struct touched_entry {
    shape* s;
    UInt8 bounds_changed;
    UInt8 redraw;
};
constexpr short kTouchCapacity = 2;
touched_entry touchCache[kTouchCapacity + 1];
short touchCount = 0;

void settle(bool update_bounds) {
    canvas* c = canvas::main_buffer;
    for (short i = 0; i < touchCount; ++i) {
        touched_entry& e = touchCache[i];
        if (!e.s || e.s->kind != kCruiserShape) continue;
        // The closed state again: the closing record mirrors the first one.
        refresh_closing_record(e.s);
        // Bounds are recomputed only if a touch reported a change and the settling call asks for
        // it. The list is emptied either way, so a request passed over here is not kept for later.
        if (e.bounds_changed && update_bounds) {
            shape_bounds(e.s);
            // A group's rectangle is its members': this one has just grown or shrunk.
            cruiser_group* group = c ? find_tightest_enclosing_group(c, e.s) : nullptr;
            // The canvas can itself turn up as the enclosing group; its rectangle is left alone.
            if (group && group != c) compute_group_rect(group);
        }
        if (e.redraw) inval_shape_with_wings(e.s);
        if (c) c->changed = true;
    }
    touchCount = 0;
}

}  // namespace

void plugin_touched_art(shape* s, bool bounds_changed, bool redraw, bool flush, bool update_bounds) {
    // A full list is settled before the search, even if s is already in it. After A and B,
    // touching A again settles both and starts a new entry for A. update_bounds therefore governs
    // the earlier entries, not this one.
    if (flush || touchCount >= kTouchCapacity) settle(update_bounds);
    // A null shape with flush set just empties the list.
    if (!s) return;
    short i = 0;
    while (i < touchCount && touchCache[i].s != s) ++i;
    if (i == touchCount) touchCache[touchCount++] = {s, 0, 0};
    // Requests only accumulate: a later touch without a flag does not cancel one already set.
    if (bounds_changed) touchCache[i].bounds_changed = 1;
    if (redraw) touchCache[i].redraw = 1;
}

short plugin_touched_count() { return touchCount; }
