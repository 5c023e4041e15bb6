/*
 * Mirrors the document, its selection, the selected mask or single layers, left to right or top to
 * bottom, with undo and script commands. A canvas flip mirrors the document's planes, then hands
 * its layers to flip_layer; a selection flip picks the mask, the selected layers or a rectangle of
 * the document. Image layers are replaced by mirrored copies, while shapes are changed in place.
 * The global aborted carries a cancel outward: the routine that meets it calls undo, and the outer
 * one clears it and returns before done_with_undo. A half turn is a horizontal canvas flip, then a
 * vertical one, in one undo step.
 */
#include "editing/fill/Flips.h"

#include <algorithm>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/PlaneCopy.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Duplicate.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FillCommand.h"
#include "editing/fill/PaintBucket.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/PathTransforms.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeGeometry.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr short kMessagesList = 1;
constexpr short kHorizontalTitle = 48, kVerticalTitle = 49;
constexpr short kMemoryAlert = 11;
constexpr int kBusyCursor = 4;

const DocumentServices& dsvc() { return document_services(); }

// The null test comes first because a queue that was never set up has no links for emptyqueue to
// follow.
bool has_paths(picture* p) { return p->friskets.next && !emptyqueue(&p->friskets); }

void menu_update() {
    if (selection_services().menu_update) selection_services().menu_update();
}

void stop_alert(short n) {
    if (dsvc().stop_alert) dsvc().stop_alert(n);
}

// A progress display over a count of steps; answers false once the user cancels.
class Progress {
public:
    // At least one step is assumed, so that step() does not divide by zero for a rectangle one row
    // high, whose vertical flip counts 1 / 2 = 0 steps.
    Progress(bool horizontal, long steps) : steps_(std::max(steps, 1L)) {
        if (dsvc().set_cursor) dsvc().set_cursor(kBusyCursor);
        unsigned char title[256] = {0};
        if (dsvc().get_index_string)
            dsvc().get_index_string(title, kMessagesList, horizontal ? kHorizontalTitle : kVerticalTitle);
        if (dsvc().wk_start) dsvc().wk_start(title);
    }
    ~Progress() {
        if (dsvc().wk_done) dsvc().wk_done();
    }
    bool step(long rows = 1) {
        done_ += rows;
        // The cancel goes into the global aborted, not a member, so callers can still tell a
        // cancel from another failure after this object is gone.
        if (dsvc().wk_fraction && dsvc().wk_fraction(float(done_) / float(steps_))) aborted = true;
        return !aborted;
    }

private:
    long steps_, done_ = 0;
};

// Mirrors a plane within r, the top byte kept in place when keep_top (a document's selection
// byte).
bool mirror_plane(picture_database& plane, const Rect& r, bool horizontal, bool keep_top,
                  Progress* progress) {
    // A plane that is not there, or an empty rectangle, counts as success, so that callers can
    // chain the planes and stop only at a real failure or a cancel.
    if (!plane.valid()) return true;
    const long w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return true;
    return RIP_mirror_plane(plane, r.top, r.left, int(h), int(w), horizontal,
                            keep_top ? 0xFF000000u : 0,
                            [progress](int rows) { return !progress || progress->step(rows); });
}

// Mirrors a layer mask so that document column (row) x goes to lo + hi - 1 - x.
void mirror_layer_mask(layer_mask* m, short lo, short hi, bool horizontal) {
    if (!m) return;
    const long sum = long(lo) + hi;
    // The flip takes a whole column as its axis, so the half is rounded up. With lo 10 and hi 20
    // the sum is 30 and the axis 15, and column 10 goes to 19. With hi 21 the sum is 31 and the
    // axis 16: column 10 would land on 21 where 20 is wanted, hence the shift by one below.
    const short axis = short((sum + 1) / 2);
    if (!(horizontal ? m->FlipHorizontal(axis) : m->FlipVertical(axis))) return;
    if (sum % 2 == 0) return;
    // An odd sum has its mirror line through a column: the whole-column mirror went one too far.
    if (horizontal) {
        m->mask_rect.left = short(m->mask_rect.left - 1);
        m->mask_rect.right = short(m->mask_rect.right - 1);
    } else {
        m->mask_rect.top = short(m->mask_rect.top - 1);
        m->mask_rect.bottom = short(m->mask_rect.bottom - 1);
    }
}

