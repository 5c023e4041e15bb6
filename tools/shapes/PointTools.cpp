/*
 * Cuts paths, adds and removes single anchors and deletes the selected ones, by mouse press or by
 * script. A press reaches CPointTool::OnMouseDown, which turns it into a picture point for one of
 * three click functions; script playback calls the same functions with recorded coordinates. They
 * look for an anchor first, reading the shared result in scp_a and scp_index, and use the path
 * pick where a segment is wanted. Both ways of deleting run through kill_cpts_group, which finds
 * points by their selected flag. Edits open an undo step before points change, and invalidate the
 * old and the new extent.
 */
#include "tools/shapes/PointTools.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "document/canvas/Canvas.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/PathPicking.h"
#include "editing/shapes/ShapeBlend.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeWalker.h"
#include "editing/text/CText.h"
#include "platform/system/Sound.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/PenTool.h"
#include "tools/shapes/PointSelection.h"
#include "tools/shapes/ShapeDrag.h"
#include "tools/shapes/ShapeTokens.h"

namespace {

constexpr Fixed kPathTolerance = 2 << 16;  // screen pixels to a path
constexpr int kScissorsDownCursor = 146, kScissorsCursor = 145;
constexpr int kAddPointCursor = 161, kRemovePointCursor = 162;

// Declared ahead because the click functions below record themselves, while its definition needs
// the command descriptions, which in turn name the click functions.
void rec_point(short token, const BPoint& p);

// Divides by the view scale, both in 16.16: 2.0 screen pixels at scale 2.0 give 1.0 picture pixel,
// at 0.5 they give 4.0. A missing canvas or a scale of zero or less counts as 1.0. The 64-bit
// steps and the cap keep a tiny scale from overflowing Fixed.
Fixed screen_pixels(canvas* c, Fixed n) {
    const SInt64 scale = c && c->view_scale > 0 ? c->view_scale : 0x10000;
    return Fixed(std::min<SInt64>((SInt64(n) << 16) / scale, 0x7FFFFFFF));
}

// The path under the point: the top-level layer, the shape or member holding the segment, the
// segment and the place on it.
struct PathHit {
    cruiser* top = nullptr;
    shape* path = nullptr;
    short segment = 0;
    // 16.16 fraction along the segment; callers treat 0 or less as its start anchor and 0x10000 or
    // more as its end anchor.
    Fixed t = 0;
};
bool pick_path(canvas* c, const BPoint& p, PathHit& hit) {
    cruiser* layer = nullptr;
    shape* holder = nullptr;
    short index = 0;
    Fixed t = 0;
    if (!rt_pick_path(c, p, screen_pixels(c, kPathTolerance), &layer, &index, &t, &holder) || !holder) return false;
    // Without a separate layer the holder stands as its own top, so top is never null after a hit
    // and "top == path" means that no parent is involved.
    hit = {layer ? layer : holder, holder, index, t};
    return hit.path->count > 0 && shape_points(hit.path);
}

// A closed path has no ends, so the answer is false for every anchor of it.
bool is_end(const shape* s, short k) { return (s->flags & kShapeOpen) && (k == 0 || k == s->count - 1); }

// A new open shape with the attributes of s, no members, and its points from..to of s.
shape* piece_of(canvas* c, const shape* s, const control_point* cp, short from, short to) {
    // Both from and to are included, so 2..5 makes four points. cp need not be the storage of s:
    // severing passes a copied run. The result is null without memory; callers link the new shape
    // after another and record the insertion themselves.
    shape* n = make_shape(c, nullptr, kShapeDrawn, 0, -1);
    if (!n) return nullptr;
    n->AssignAttributes(*s);
    const short count = short(to - from + 1);
    if (allocate_shape_points(n, count) != 0) {
        dispose_cruiser(n);
        return nullptr;
    }
    std::copy(cp + from, cp + to + 1, shape_points(n));
    control_point* np = shape_points(n);
    // An open path has no segment leaving its last point, so the kind copied from the middle of
    // the old path must go.
    np[count - 1].flags &= ~kCPSegmentKind;
    n->flags |= kShapeOpen;
    n->flags &= ~UInt32(kShapeFilled);
    refresh_closing_record(n);
    shape_bounds(n);
    return n;
}

// The members of s moved out after it, each move recorded for undo.
void move_members_out(shape* s) {
    // Members are taken from the back and each is put directly after s, which keeps their order:
    // with A, B, C, first C goes after s, then B before it, then A, giving s, A, B, C.
    while (!emptyqueue(&s->members)) {
        shape* m = member_shape(s->members.previous);
        // Recorded while the member is still linked at its old place, before the queue calls
        // change it.
        add_undo_move(m);
        remqueue(&m->link);
        insqueue(&s->link, &m->link);
        m->flags &= ~UInt32(kShapeFilled);
        shape_bounds(m);
    }
}

// The shape's points replaced by the records (the closing copy added), the shape made open and
// unfilled; false, unchanged, without memory.
bool set_open_points(shape* s, const std::vector<control_point>& v) {
    // The resize comes before any other change, so that a failure leaves points and flags as they
    // were. The storage is asked for again afterwards, since resizing may move it.
    if (v.empty() || resize_shape_points(s, short(v.size())) != 0) return false;
    std::copy(v.begin(), v.end(), shape_points(s));
    s->flags |= kShapeOpen;
    s->flags &= ~UInt32(kShapeFilled);
    refresh_closing_record(s);
    shape_bounds(s);
    return true;
}

// The closed path opened at anchor k: k becomes the first point and, again, the last.
bool open_at(shape* s, short k) {
    // With n = 4 and k = 2 the order becomes 2, 3, 0, 1, 2. The repeated anchor turns the former
    // closing segment into an ordinary one, so the outline looks the same but has two loose ends
    // at the cut.
    const short n = s->count;
    std::vector<control_point> rotated(size_t(n) + 1);
    const control_point* cp = shape_points(s);
    for (short i = 0; i < n; ++i) rotated[size_t(i)] = cp[(k + i) % n];
    rotated[size_t(n)] = rotated[0];
    rotated[size_t(n)].flags &= ~kCPSegmentKind;
    if (set_open_points(s, rotated)) return true;
    SysBeep(1);
    return false;
}

}  // namespace

