/*
 * Carries out structural edits on a canvas's selected shapes and points: nesting one shape in
 * another and releasing it, averaging anchors, joining open ends and duplicating layers. A command
 * first checks that the selection fits, then opens an undo step, makes its change, has the old and
 * new areas redrawn and is recorded for scripts. The compound commands find their shapes with
 * mcp_argument_traverse; average and join check theirs through the shared cp_scan. Arguments and
 * sums pass through file-level variables, so one command must finish before another starts. The
 * script handlers at the end play the commands on the main buffer.
 */
#include "editing/shapes/ShapeStructure.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Duplicate.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeTransforms.h"
#include "editing/shapes/ShapeWalker.h"
#include "editing/transform/ReferenceLayers.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// The axes to average. The dialog and a played script set them and do_average reads them, so the
// last choice is what the dialog shows next time.
bool av_x = true, av_y = true;

namespace {

// The shape preferences' closing switches.
constexpr UInt32 kFillClosed = 4, kStrokeClosed = 8;
// The writers and readers of the average token must agree on this length; the two axis flags take
// four bytes of it.
constexpr SInt32 kAverageLength = 12;
constexpr short kAxisLabel = 106;

// The services are optional hooks, so each one is tested for null before it is called.
const ShapeServices& svc() { return shape_services(); }

void menus() {
    if (svc().menu_update) svc().menu_update();
}

void layers_changed(canvas*) {
    mask_list_reset();
    if (svc().layer_controls_changed) svc().layer_controls_changed(true);
}

bool is_shape(const cruiser* c) { return c && c->kind == kCruiserShape; }
// The cast is unchecked: call it only on a layer that is_shape has accepted.
shape* as_shape(cruiser* c) { return static_cast<shape*>(c); }

// ---- compound arguments

struct CompoundArgs {
    shape* first = nullptr;
    shape* second = nullptr;
    short count = 0;
    bool illegal = false;
};
// The visitors are plain functions with no context argument, so they gather their results here. It
// has to be reset before each traversal, or the counts and shapes of the last one carry over.
CompoundArgs g_args;

// Counts each selected layer, shape or not, so that a selected picture makes the selection illegal
// instead of being passed over.
void mcp_proc(cruiser* c, short) {
    ++g_args.count;
    if (!is_shape(c) || (c->flags & kShapeOpen)) g_args.illegal = true;
}

// Takes the shapes in list order. A third would overwrite the second, so the count must have been
// checked before.
void mcc_proc(cruiser* c, short) {
    if (!is_shape(c)) return;
    if (!g_args.first) g_args.first = as_shape(c);
    else g_args.second = as_shape(c);
}

short selected_count(canvas* doc) {
    if (svc().selected_layer_count) return svc().selected_layer_count(doc);
    // Without the service this uses g_args itself, which is why callers reset it again before
    // their own traversal.
    g_args = CompoundArgs{};
    mcp_argument_traverse(doc, mcp_proc, 0);
    return g_args.count;
}

cruiser* first_selected_layer(canvas* doc) {
    // Static because a lambda passed as a plain function pointer cannot capture a local; cleared
    // on each call so that an empty selection gives null.
    static cruiser* found = nullptr;
    found = nullptr;
    mcp_argument_traverse(doc, [](cruiser* c, short) {
        if (!found) found = c;
    }, 0);
    return found;
}

Fixed fixed_width(const shape* s) { return s->fixed_bounds.max_x - s->fixed_bounds.min_x; }
Fixed fixed_height(const shape* s) { return s->fixed_bounds.max_y - s->fixed_bounds.min_y; }

// ---- average

double g_sum_x = 0, g_sum_y = 0;
// Sums are kept in pixels as doubles, since 16.16 sums would soon overflow: 400 anchors at x 100
// already add up to 40,000 pixels, past the 32,767 a 16.16 value holds.
long g_points = 0;
SInt32 g_average_x = 0, g_average_y = 0;

// An axis that is switched off keeps a sum of 0, which does no harm because average_cpt never
// writes that axis.
void average_cpt_sum(shape* s, short i) {
    const control_point* cp = shape_points(s);
    if (!cp) return;
    if (av_x) g_sum_x += cp[i].anchor.x / 65536.0;
    if (av_y) g_sum_y += cp[i].anchor.y / 65536.0;
    ++g_points;
}

void average_cpt(shape* s, short i) {
    control_point* cp = shape_points(s);
    if (!cp) return;
    if (av_x) cp[i].anchor.x = g_average_x;
    if (av_y) cp[i].anchor.y = g_average_y;
    // The closing record repeats the first point, so it has to follow when that one moves.
    if (i == 0) refresh_closing_record(s);
}

void average_inval(shape* s, bool before) {
    if (before) {
        inval_shape_with_wings(s);
        // The points have to be saved for undo while they still hold their old positions.
        add_shape_data_swap(s);
    } else {
        // The new area is redrawn too: the anchors may have moved out of the old one.
        shape_bounds(s);
        inval_shape_with_wings(s);
    }
}

SInt32 rounded(double v) {
    const double f = std::trunc(v * 65536.0 + 0.5);
    // Converting a double beyond the range of SInt32 is undefined, so such values are held at the
    // limits: 40,000 pixels would be 2,621,440,000 and become 2,147,483,647.
    return f >= 2147483647.0 ? SInt32(2147483647) : f <= -2147483648.0 ? SInt32(-2147483647 - 1) : SInt32(f);
}

// ---- join

bool is_end(const shape* s, short i) { return s && (i == 0 || i == s->count - 1); }

bool same_anchor(const control_point& a, const control_point& b) {
    return a.anchor.x == b.anchor.x && a.anchor.y == b.anchor.y;
}

// Makes the segment leaving this record a straight line while keeping it a curve record: its
// control points sit on the two anchors. Flag bits outside the segment kind are kept.
void straight_to(control_point& from, const BPoint& to) {
    from.c1 = from.anchor;
    from.c2 = to;
    from.flags = (from.flags & ~kCPSegmentKind) | kCPCurve;
}

void close_one(shape* s) {
    const bool locked = lock_shape(s);
    control_point* cp = shape_points(s);
    const short n = s->count;
    s->flags &= ~kShapeOpen;
    // Ends that lie apart get a straight closing segment and the count stays. Ends that coincide
    // are merged: five points with the fifth on the first become four, and the fifth record turns
    // into the closing copy. The segment before it already ends at that spot, so the outline keeps
    // its form.
    if (!same_anchor(cp[n - 1], cp[0])) {
        straight_to(cp[n - 1], cp[0].anchor);
        refresh_closing_record(s);
    } else if (n > 1) {
        cp[n - 1] = cp[0];
        resize_shape_points(s, short(n - 1));
        refresh_closing_record(s);
    }
    unlock_shape(s, locked);
    // A closed shape takes its fill and stroke from the preferences, whatever it had while open;
    // without the preference service both are switched off.
    const UInt32 switches = svc().preference_switches ? svc().preference_switches() : 0;
    if (switches & kFillClosed) {
        s->flags |= kShapeFilled;
        s->fill_color = GetDefaultShapeFillColor();
    } else {
        s->flags &= ~kShapeFilled;
    }
    if (switches & kStrokeClosed) {
        s->flags |= kShapeStroked;
        s->stroke_color = GetDefaultShapeStrokeColor();
    } else {
        s->flags &= ~kShapeStroked;
    }
}

// The second outline appended to the first, which ends where the second starts. False, with
// both unchanged, when memory runs out or the outline would grow past what a count holds.
bool append_outline(shape* s1, const shape* s2) {
    const short n1 = s1->count, n2 = s2->count;
    const control_point* from = shape_points(s2);
    if (!from || long(n1) + n2 > 32000) return false;
    // When the ends coincide, the second outline's first record replaces the first outline's last
    // one. The curve arriving there is kept, since its control points are in the record before.
    // Lengths 4 and 3 give 6 points merged, or 7 with a straight segment across the gap.
    const bool merge = same_anchor(shape_points(s1)[n1 - 1], from[0]);
    const short start = merge ? short(n1 - 1) : n1;
    const bool locked = lock_shape(s1);
    if (resize_shape_points(s1, short(start + n2)) != 0) {
        unlock_shape(s1, locked);
        return false;
    }
    // Fetched again because resizing may have moved the records.
    control_point* cp = shape_points(s1);
    if (!merge) straight_to(cp[n1 - 1], from[0].anchor);
    for (short i = 0; i < n2; ++i) cp[start + i] = from[i];
    refresh_closing_record(s1);
    unlock_shape(s1, locked);
    return true;
}

}  // namespace