// Looks through nested groups down to their members. An empty group answers false for every kind,
// so it is never taken for a group of shapes or of images.
bool only_kind(cruiser* c, short kind) {
    if (c->kind != kCruiserGroup) return c->kind == kind;
    auto* g = static_cast<cruiser_group*>(c);
    if (!g->HasChildren()) return false;
    for (queue* q = g->children.next; q != &g->children; q = q->next)
        if (!only_kind(cruiser::FromLink(q), kind)) return false;
    return true;
}

// The mirror as transform_shape hands it to mirror_point: total is the sum of the two edges, twice
// the centre, in 1/65536 pixel. Between edges 10 and 30 the total is 40, so a point at 10 goes to
// 30 and one at 20 stays.
struct ShapeAxis {
    SInt32 total;
    bool horizontal;
};
void mirror_point(void* context, BPoint* p) {
    const auto* a = static_cast<const ShapeAxis*>(context);
    if (a->horizontal)
        p->x = a->total - p->x;
    else
        p->y = a->total - p->y;
}

void inval_layer(canvas* doc, cruiser* c) {
    Rect r = c->bounds;
    inval_picture_rect(doc, &r);
}

// The document shares the layer class and is told apart by is_document; the cast also lets
// flip_layer use static_cast afterwards.
bool is_image_layer(const cruiser* c) {
    const auto* l = dynamic_cast<const layer*>(c);
    return c->kind == kCruiserPicture && l && !l->is_document;
}

// Null, groups and shapes answer false: flip_layer deals with those without having them turned
// into pixels first.
bool drawn_from_record(const cruiser* c) {
    if (!c) return false;
    switch (c->kind) {
        case kCruiserPlugin:
        case kCruiserText:
        case kCruiserWatercolor:
        case kCruiserLiquidInk:
            return true;
        case kCruiserPicture:
            return !is_ordinary_image_layer(c);
        default:
            return false;
    }
}