// Settles the shape s and the anchor k to cut at, inserting an anchor if the press fell inside a
// segment, and then splits there. An open path becomes two shapes; a closed one stays one shape
// and is opened. A press on nothing, or on an end of an open path, returns false with nothing
// changed or recorded.
bool scissors_click(canvas* c, const BPoint& p) {
    if (!c) return false;
    shape* s = nullptr;
    cruiser* top = nullptr;
    short k = -1;
    // Anchors go first, so a press near one cuts exactly there instead of adding a second anchor
    // close beside it.
    if (search_control_points(c, p) && scp_a) {
        s = scp_a;
        k = scp_index;
        top = s;
        // Cutting at an end would split off a piece of a single point.
        if (is_end(s, k)) return false;
        // The points are saved for undo before the selection is cleared or anything is cut.
        if (init_operations_undo(kScissorsToken, c)) add_shape_data_swap(s);
        inval_shape_with_wings(s);
        clear_all_selected_bits(c);
    } else {
        PathHit hit;
        if (!pick_path(c, p, hit)) return false;
        s = hit.path;
        top = hit.top;
        const short n = s->count, i = hit.segment;
        const bool open = (s->flags & kShapeOpen) != 0;
        if (hit.t <= 0) {
            if (open && (i == 0 || i == n - 1)) return false;
            k = i;
        } else if (hit.t >= 0x10000) {
            // The hit is at anchor i + 1. In an open path of 5 points, segment 3 ends at anchor 4,
            // the last, so i >= n - 2 is refused. In a closed path the last segment ends at anchor
            // 0, hence the wrap on the next line.
            if (open && i >= n - 2) return false;
            k = !open && i == n - 1 ? short(0) : short(i + 1);
        } else {
            // The anchor that add_point inserts below comes right after i, so it will have this
            // index.
            k = short(i + 1);
        }
        if (init_operations_undo(kScissorsToken, c)) {
            // The parent is saved along with the member, as its bounds change when a closed member
            // leaves it. A top layer that is no shape has no points to save.
            if (top->kind == kCruiserShape) add_shape_data_swap(static_cast<shape*>(top));
            if (s != top) add_shape_data_swap(s);
        }
        if (top->kind == kCruiserShape) inval_shape_with_wings(static_cast<shape*>(top));
        clear_all_selected_bits(c);
        if (hit.t > 0 && hit.t < 0x10000 && !add_point(s, i, hit.t)) {
            SysBeep(1);
            return false;
        }
    }
    // Ends the pressed look that OnMouseDown set before calling.
    Vexlo::Lumivar::CCursor::set_cursor(kScissorsCursor);
    // The token holds the point, not the shape or index, so playback searches afresh and depends
    // on what lies under that point then.
    rec_point(kScissorsToken, p);
    // Read again, because add_point may have made the path one longer.
    const short n = s->count;
    if (s->flags & kShapeOpen) {
        control_point* cp = shape_points(s);
        // Both halves get anchor k: with n = 5 and k = 2 the tail has 2, 3, 4 and s keeps 0, 1, 2.
        // If the tail can't be made, s keeps all its points.
        shape* tail = piece_of(c, s, cp, k, short(n - 1));
        if (tail) {
            insqueue(&s->link, &tail->link);
            add_undo_insert(tail, c, c);
            control_point* kept = shape_points(s);
            // Anchor k ends the kept half now, so its segment kind is cleared as in piece_of.
            kept[k].flags &= ~kCPSegmentKind;
            resize_shape_points(s, short(k + 1));  // shrinking keeps the records
            refresh_closing_record(s);
            shape_bounds(s);
            inval_shape_with_wings(tail);
        }
    } else {
        if (s == top) {
            move_members_out(s);
        } else if (top->kind == kCruiserShape) {
            // A member cut opens as a shape of its own after its parent.
            add_undo_move(s);
            remqueue(&s->link);
            insqueue(&top->link, &s->link);
            // The parent's bounds are worked out again without the member that has just left it.
            shape_bounds(static_cast<shape*>(top));
        }
        open_at(s, k);
    }
    // The second invalidation covers the extent after the cut; the one before the change covered
    // the old.
    inval_shape_with_wings(s);
    if (top != s && top->kind == kCruiserShape) inval_shape_with_wings(static_cast<shape*>(top));
    c->changed = true;
    shape_layers_changed();
    return true;
}