// ---- compound shapes --------------------------------------------------------------------------

void mcp_argument_traverse(cruiser_group* group, void (*visit)(cruiser* c, short depth), short depth) {
    if (!group || !visit) return;
    for (queue* q = group->children.next; q && q != &group->children;) {
        // Taken before the visit, so that a visitor may unlink the layer it is given.
        queue* next = q->next;
        cruiser* c = cruiser::FromLink(q);
        // Every layer met keeps its group depth as the layer list counts it (1 at the top), so
        // that what is stored or packed next holds the depth the stack gives it.
        c->nest_level = short(depth + 1);
        // A selected group is visited as one layer and its contents are not; an unselected group
        // is entered only while it is open.
        if (c->selected) visit(c, depth);
        else if (c->kind == kCruiserGroup && c->group_open)
            mcp_argument_traverse(static_cast<cruiser_group*>(c), visit, short(depth + 1));
        q = next;
    }
}

bool make_compound_legal(canvas* doc) {
    if (!doc || selected_count(doc) != 2) return false;
    // Checked again by traversal, because the service's count does not tell whether both layers
    // are closed shapes.
    g_args = CompoundArgs{};
    mcp_argument_traverse(doc, mcp_proc, 0);
    return !g_args.illegal && g_args.count == 2;
}