// Puts a mirrored copy in the layer's place and returns it, or null when no copy was made. The old
// layer goes to undo, so callers must go on with the returned pointer. With with_position the copy
// also moves to the mirrored place in the document; otherwise it keeps its bounds.
cruiser* flip_image_layer(canvas* doc, layer* l, bool with_position, bool horizontal) {
    // Taken by value, since the mask, the paths and the move below still need the old bounds after
    // the layer has been replaced.
    const Rect b = l->bounds;
    // The copy is laid mirrored as it is made, its colour and wet planes whole pixels.
    DuplicateMirror mirror;
    mirror.horizontal = horizontal;
    mirror.colour = mirror.digital_wet = mirror.wet = true;
    mirror.progress_item = horizontal ? kHorizontalTitle : kVerticalTitle;
    if (dsvc().set_cursor) dsvc().set_cursor(kBusyCursor);
    bool cancelled = false;
    cruiser* made = duplicate_mirrored(l, &b, mirror, &cancelled);
    auto* copy = dynamic_cast<layer*>(made);
    if (!copy) {
        if (made) dispose_cruiser(made);
        // Nothing of this layer has been replaced yet, but layers flipped before it in the same
        // command have, so a cancel undoes the whole command. aborted stays set to stop the
        // caller's loop. Any other failure only returns null.
        if (cancelled) {
            aborted = true;
            undo(true);
        }
        return nullptr;
    }
    // The state is carried over before the copy enters the list, so that it stands there selected
    // and flagged like the layer it replaces.
    copy->selected = l->selected;
    copy->flags = l->flags;
    const bool was_current = replace_layer_for_undo(doc, l, copy);
    // The layer's pixels lie at its data offset within planes that may be larger.
    const short left = short(b.left - copy->origin_h), top = short(b.top - copy->origin_v);
    const Rect whole{top, left, short(top + b.bottom - b.top), short(left + b.right - b.left)};
    if (copy->fd.valid() && dsvc().make_digital_wet) dsvc().make_digital_wet(copy);
    if (copy->mask) {
        // The mask is mirrored in document coordinates, hence b and not whole, and about the
        // layer's old place; the move further down comes after it.
        mirror_layer_mask(copy->mask, horizontal ? b.left : b.top, horizontal ? b.right : b.bottom,
                          horizontal);
        if (dsvc().layer_mask_cover_oversize)
            dsvc().layer_mask_cover_oversize(copy, Rect{0, 0, doc->height, doc->width}, false);
    }
    if (has_paths(copy)) {
        // The paths lie in the planes' coordinates, and their axis is the middle in 1/65536 pixel:
        // (left + right) * 32768 is half the sum times 65536. Edges 10 and 21 give 15.5, which a
        // whole number could not hold.
        const long axis = horizontal ? (long(whole.left) + whole.right) * 32768 : (long(whole.top) + whole.bottom) * 32768;
        flip_frisket_queue(&copy->friskets, axis, horizontal);
        frisket_bounds_queue(&copy->friskets, false);
    }
    if (with_position) {
        // The distance that brings the bounds to their mirror image. In a document 100 wide,
        // bounds 10 to 30 give 100 - 30 - 10 = 60, so the layer ends at 70 to 90, as far from the
        // right edge as it was from the left.
        const short d = horizontal ? short(doc->width - b.right - b.left) : short(doc->height - b.bottom - b.top);
        add_delta_group(copy, horizontal ? d : 0, horizontal ? 0 : d);
    }
    // A flip in place always makes the copy current. A canvas flip does so only if it replaced the
    // current layer, so that walking over the layers does not change which one is current.
    if (was_current || !with_position) set_floating_picture(doc, copy);
    copy->SetCacheDirty(true);
    inval_layer(doc, copy);
    return copy;
}

}  // namespace

// Called before a canvas flip touches anything; false declines the flip. While unset, the flip
// goes ahead without asking.
bool (*flip_canvas_commit_layers)(canvas* doc) = nullptr;