// Adds an anchor only strictly inside a segment. A press on an existing anchor, off the path or at
// a segment's very end beeps and changes nothing, which avoids two anchors in one place.
bool control_point_add(canvas* c, const BPoint& p) {
    if (!c) return false;
    PathHit hit;
    if (search_control_points(c, p) || !pick_path(c, p, hit) || hit.t <= 0 || hit.t >= 0x10000) {
        SysBeep(1);
        return false;
    }
    shape* s = hit.path;
    if (init_operations_undo(kAddPointToken, c)) add_shape_data_swap(s);
    clear_all_selected_bits(c);
    inval_shape_with_wings(s);
    const short i = hit.segment;
    if (!add_point(s, i, hit.t)) {
        SysBeep(1);
        return false;
    }
    // Fetched after add_point, which may have moved the records.
    control_point* cp = shape_points(s);
    // The new anchor is left selected with the segments on both sides of it: its own record stands
    // for the segment leaving it, record i for the one arriving.
    cp[i + 1].flags |= kCPSelected | kCPSegmentSelected;
    cp[i].flags |= kCPSegmentSelected;
    refresh_closing_record(s);
    shape_bounds(s);
    // A member's new outline can alter the extent of the compound shape that holds it.
    if (hit.top != s && hit.top->kind == kCruiserShape) shape_bounds(static_cast<shape*>(hit.top));
    rec_point(kAddPointToken, p);
    inval_shape_with_wings(s);
    c->changed = true;
    return true;
}