bool make_compound_args(canvas* doc, shape** first, shape** second) {
    if (!make_compound_legal(doc)) return false;
    g_args = CompoundArgs{};
    mcp_argument_traverse(doc, mcc_proc, 0);
    if (first) *first = g_args.first;
    if (second) *second = g_args.second;
    return g_args.first && g_args.second;
}

void make_compound(canvas* doc) {
    shape *a = nullptr, *b = nullptr;
    if (!make_compound_args(doc, &a, &b)) return;
    // The first shape is the outer one only if it is both wider and taller; in every other case
    // the second is. With 100 × 50 and 80 × 60 the second becomes the outer one, as 60 is not
    // below 50.
    const bool a_outer = fixed_width(b) < fixed_width(a) && fixed_height(b) < fixed_height(a);
    shape* outer = a_outer ? a : b;
    shape* inner = a_outer ? b : a;
    // The move has to be noted while the inner shape is still at its old place in the list.
    // Without an undo step the compound is made all the same.
    if (init_operations_undo(kMakeCompoundToken, doc)) add_undo_move(inner);
    inval_shape_with_wings(a);
    inval_shape_with_wings(b);
    // A shape has one link, used for the layer list and for a member list alike, so it must leave
    // the one before it enters the other.
    remqueue(&inner->link);
    insqueue(outer->members.previous, &inner->link);
    shape_bounds(outer);
    orient_shape(outer, 1);
    doc->changed = true;
    inval_shape_with_wings(outer);
    set_floating_picture(doc, outer);
    if (doc == canvas::main_buffer) set_active_cruiser(outer);
    layers_changed(doc);
    rec_make_compound();
    menus();
}

bool release_compound_legal(canvas* doc) {
    if (!doc || selected_count(doc) != 1) return false;
    cruiser* c = first_selected_layer(doc);
    return is_shape(c) && !emptyqueue(&as_shape(c)->members);
}