namespace {

// The canvas flips' layers: collected first, since each image layer is replaced in its list.
std::vector<cruiser*>* collecting = nullptr;

void flip_canvas(bool horizontal, bool part_of_rotation) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    // A half turn runs horizontal first, then vertical. Its second half opens no undo of its own
    // but goes on in the one the first half left open.
    const bool opens = horizontal || !part_of_rotation;
    // A refused commit ends the whole rotation, not only its first half.
    static bool declined = false;
    if (!opens && declined) return;
    declined = opens && flip_canvas_commit_layers && !flip_canvas_commit_layers(doc);
    if (declined) return;
    // The copies the document keeps while undo holds its planes are laid mirrored as they are
    // made, which leaves only the other planes to mirror.
    bool laid = false;
    // Only the call that opens the undo can have its planes laid mirrored. The second half of a
    // turn keeps false and mirrors each plane itself.
    if (opens) {
        const short name = horizontal ? (part_of_rotation ? kRotateCanvasToken : kFlipHorizontalToken)
                                      : kFlipVerticalToken;
        init_other_undo(doc, kUndoWholeCanvas, name, false);
        laid = save_flip_undo(doc, horizontal ? PlaneLay::Reversed : PlaneLay::Upturned);
    }
    aborted = false;
    const Rect whole{0, 0, doc->height, doc->width};
    // On a cancel flip_picture_rect has already called undo, so only the flag is cleared here,
    // ready for the next command.
    if (!flip_picture_rect(doc, whole, horizontal, laid)) {
        aborted = false;
        return;
    }
    std::vector<cruiser*> layers, groups;
    collecting = &layers;
    for_all_floaters_including_group(doc, [](cruiser* c) { collecting->push_back(c); });
    collecting = nullptr;
    // The groups are set aside because only their members are mirrored here; their rectangles
    // follow from the members once these have moved.
    for (cruiser* c : layers)
        if (c->kind == kCruiserGroup) groups.push_back(c);
    // flip_layer may put another object in the list in place of c, so the walk runs over the
    // collected pointers, and one that is no longer linked is skipped.
    for (cruiser* c : layers)
        if (c->kind != kCruiserGroup && c->link.next) flip_layer(c, true, horizontal);
    // Inner groups first: each one's rectangle is made of its members'.
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) compute_group_rect(*g);
    // Left open after the first half of a half turn, so that one undo takes back both halves.
    if (!horizontal || !part_of_rotation) done_with_undo();
    // The composition grids follow: mirrored by a flip, turned once the 180° turn's second half is done.
    if (!part_of_rotation) {
        doc->FlipGoldenGrid(horizontal);
        doc->FlipLayoutGrid(horizontal);
    } else if (!horizontal) {
        doc->RotateGoldenGrid(kGridTwoPi / 2, doc->width, doc->height);
        doc->RotateLayoutGrid(kGridTwoPi / 2, doc->width, doc->height);
    }
    if (dsvc().empty_thumbnails) dsvc().empty_thumbnails(doc);
    doc->changed = true;
    Rect r = whole;
    inval_picture_rect(doc, &r);
    menu_update();
    // A half turn records neither flip; rec_rotate_180 writes its single token.
    if (!part_of_rotation) rec_token(horizontal ? kFlipCanvasHorizontalToken : kFlipCanvasVerticalToken);
    mask_list_reset();
    doc->clone_source_invalid = 1;
}

// Tries three targets in order: a selected channel or layer mask, then the layers, then the
// rectangle of the document. Each path opens its own undo, and records the command only once the
// flip has gone through.
void flip_selection(bool horizontal) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    const short token = horizontal ? kFlipHorizontalToken : kFlipVerticalToken;
    const mask_entry* entry = doc->selected_mask;
    const bool mask = entry && entry->mask &&
                      (entry->kind == kMaskCanvasChannel || entry->kind == kMaskLayerChannel ||
                       entry->kind == kMaskLayerMask);
    // A current layer drawn from its own record (dynamic, text, wet media) or a reference layer
    // becomes an image layer first (asked), or nothing is flipped.
    if (!mask && drawn_from_record(doc->floating_picture) &&
        (!fill_commit_layer || !fill_commit_layer(doc, true)))
        return;
    bool rectangular = false, on_floater = false;
    // Asked only after the commit, which may have changed the current layer.
    is_selection_effect(doc, &rectangular, &on_floater, nullptr, nullptr, false);
    if (!doc->edit_area) {  // no window to select in: the whole document
        rectangular = true;
        doc->selection_layer_rect = {0, 0, doc->height, doc->width};
    }
    if (!mask) {
        // The planes can only be mirrored as rectangles, so an irregular selection is floated
        // first and flipped as a layer. The document's pixels around it, inside its bounds, are
        // then left alone.
        if (!on_floater && !rectangular) {
            const bool was = temp_suspend_broadcasting();
            float_selection(doc, doc, false, false, true, true);
            temp_resume_broadcasting(was);
            on_floater = doc->floating_picture != nullptr;
        }
        if (on_floater && doc->floating_picture) {
            init_operations_undo(token, doc);
            aborted = false;
            cruiser* current = doc->floating_picture;
            // For shapes flip_layer mirrors the whole set of selected layers in one call. Calling
            // it once per shape would mirror the set again each time, and two shapes would end up
            // as they began.
            if (current->kind == kCruiserShape || (current->kind == kCruiserGroup && only_kind(current, kCruiserShape))) {
                flip_layer(current, false, horizontal);
            } else {
                std::vector<cruiser*> chosen;
                collecting = &chosen;
                for_all_selected_floaters([](cruiser* c) { collecting->push_back(c); });
                collecting = nullptr;
                // With nothing marked as selected, the current layer alone is flipped.
                if (chosen.empty()) chosen.push_back(current);
                for (cruiser* c : chosen)
                    if (c->link.next && !aborted) flip_layer(c, false, horizontal);
            }
            // flip_image_layer has called undo by now, so the command ends without closing an undo
            // or recording a token.
            if (aborted) {
                aborted = false;
                return;
            }
            done_with_undo();
            doc->changed = true;
            menu_update();
            rec_token(token);
            return;
        }
    }
    aborted = false;
    const Rect R = doc->selection_layer_rect;
    Rect whole{0, 0, doc->height, doc->width};
    if (mask) {
        // For a mask the whole document area is saved and later redrawn, though only R is
        // mirrored.
        save_for_undo_inner(doc, &whole, true, token);
        if (!flip_mask_rect(doc, R, horizontal)) {
            aborted = false;
            return;
        }
    } else {
        Rect saved = R;
        save_for_undo(doc, &saved, token);
        if (!flip_picture_rect(doc, R, horizontal)) {
            aborted = false;
            return;
        }
    }
    done_with_undo();
    Rect r = mask ? whole : R;
    inval_picture_rect(doc, &r);
    doc->changed = true;
    menu_update();
    rec_token(token);
}