// Deletes by way of the selection: all flags are cleared, the anchor found is marked, and the
// general deletion runs without severing, so its neighbours are joined. The undo step has to be
// open first, since kill_cpts_group records into it.
bool control_point_sub(canvas* c, const BPoint& p) {
    if (!c) return false;
    if (!search_control_points(c, p) || !scp_a) {
        SysBeep(1);
        return false;
    }
    shape* s = scp_a;
    const short k = scp_index;
    init_operations_undo(kRemovePointToken, c);
    clear_all_selected_bits(c);
    shape_points(s)[k].flags |= kCPSelected;
    kill_cpts_group(c, c, false);
    rec_point(kRemovePointToken, p);
    redo_floating_picture_after_delete(c);
    c->changed = true;
    return true;
}

// Removes the selected points of s and of its members and joins the neighbours across each gap.
// Returns whether anything changed. A count of 0 afterwards tells the caller to delete the shape;
// s itself is never unlinked here.
bool kcp_shape(shape* s) {
    control_point* cp = shape_points(s);
    bool changed = false;
    const short n = s->count;
    if (cp && n > 0) {
        std::vector<bool> picked(static_cast<size_t>(n));
        short m = 0;
        // Fills picked and counts in one go; the assignment's value, 0 or 1, is added to m.
        for (short j = 0; j < n; ++j) m = short(m + (picked[size_t(j)] = (cp[j].flags & kCPSelected) != 0));
        if (m > 0) {
            inval_shape_with_wings(s);
            changed = true;
            const bool open = (s->flags & kShapeOpen) != 0;
            if (m == n) {
                s->count = 0;
            } else {
                // Each kept point after a deleted run takes over, at the kept point before the
                // run, the incoming handle the run's last point gave it.
                for (short j = 0; j < n; ++j) {
                    // The first point of an open path has no predecessor, marked by -1; in a
                    // closed path it follows the last.
                    const short pred = j > 0 ? short(j - 1) : open ? short(-1) : short(n - 1);
                    // Only a kept point directly after a deleted one needs a handle passed on.
                    // Closed path of 5 with 1 and 2 deleted: at j = 3, pred is 2, the walk back
                    // ends at q = 0, and record 0 takes c2 of record 2. Handles are read from
                    // deleted records and written to kept ones, so the order of the runs doesn't
                    // matter.
                    if (picked[size_t(j)] || pred < 0 || !picked[size_t(pred)]) continue;
                    short q = pred;
                    bool found = false;
                    for (short steps = 0; steps < n; ++steps) {
                        if (!picked[size_t(q)]) {
                            found = true;
                            break;
                        }
                        // A deleted run at the start of an open path has no kept point before it,
                        // so its handle is simply dropped.
                        if (q == 0 && open) break;
                        q = q > 0 ? short(q - 1) : short(n - 1);
                    }
                    if (found) cp[q].c2 = cp[pred].c2;
                }
                short w = 0;
                for (short j = 0; j < n; ++j)
                    if (!picked[size_t(j)]) cp[w++] = cp[j];
                // w is at least 1 here, as the case of all points deleted was handled above. The
                // kept point that is now last may have had a segment leaving it.
                if (open) cp[w - 1].flags &= ~kCPSegmentKind;
                resize_shape_points(s, w);  // shrinking keeps the records
                refresh_closing_record(s);
            }
        }
    }
    for (queue* q = s->members.next; q && q != &s->members;) {
        // Taken before the member can be unlinked and freed below.
        queue* next = q->next;
        shape* m = member_shape(q);
        if (kcp_shape(m)) {
            if (!changed) inval_shape_with_wings(s);
            changed = true;
            // The member is unlinked and freed here only if undo did not take the deletion on.
            if (m->count == 0 && !add_undo_delete(m, nullptr)) {
                remqueue(&m->link);
                dispose_cruiser(m);
            }
        }
        q = next;
    }
    if (changed && s->count > 0) shape_bounds(s);
    return changed;
}