void release_compound(canvas* doc) {
    if (!release_compound_legal(doc)) return;
    shape* compound = as_shape(first_selected_layer(doc));
    init_operations_undo(kReleaseCompoundToken, doc);
    inval_shape_with_wings(compound);
    while (!emptyqueue(&compound->members)) {
        shape* child = member_shape(compound->members.next);
        add_undo_move(child);
        remqueue(&child->link);
        // Each member goes directly beside the compound and pushes the earlier ones away, so
        // members 1, 2, 3 end up as 3, 2, 1 going outward from it.
        insqueue(&compound->link, &child->link);
        shape_bounds(child);
        inval_shape_with_wings(child);
    }
    shape_bounds(compound);
    inval_shape_with_wings(compound);
    doc->changed = true;
    layers_changed(doc);
    rec_release_compound();
    menus();
}

// ---- average ----------------------------------------------------------------------------------

bool average_legal(canvas* doc) {
    if (!doc || !doc->edit_area) return false;
    // The scan result is shared, so what an earlier command left must be cleared before counting.
    cp_scan.count = 0;
    control_point_scan(doc);
    return cp_scan.count > 1;
}

bool get_average() {
    enum : short { kOK = 1, kCancel = 2, kBoth = 3, kYOnly = 4, kXOnly = 5 };
    DialogRef d = GetNewDialog(kAverageDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    // If both axes are off, no button is shown as chosen, and confirming like that leaves both
    // off.
    short chosen = av_x && av_y ? kBoth : av_y ? kYOnly : av_x ? kXOnly : 0;
    auto show = [&] {
        // The loop relies on the three choices having consecutive item numbers.
        for (short item = kBoth; item <= kXOnly; ++item) {
            ControlRef c = nullptr;
            if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, item == chosen ? 1 : 0);
        }
    };
    show();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    bool confirmed = false;
    for (bool open = true; open;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        switch (hit) {
            case kOK:
                confirmed = true;
                open = false;
                break;
            case kCancel: open = false; break;
            case kBoth:
            case kYOnly:
            case kXOnly:
                chosen = hit;
                show();
                break;
            default: break;
        }
    }
    DisposeDialog(d);
    // The axes change only on OK; cancelling leaves the last choice in force.
    if (confirmed) {
        av_x = chosen == kBoth || chosen == kXOnly;
        av_y = chosen == kBoth || chosen == kYOnly;
    }
    return confirmed;
}

void do_average(canvas* doc) {
    if (!average_legal(doc)) return;
    g_sum_x = g_sum_y = 0;
    g_points = 0;
    // Two passes are needed, because the average must be known before the first anchor moves: x at
    // 10, 20 and 60 gives 90 / 3 = 30 for all three.
    for_all_selected_cpts(doc, average_cpt_sum, nullptr);
    if (g_points < 2) return;
    g_average_x = rounded(g_sum_x / double(g_points));
    g_average_y = rounded(g_sum_y / double(g_points));
    // Opened only once there is something to average, so a refused command leaves no empty undo
    // step.
    init_operations_undo(kAverageToken, doc);
    for_all_selected_cpts(doc, average_cpt, average_inval);
    doc->changed = true;
}

void average_cpts(canvas* doc) {
    if (!average_legal(doc) || !get_average()) return;
    do_average(doc);
    if (svc().deselect_all_layers) svc().deselect_all_layers(doc);
    if (doc->floating_picture) select_floater(doc, doc->floating_picture, true, false, true);
    // do_average does not record itself, so this and the script handler each do it, with the axes
    // actually used.
    rec_average(av_x, av_y);
    menus();
}

// ---- join -------------------------------------------------------------------------------------

bool join_legal(canvas* doc) {
    if (!doc) return false;
    cp_scan.count = 0;
    control_point_scan(doc);
    // Exactly two points must be selected, each at an end of an open shape. They may be the two
    // ends of the same shape, which join_cpts then closes.
    if (cp_scan.count != 2) return false;
    for (short k = 0; k < 2; ++k) {
        const cp_scan_slot& slot = cp_scan.slots[k];
        if (!slot.s || !(slot.s->flags & kShapeOpen) || !is_end(slot.s, slot.index)) return false;
    }
    return true;
}