bool play_bare(short mode, session_channel* c, token_header* h, char** text, short token,
               const char* keyword, void (*play)(), script_handler self) {
    return bare_command(mode, c, h, text, token, keyword, play, self);
}

}  // namespace

// Mirrors a picture's planes within r, then its paths and masks. The caller must have opened an
// undo, since a cancel calls undo here. With planes_laid the pd and fd planes are already
// mirrored, and mirroring them again would turn them back; td is mirrored in either case.
bool flip_picture_rect(picture* p, const Rect& r, bool horizontal, bool planes_laid) {
    if (!p) return false;
    const bool document = p->is_document != 0;
    {
        // A horizontal flip works row by row, a vertical one on pairs of rows, which is half as
        // many steps. Only the first plane reports progress, so once it is done the flip can no
        // longer be cancelled.
        Progress progress(horizontal, horizontal ? r.bottom - r.top : (r.bottom - r.top) / 2);
        bool going = planes_laid || mirror_plane(p->pd, r, horizontal, document, &progress);
        going = going && mirror_plane(p->td, r, horizontal, false, nullptr);
        going = going && (planes_laid || mirror_plane(p->fd, r, horizontal, false, nullptr));
        if (!going) {
            // Only a cancel is undone here; after another failure the undo is left to the caller.
            if (aborted) undo(true);
            return false;
        }
    }
    if (document && has_paths(p)) {
        const long axis = horizontal ? (long(r.left) + r.right) * 32768 : (long(r.top) + r.bottom) * 32768;
        flip_frisket_queue(&p->friskets, axis, horizontal);
        frisket_bounds_queue(&p->friskets, false);
        if (auto* c = dynamic_cast<canvas*>(p)) change_friskets(c);
    }
    if (p->masks.next)
        for (queue* q = p->masks.next; q != &p->masks; q = q->next) {
            auto* m = reinterpret_cast<user_mask*>(q);
            horizontal ? m->FlipHorizontal() : m->FlipVertical();
        }
    return true;
}