// Removes the selected points of s but leaves the gaps open: each run of kept points becomes an
// open path. The last run stays in s, the others become new shapes after it. As in kcp_shape, true
// with a count of 0 asks the caller to delete s.
bool kcp_shape_2(canvas* c, shape* s) {
    control_point* cp = shape_points(s);
    const short n = s->count;
    if (!cp || n <= 0) return false;
    std::vector<bool> picked(static_cast<size_t>(n));
    short m = 0;
    for (short j = 0; j < n; ++j) m = short(m + (picked[size_t(j)] = (cp[j].flags & kCPSelected) != 0));
    if (m == 0) return false;
    inval_shape_with_wings(s);
    if (m == n) {
        s->count = 0;
        return true;
    }
    const bool open = (s->flags & kShapeOpen) != 0;
    // The runs of kept points in path order, starting at a run's first point.
    short start = -1;
    // In a closed path a run may pass through index 0, so counting from 0 could split it. With 6
    // points and 1 and 4 deleted, the start is 2 and the runs are 2, 3 and 5, 0.
    for (short j = 0; j < n && start < 0; ++j) {
        const short pred = j > 0 ? short(j - 1) : open ? short(-1) : short(n - 1);
        if (!picked[size_t(j)] && (pred < 0 || picked[size_t(pred)])) start = j;
    }
    if (start < 0) return false;
    std::vector<std::pair<short, short>> runs;  // first, length
    // seen counts visited points, not positions, so the loop makes exactly one round from start,
    // wherever that is.
    for (short j = start, seen = 0; seen < n;) {
        if (picked[size_t(j)]) {
            j = short((j + 1) % n);
            ++seen;
            continue;
        }
        short len = 0;
        const short first = j;
        // The last condition stops a run of an open path from going on from the last point to the
        // first.
        while (seen < n && !picked[size_t(j)] && (len == 0 || !open || j != 0)) {
            ++len;
            ++seen;
            j = short((j + 1) % n);
        }
        runs.emplace_back(first, len);
    }
    // A copy, because the last step overwrites the records of s while run_points is still reading
    // from it.
    const std::vector<control_point> all(cp, cp + n);
    auto run_points = [&](const std::pair<short, short>& r) {
        std::vector<control_point> v(size_t(r.second));
        for (short i = 0; i < r.second; ++i) v[size_t(i)] = all[size_t((r.first + i) % n)];
        v.back().flags &= ~kCPSegmentKind;
        return v;
    };
    // A severed compound path lets its members go as shapes of their own.
    move_members_out(s);
    // Each piece goes after the one before, so they stand in path order after s and before the
    // members just moved out.
    cruiser* after = s;
    // Stops one short of the end. With a single run no piece is made, and s is only shortened and
    // opened.
    for (size_t r = 0; r + 1 < runs.size(); ++r) {
        const std::vector<control_point> v = run_points(runs[r]);
        shape* piece = piece_of(c, s, v.data(), 0, short(v.size() - 1));
        if (!piece) return true;
        insqueue(&after->link, &piece->link);
        add_undo_insert(piece, c, c);
        after = piece;
    }
    set_open_points(s, run_points(runs.back()));
    return true;
}