void join_cpts(canvas* doc) {
    if (!join_legal(doc)) return;
    shape* s1 = cp_scan.slots[0].s;
    shape* s2 = cp_scan.slots[1].s;
    const short i1 = cp_scan.slots[0].index, i2 = cp_scan.slots[1].index;
    init_operations_undo(kJoinToken, doc);
    // Saved before anything is reversed or appended, so that undo brings back the original points.
    add_shape_data_swap(s1);
    inval_shape_with_wings(s1);
    if (s1 == s2) {
        close_one(s1);
    } else {
        // S1 is to end and S2 to start at the joined points.
        if (i1 == 0 && s1->count > 1) reverse_edges(s1);
        const bool reversed = i2 == s2->count - 1 && s2->count > 1;
        if (reversed) reverse_edges(s2);
        const bool joined = append_outline(s1, s2);
        // Turned back whether or not the append worked, so that the shape handed to undo has its
        // own point order.
        if (reversed) reverse_edges(s2);
        if (joined) {
            inval_shape_with_wings(s2);
            // The canvas and the active layer must stop pointing at the second shape before it is
            // deleted.
            if (doc->floating_picture == s2) set_floating_picture(doc, s1);
            if (cruiser::active_cruiser == s2) set_active_cruiser(s1);
            if (!add_undo_delete(s2, doc)) {
                // Without undo the joined shape goes at once.
                remqueue(&s2->link);
                s2->link = {nullptr, nullptr};
                dispose_cruiser(s2);
            }
            layers_changed(doc);
        }
    }
    inval_shape_with_wings(s1);
    // The bounds grow with the appended points, so the area is redrawn once with the old bounds
    // and once with the new.
    shape_bounds(s1);
    inval_shape_with_wings(s1);
    doc->changed = true;
    menus();
    rec_join();
}

// ---- duplicate --------------------------------------------------------------------------------

void duplicate_proc(cruiser* c) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !c || c->kind == kCruiserPlugin) return;
    inval_floating_selection(doc, c);
    cruiser* copy = duplicate_cruiser(c, nullptr);
    if (!copy) return;
    c->selected = 0;
    add_undo_insert(copy, doc, doc);
    insqueue(&c->link, &copy->link);
    ref_trans t = duplicate_transform();
    const Rect& b = c->bounds;
    // The centre of the original's bounds in 16.16: left 10 and right 21 give 31 × 32,768 =
    // 1,015,808, which is 15.5. The 64-bit sum keeps large coordinates from overflowing on the
    // way.
    t.v[kRefSourceX] = SInt32((SInt64(b.left) + b.right) * 65536 / 2);
    t.v[kRefSourceY] = SInt32((SInt64(b.top) + b.bottom) * 65536 / 2);
    // The stored destination is an offset, turned here into a position by adding it to the centre.
    const SInt64 dx = SInt64(t.v[kRefSourceX]) + duplicate_transform().v[kRefDestX];
    const SInt64 dy = SInt64(t.v[kRefSourceY]) + duplicate_transform().v[kRefDestY];
    // An offset carrying the copy past what 16.16 holds would wrap it round: it stays in place.
    const bool fits = dx >= INT32_MIN && dx <= INT32_MAX && dy >= INT32_MIN && dy <= INT32_MAX;
    t.v[kRefDestX] = fits ? SInt32(dx) : t.v[kRefSourceX];
    t.v[kRefDestY] = fits ? SInt32(dy) : t.v[kRefSourceY];
    transform_cruiser(copy, t);
    // This runs once per copy, so the last copy made ends up as the floating picture.
    set_floating_picture(doc, copy);
    auto* l = dynamic_cast<layer*>(copy);
    if (l && (copy->kind == kCruiserPicture || copy->kind == kCruiserWatercolor)) {
        doc->mask_used = l->layer_flags[kLayerOwnMaskUsed];
        doc->mask_inverted = l->layer_flags[kLayerOwnMaskInverted];
    } else {
        doc->mask_used = doc->mask_inverted = 0;
    }
    inval_floating_selection(doc, copy);
}