// Mirrors the selected mask by swapping lines from the outside in. False means no usable mask, no
// memory or a cancel; an empty area is a success. The caller saves the mask for undo first, as a
// cancel takes the swaps back through it.
bool flip_mask_rect(canvas* doc, const Rect& R, bool horizontal) {
    const mask_entry* e = doc ? doc->selected_mask : nullptr;
    if (!e || !e->mask || e->kind < kMaskCanvasChannel || !e->mask->pixels.valid()) return false;
    picture_database& plane = e->mask->pixels;
    const long a = std::min<long>(doc->width, std::max<long>(R.left, 0));
    const long b = std::min<long>(doc->height, std::max<long>(R.top, 0));
    const long rows = R.bottom - b, columns = R.right - a;
    if (rows <= 0 || columns <= 0) return true;
    const long run = horizontal ? rows : columns;
    std::vector<UInt32> one, two;
    // Both line buffers are had before the first write, so running out of memory leaves the mask
    // untouched.
    try {
        one.resize(size_t(run));
        two.resize(size_t(run));
    } catch (const std::bad_alloc&) {
        stop_alert(kMemoryAlert);
        return false;
    }
    const long first = horizontal ? a : b, last = (horizontal ? R.right : R.bottom) - 1;
    Progress progress(horizontal, (last - first + 1) / 2);
    for (long i = first, j = last; i < j; ++i, --j) {
        if (horizontal) {
            // Both lines are read before either is written; otherwise the second would receive its
            // own pixels back.
            RIP_pb_get_mask_column(plane, short(b), short(i), short(run), one.data(), 3);
            RIP_pb_get_mask_column(plane, short(b), short(j), short(run), two.data(), 3);
            RIP_pb_put_mask_column(plane, short(b), short(i), short(run), two.data(), 3);
            RIP_pb_put_mask_column(plane, short(b), short(j), short(run), one.data(), 3);
        } else {
            RIP_pb_get_mask(plane, short(i), short(a), short(run), one.data(), 3, false);
            RIP_pb_get_mask(plane, short(j), short(a), short(run), two.data(), 3, false);
            RIP_pb_put_mask(plane, short(i), short(a), short(run), two.data(), 3, false);
            RIP_pb_put_mask(plane, short(j), short(a), short(run), one.data(), 3, false);
        }
        if (!progress.step()) {
            undo(true);
            return false;
        }
    }
    return true;
}

// Mirrors one layer, across the document when with_position, else in place, and returns the layer
// that now stands for it: a new object for an image layer, c itself for the others, null if the
// copy failed. After a cancel aborted is set, which the caller must check and clear.
cruiser* flip_layer(cruiser* c, bool with_position, bool horizontal) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !c) return nullptr;
    if (c->kind == kCruiserShape || (c->kind == kCruiserGroup && only_kind(c, kCruiserShape))) {
        ShapeAxis axis{0, horizontal};
        if (with_position) {
            axis.total = SInt32(horizontal ? doc->width : doc->height) * 65536;
            inval_layer(doc, c);
            transform_shape(c, mirror_point, &axis);
            inval_layer(doc, c);
            return c;
        }
        // The selected shapes turn about the middle of their common rectangle, so they also trade
        // places. With shapes at 10 to 20 and 40 to 60 the total is 70, and the first goes to 50
        // to 60, the second to 10 to 30.
        Rect u{0, 0, 0, 0};
        calculate_union_floater_rect(&u);
        axis.total = SInt32(horizontal ? long(u.left) + u.right : long(u.top) + u.bottom) * 65536;
        std::vector<cruiser*> chosen;
        collecting = &chosen;
        for_all_selected_floaters([](cruiser* s) { collecting->push_back(s); });
        collecting = nullptr;
        if (chosen.empty()) chosen.push_back(c);
        for (cruiser* s : chosen) {
            // Redrawn before and after, since the mirrored shape may leave part of its old area
            // uncovered.
            inval_layer(doc, s);
            transform_shape(s, mirror_point, &axis);
            inval_layer(doc, s);
        }
        return c;
    }
    if (c->kind == kCruiserGroup && !with_position && only_kind(c, kCruiserPicture)) {
        auto* g = static_cast<cruiser_group*>(c);
        add_undo_group_bounds(g);  // the group's rectangle comes back with undo
        std::vector<cruiser*> members;
        // The members are listed first, because each flip replaces a link of the very queue this
        // loop follows.
        for (queue* q = g->children.next; q != &g->children; q = q->next) members.push_back(cruiser::FromLink(q));
        // Each member turns within its own bounds, not about the centre of the group.
        for (cruiser* m : members) flip_layer(m, false, horizontal);
        compute_group_rect(g);
        // Each member's flip made its copy the current layer, so the group is made current again
        // at the end.
        set_floating_picture(doc, g);
        inval_layer(doc, g);
        return g;
    }
    if (!is_image_layer(c)) {
        // Kinds kept as they are drawn (text, plug-in, wet media): their place is mirrored.
        if (with_position && c->kind != kCruiserGroup) {
            const Rect b = c->bounds;
            const short d = horizontal ? short(doc->width - b.right - b.left) : short(doc->height - b.bottom - b.top);
            // The move is noted for undo before it is made. Without with_position these kinds come
            // back unchanged.
            add_undo_trans(c, horizontal ? d : 0, horizontal ? 0 : d);
            add_delta_group(c, horizontal ? d : 0, horizontal ? 0 : d);
        }
        return c;
    }
    return flip_image_layer(doc, static_cast<layer*>(c), with_position, horizontal);
}