// Goes through the layers and nested groups and applies kcp_shape_2 if sever is set, otherwise
// kcp_shape. Returns whether anything changed. The caller opens the undo step beforehand.
bool kill_cpts_group(canvas* c, cruiser_group* group, bool sever) {
    if (!group) return false;
    bool changed = false;
    for (queue* q = group->children.next; q && q != &group->children;) {
        // Read before the layer may be freed; it also means that pieces inserted after s by
        // severing aren't visited.
        queue* next = q->next;
        cruiser* l = cruiser::FromLink(q);
        // The kind test keeps shapes out of this branch even when the cast succeeds, so they reach
        // the one below.
        if (auto* g = dynamic_cast<cruiser_group*>(l); g && l->kind != kCruiserShape) {
            if (kill_cpts_group(c, g, sever)) {
                changed = true;
                // Only a group emptied by this deletion goes; one that was already empty reports
                // no change and stays.
                if (emptyqueue(&g->children) && !add_undo_delete(g, nullptr)) {
                    remqueue(&g->link);
                    dispose_cruiser(g);
                }
            }
        } else if (l->kind == kCruiserShape) {
            auto* s = static_cast<shape*>(l);
            bool any = false;
            const control_point* cp = shape_points(s);
            for (short j = 0; cp && j < s->count && !any; ++j) any = (cp[j].flags & kCPSelected) != 0;
            // Must come before the deletion, which overwrites the records and the count.
            if (any) add_shape_data_swap(s);
            if (sever ? kcp_shape_2(c, s) : kcp_shape(s)) {
                changed = true;
                if (s->count > 0) {
                    inval_shape_with_wings(s);
                } else {
                    inval_shape_with_wings(s);
                    // The canvas must not go on naming as its current layer a shape that is about
                    // to leave it.
                    if (c->floating_picture == s) set_floating_picture(c, nullptr);
                    if (!add_undo_delete(s, nullptr)) {
                        remqueue(&s->link);
                        dispose_cruiser(s);
                    }
                }
            }
        }
        q = next;
    }
    return changed;
}

// Deletes whatever is selected in the main canvas. The token carries the sever choice alone, so
// playback works on the points selected at that time.
void kill_control_points(bool sever) {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    init_operations_undo(kDeletePointsToken, c);
    kill_cpts_group(c, c, sever);
    redo_floating_picture_after_delete(c);
    c->changed = true;
    const token_writer w{nullptr};
    w.header(kDeletePointsToken, 10);
    w.s16(sever ? 1 : 0);
}

namespace {

// v holds x and then y, the order rec_point writes. The action's result is ignored, so a recorded
// click that finds nothing on playback doesn't count as a failed command.
bool play_at(bool (*action)(canvas*, const BPoint&), const SInt32* v) {
    // Nothing to act on without a document still plays.
    if (canvas* c = canvas::main_buffer) action(c, BPoint{v[0], v[1]});
    return true;
}

const FixedValuesCommand kScissors{"scissors_click", kScissorsToken, 2, {"x", "y"}, {347, 348},
                                   [](const SInt32* v) { return play_at(scissors_click, v); }};
const FixedValuesCommand kAdd{"control_point_add", kAddPointToken, 2, {"x", "y"}, {347, 348},
                              [](const SInt32* v) { return play_at(control_point_add, v); }};
const FixedValuesCommand kSub{"control_point_sub", kRemovePointToken, 2, {"x", "y"}, {347, 348},
                              [](const SInt32* v) { return play_at(control_point_sub, v); }};

void rec_point(short token, const BPoint& p) {
    const SInt32 v[2] = {p.x, p.y};
    // Any token other than the scissors' and the adding one is recorded as a removal, so callers
    // must pass one of these three.
    rec_fixed_values(token == kScissorsToken ? kScissors : token == kAddPointToken ? kAdd : kSub, v);
}

}  // namespace

bool proc_scissors_click(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return proc_fixed_values(kScissors, proc_scissors_click, mode, channel, header, text);
}
bool proc_control_point_add(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return proc_fixed_values(kAdd, proc_control_point_add, mode, channel, header, text);
}
bool proc_control_point_sub(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return proc_fixed_values(kSub, proc_control_point_sub, mode, channel, header, text);
}

bool proc_delete_control_points(short mode, session_channel* channel, token_header* header, char** text, bool) {
    SInt16 sever = 0;
    // Checks that the token really has two bytes before taking them from the channel; on failure
    // the callers return false without acting.
    auto read = [&] {
        return channel && header && token_has_data(header, 2) &&
               session_get_bytes(channel, reinterpret_cast<char*>(&sever), 2, kElementShorts) == 0;
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("delete_control_points", proc_delete_control_points);
            register_token(kDeletePointsToken, proc_delete_control_points, kTokenNeedsDocument);
            register_token_flags(kDeletePointsToken, 2);
            return true;
        case kScriptTextToToken: {
            short v = 0;
            // The value must be 0 or 1 and the line must end after it. Nothing is written until
            // both hold, so a bad line leaves no partial token.
            if (!text || !kw_short(text, "sever", &v, 0, 1) || !assure_eol(text)) return false;
            const token_writer w{channel};
            w.header(kDeletePointsToken, 10);
            w.s16(v);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[48];
            // Any nonzero value is written as 1, which keeps the text within the range the parser
            // accepts.
            std::snprintf(line, sizeof line, "delete_control_points sever %d\n", int(sever != 0));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read()) return false;
            kill_control_points(sever != 0);
            return true;
        case kScriptListElements:
            if (!header || !token_has_data(header, 2)) return false;
            // The offset is taken before the next line reads past the value, so that it refers to
            // the value itself.
            add_sl_short(106, get_session_offset(channel), 0, 1);
            session_get_bytes(channel, nullptr, 2, kElementShorts);
            return true;
        default:
            return true;
    }
}