void duplicate(canvas* doc) {
    // Limited to the main buffer because duplicate_proc works on that one and takes no canvas.
    if (!doc || doc != canvas::main_buffer || !is_floating(doc)) return;
    init_operations_undo(kDuplicateShapesToken, doc);
    for_all_selected_floaters(duplicate_proc);
    if (doc->floating_picture) set_active_cruiser(doc->floating_picture);
    doc->changed = true;
    layers_changed(doc);
    rec_duplicate();
    menus();
}

// ---- recorded commands ------------------------------------------------------------------------

void rec_make_compound() { rec_token(kMakeCompoundToken); }
void rec_release_compound() { rec_token(kReleaseCompoundToken); }
void rec_join() { rec_token(kJoinToken); }
void rec_duplicate() { rec_token(kDuplicateShapesToken); }

void rec_average(bool x, bool y) {
    const token_writer w{nullptr};
    w.header(kAverageToken, kAverageLength);
    // read_axes and the element listing take the flags in this order, x first.
    w.s16(x ? 1 : 0);
    w.s16(y ? 1 : 0);
}

bool proc_make_compound(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kMakeCompoundToken, "make_compound_path",
                        [] { make_compound(canvas::main_buffer); }, proc_make_compound);
}

bool proc_release_compound(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kReleaseCompoundToken, "release_compound_paths",
                        [] { release_compound(canvas::main_buffer); }, proc_release_compound);
}

bool proc_join(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kJoinToken, "join", [] { join_cpts(canvas::main_buffer); }, proc_join);
}

bool proc_duplicate(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kDuplicateShapesToken, "duplicate_shapes",
                        [] { duplicate(canvas::main_buffer); }, proc_duplicate);
}

namespace {

// The two flags, each 0 or 1; false for any other length or value.
bool read_axes(session_channel* c, const token_header* h, SInt16* x, SInt16* y) {
    if (!h || h->length != kAverageLength) return token_has_data(nullptr, 0);
    // A result other than 0 from session_get_bytes means that the bytes could not be read.
    if (session_get_bytes(c, reinterpret_cast<char*>(x), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(y), 2, kElementShorts))
        return false;
    return *x >= 0 && *x <= 1 && *y >= 0 && *y <= 1 ? true : token_has_data(nullptr, 0);
}

}  // namespace

bool proc_average(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 x = 0, y = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("average_points", proc_average);
            register_token(kAverageToken, proc_average, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // The whole line is parsed before anything is written, so a bad value or trailing text
            // leaves no half-made token.
            if (!text || !kw_short_in(text, "x", &x, 0, 1) || !kw_short_in(text, "y", &y, 0, 1) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kAverageToken, kAverageLength);
            w.s16(x);
            w.s16(y);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_axes(c, h, &x, &y)) return false;
            char line[64];
            // The same words and order as the parser above accepts, so the text can be turned back
            // into the token.
            std::snprintf(line, sizeof line, "average_points x %d y %d\n", x, y);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // Both flags are checked before the shared axes change, so a bad token leaves the last
            // choice alone.
            if (!read_axes(c, h, &x, &y)) return false;
            av_x = x != 0;
            av_y = y != 0;
            do_average(canvas::main_buffer);
            rec_average(av_x, av_y);
            return true;
        case kScriptListElements:
            if (!h || h->length != kAverageLength) return token_has_data(nullptr, 0);
            for (int i = 0; i < 2; ++i) {
                // The offset is taken before the two bytes are passed over, so that it marks the
                // start of the value.
                add_sl_short(kAxisLabel, get_session_offset(c), 0, 1);
                if (session_get_bytes(c, nullptr, 2, kElementShorts)) return false;
            }
            return true;
        default: return true;
    }
}

void install_shape_structure_scripts() {
    static const script_handler handlers[] = {proc_make_compound, proc_release_compound, proc_average, proc_join,
                                              proc_duplicate};
    // The count is written out by hand and has to change along with the array.
    add_script_handlers(handlers, 5);
}