void do_flip_horizontal() { flip_selection(true); }
void do_flip_vertical() { flip_selection(false); }
void do_flip_canvas_horizontal(bool part_of_rotation) { flip_canvas(true, part_of_rotation); }
void do_flip_canvas_vertical(bool part_of_rotation) { flip_canvas(false, part_of_rotation); }

void rec_flip_horizontal() { rec_token(kFlipHorizontalToken); }
void rec_flip_vertical() { rec_token(kFlipVerticalToken); }
void rec_flip_canvas_horizontal() { rec_token(kFlipCanvasHorizontalToken); }
void rec_flip_canvas_vertical() { rec_token(kFlipCanvasVerticalToken); }

// Written as one rotation by 180 degrees, the angle a four-byte float, in place of the two flips
// it is made of.
void rec_rotate_180() {
    const token_writer w{nullptr};
    w.header(kRotateCanvasToken, 12);
    const float degrees = 180.0f;
    w.put(&degrees, 4, kElementLongs);
}

bool proc_flip_horizontal(short mode, session_channel* c, token_header* h, char** text, bool) {
    return play_bare(mode, c, h, text, kFlipHorizontalToken, "flip_horizontal", do_flip_horizontal,
                     proc_flip_horizontal);
}
bool proc_flip_vertical(short mode, session_channel* c, token_header* h, char** text, bool) {
    return play_bare(mode, c, h, text, kFlipVerticalToken, "flip_vertical", do_flip_vertical,
                     proc_flip_vertical);
}
bool proc_flip_canvas_horizontal(short mode, session_channel* c, token_header* h, char** text, bool) {
    // The player takes a function without arguments, so the lambda supplies false: a script's flip
    // is a whole command, never half of a turn.
    return play_bare(mode, c, h, text, kFlipCanvasHorizontalToken, "flip_canvas_horizontal",
                     [] { do_flip_canvas_horizontal(false); }, proc_flip_canvas_horizontal);
}
bool proc_flip_canvas_vertical(short mode, session_channel* c, token_header* h, char** text, bool) {
    return play_bare(mode, c, h, text, kFlipCanvasVerticalToken, "flip_canvas_vertical",
                     [] { do_flip_canvas_vertical(false); }, proc_flip_canvas_vertical);
}

void install_flips() {
    static const script_handler handlers[] = {proc_flip_horizontal, proc_flip_vertical,
                                              proc_flip_canvas_horizontal, proc_flip_canvas_vertical};
    // The count must match the handlers listed above.
    add_script_handlers(handlers, 4);
}