namespace Vexlo::Lumivar::Tools {

void CPointTool::OnTrackCursor(const DocEvent& event) {
    const UInt32 held = event.modifiers & kToolModifierMask;
    // Option counts only when held alone: with shift added, the add or remove cursor still shows.
    // Command in any combination, and the scissors at all times, leave the cursor to the hover
    // tracking.
    if (tool_ != kScissorsTool && held != optionKey && (held & cmdKey) == 0)
        Vexlo::Lumivar::CCursor::set_cursor(tool_ == kAddPointTool ? kAddPointCursor : kRemovePointCursor);
    else
        TrackShapeHover(event);
}

// The whole edit happens on the press, so the base class's mouse-up is called at the end on every
// path. An option-key press taken by the dropper does no point editing.
void CPointTool::OnMouseDown(const DocEvent& event) {
    CTool::OnMouseDown(event);
    canvas* c = event.canvas_;
    if (!DropperDownIfOptionKey(event) && c && event.area) {
        // A text on a path takes points on its curve.
        cruiser* current = c->floating_picture;
        // The layer's kind is checked before the static cast; the adding and removing tools then
        // prefer this text even when command is held.
        CText* text = current && current->kind == kCruiserText ? static_cast<text_cruiser*>(current)->text : nullptr;
        if (text && tool_ == kAddPointTool) {
            text->AddCPDown(event.winPoint, event.modifiers, text_mouse_track(c, GetWindowPort(event.window)));
        } else if (text && tool_ == kRemovePointTool) {
            text->RemoveCPDown(event.winPoint);
        } else if ((event.modifiers & kToolModifierMask & cmdKey) != 0) {
            // With command held, the press goes to the point selection instead, provided that
            // service has been set.
            if (tool_services().shapes_pointer_down) tool_services().shapes_pointer_down(event);
        } else {
            const BPoint p = shape_tool_picture_point(c, event.winPoint, false);
            if (tool_ == kScissorsTool) {
                // Set before the cut, since scissors_click puts the open cursor back once it goes
                // ahead.
                Vexlo::Lumivar::CCursor::set_cursor(kScissorsDownCursor);
                scissors_click(c, p);
            } else if (tool_ == kAddPointTool) {
                control_point_add(c, p);
            } else {
                control_point_sub(c, p);
            }
        }
    }
    CTool::OnMouseUp(event);
}

void register_point_tools() {
    // The factories use the non-throwing new, so lack of memory yields a null tool, not an
    // exception.
    CToolSelector::RegisterToolClass(kScissorsTool, [] { return static_cast<CTool*>(new (std::nothrow) CScissorsTool); });
    CToolSelector::RegisterToolClass(kAddPointTool, [] { return static_cast<CTool*>(new (std::nothrow) CAddPointTool); });
    CToolSelector::RegisterToolClass(kRemovePointTool,
                                     [] { return static_cast<CTool*>(new (std::nothrow) CRemovePointTool); });
    static const script_handler handlers[] = {proc_scissors_click, proc_control_point_add, proc_control_point_sub,
                                              proc_delete_control_points};
    // The count must match the array above; a handler added there without raising it would not be
    // registered.
    add_script_handlers(handlers, 4);
}

}  // namespace Vexlo::Lumivar::Tools
