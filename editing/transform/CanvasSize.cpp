/*
 * Resizes a document, layer or group by building new planes and copying the surviving pixels
 * across, without scaling. canvas_size picks the target and hands over to size_document or
 * size_layer, which ask the dialog when no margins are given, open the undo record, do the work,
 * close the record and write the script token. The document's new planes are all built before they
 * are exchanged with the old ones, which then move into the undo record. The script handlers read
 * the same token and replay it through canvas_size. Crop is the same operation, with its amounts
 * stored under the opposite sign.
 */
#include "editing/transform/CanvasSize.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/transform/Crop.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

bool (*canvas_size_parameters)(cruiser* target, CanvasMargins* margins) = nullptr;
void (*canvas_size_plugin_resized)(cruiser* layer, const CanvasMargins& m) = nullptr;
void (*canvas_size_view_changed)(canvas* doc) = nullptr;

// The new plane starts out filled with the old plane's constant value, so just the overlapping
// rectangle is copied, row by row. The caller works out the offsets and must keep both rectangles
// inside their planes; nothing is clipped here.
bool canvas_size_mask_plane(canvas* doc, picture_database& plane, picture_database& out, long nw, long nh, long sx,
                            long sy, long dx, long dy, long columns, long rows, std::vector<UInt32>& row) {
    if (!picture_database::new_database(out, doc, short(nw), short(nh), plane->GetConstValue(), 0, false, 0, 0) ||
        !out.valid())
        return false;
    // Nothing overlaps when one side is cut by more than the whole length while the other side
    // grows. The constant plane is then already the complete result, so this counts as success.
    if (columns <= 0) return true;
    // The buffer grows when it is too short and is not shrunk, so one vector can serve a run of
    // channels.
    if (row.size() < size_t(columns)) row.resize(size_t(columns));
    for (long y = 0; y < rows; ++y) {
        RIP_pb_get_mask(plane, short(sy + y), short(sx), short(columns), row.data(), 3, false);
        RIP_pb_put_mask(out, short(dy + y), short(dx), short(columns), row.data(), 3, false);
    }
    return true;
}

namespace {

constexpr short kMemoryAlert = 11, kSizeAlert = 20, kNoUndoAlert = 249, kOwnSizeAlert = 574;
constexpr SInt32 kTokenLength = 16;  // the header and four 16-bit amounts
// The first row is for canvas_size and the second for crop, each in the token's order: top, left,
// bottom, right.
constexpr short kLabels[2][4] = {{255, 256, 257, 258}, {403, 404, 405, 406}};
constexpr int kBusyCursor = 4;

const DocumentServices& dsvc() { return document_services(); }

void stop_alert(short n) {
    if (dsvc().stop_alert) dsvc().stop_alert(n);
}

// The null test comes first, so emptyqueue is reached only with a head that has been linked.
bool has_paths(picture* p) { return p->friskets.next && !emptyqueue(&p->friskets); }

// What survives of a side of length n with `before` and `after` added: the source start, the
// destination start and the count.
struct Span {
    long source, destination, count;
};
// A negative amount moves the source start inwards and a positive one moves the destination start.
// With n = 100, before = -10 and after = 5 the result is source 10, destination 0, count 90; with
// before = 20 and after = -30 it is 0, 20, 70. The count can come out zero or negative, as with
// before = -120 and after = 50, so users must test it before copying.
Span survivor(long n, long before, long after) {
    return {std::max(0L, -before), std::max(0L, before), std::min(0L, before) + n + std::min(0L, after)};
}

// A new plane of nw x nh holding the surviving region of `plane` at its new place, the rest
// `fill`; false when memory runs out.
bool resized_plane(canvas* doc, picture_database& plane, picture_database& out, long nw, long nh,
                   const Span& columns, const Span& rows, UInt32 fill, bool paper, std::vector<UInt32>& row) {
    // With paper true the plane is created with the given fill and the old plane's type and flag.
    // Otherwise it is modelled on the old plane and fill is not used.
    const bool made = paper ? picture_database::new_database(out, doc, short(nw), short(nh), fill,
                                                             plane->GetType(), plane.flag, 0, 0)
                            : picture_database::new_database(out, doc, short(nw), short(nh), plane);
    if (!made || !out.valid()) return false;
    // A row count of zero or less needs no such test, because the loop below then does not run.
    // The row buffer must already hold columns.count values, since it is not resized here.
    if (columns.count <= 0) return true;
    for (long y = 0; y < rows.count; ++y) {
        RIP_pb_get(plane, short(rows.source + y), short(columns.source), short(columns.count), row.data());
        RIP_pb_put(out, short(rows.destination + y), short(columns.destination), short(columns.count), row.data());
    }
    return true;
}

// The shared routine takes x before y, so the column span supplies the first of each pair of
// offsets.
bool resized_mask(canvas* doc, picture_database& plane, picture_database& out, long nw, long nh,
                  const Span& columns, const Span& rows, std::vector<UInt32>& row) {
    return canvas_size_mask_plane(doc, plane, out, nw, nh, columns.source, rows.source, columns.destination,
                                  rows.destination, columns.count, rows.count, row);
}

Rect moved(Rect r, short dh, short dv) {
    return {short(r.top + dv), short(r.left + dh), short(r.bottom + dv), short(r.right + dh)};
}

// Collects the layers into a vector first, so that callers can change them while looping. The
// queue is circular with doc->children as its head, so the walk ends when it comes back there. A
// group is one entry; its members are not listed.
std::vector<cruiser*> top_layers(canvas* doc) {
    std::vector<cruiser*> out;
    if (!doc->children.next) return out;
    for (queue* q = doc->children.next; q != &doc->children; q = q->next) out.push_back(cruiser::FromLink(q));
    return out;
}

// Four zeros also count as removing. size_document and size_layer turn that case away before they
// choose between crop and canvas size.
bool all_removing(const CanvasMargins& m) { return m.top <= 0 && m.left <= 0 && m.bottom <= 0 && m.right <= 0; }

// Paths that a crop leaves wholly outside the document go.
void remove_friskets_outside_canvas(canvas* doc) {
    if (!has_paths(doc)) return;
    for (queue* q = doc->friskets.next; q != &doc->friskets;) {
        // Read before the path is unlinked and freed, because q lies inside the path that may go.
        queue* next = q->next;
        auto* f = reinterpret_cast<frisket*>(q);
        // Adding 32768 before the shift rounds 16.16 to the nearest pixel. A right edge at 0.4
        // becomes 0 and the path goes; one at 0.5 becomes 1 and the path stays. The document's
        // width and height must already be the new ones.
        const long top = (f->bounds.min_y + 32768) >> 16, left = (f->bounds.min_x + 32768) >> 16;
        const long bottom = (f->bounds.max_y + 32768) >> 16, right = (f->bounds.max_x + 32768) >> 16;
        if (bottom <= 0 || right <= 0 || top >= doc->height || left >= doc->width) {
            remqueue(q);
            freefrisket(f);
        }
        q = next;
    }
}

}  // namespace

// The sums are made in long, so two margins of 32767 cannot wrap in 16 bits. A width of 100 with
// left -60 and right -40 gives 0 and is refused. Either output pointer may be null when the caller
// just wants the verdict.
bool canvas_size_result(long w, long h, const CanvasMargins& m, long* new_w, long* new_h) {
    const long nw = w + long(m.left) + long(m.right), nh = h + long(m.top) + long(m.bottom);
    if (nw < 1 || nh < 1 || nw > kLargestCanvasSide || nh > kLargestCanvasSide) return false;
    if (new_w) *new_w = nw;
    if (new_h) *new_h = nh;
    return true;
}

// The two flags cover the layers and the selection paths alone. The selection rectangles and the
// annotations move whatever the flags say, which the undo service set up in install_canvas_size
// relies on.
void canvas_size_picture_translate(canvas* doc, short dx, short dy, bool leave_layers, bool leave_paths) {
    if (!doc || (dx == 0 && dy == 0)) return;
    if (!leave_layers)
        for (cruiser* c : top_layers(doc)) add_delta_group(c, dx, dy);
    if (!leave_paths && has_paths(doc)) {
        // Paths are held in 16.16, so whole pixels are scaled by 65536; the widest short still
        // fits in 32 bits. The paths' bounds are worked out again after the move.
        long offset[2] = {long(dx) * 65536, long(dy) * 65536};
        translate_frisket_queue(&doc->friskets, offset);
        frisket_bounds_queue(&doc->friskets, false);
    }
    doc->selection_layer_rect = moved(doc->selection_layer_rect, dx, dy);
    doc->mask_rect = moved(doc->mask_rect, dx, dy);
    translate_annotations(doc->annotations, dx, dy);
}

bool do_canvas_size_on_background(canvas* doc, const CanvasMargins& m) {
    long nw = 0, nh = 0;
    if (!doc || !canvas_size_result(doc->width, doc->height, m, &nw, &nh)) return false;
    // The spans come from the old width and height, so they must be taken before the new size is
    // stored below.
    const Span columns = survivor(doc->width, m.left, m.right), rows = survivor(doc->height, m.top, m.bottom);
    std::vector<UInt32> row;
    try {
        // Wide enough for a row of either the old or the new size, so the same buffer serves the
        // colour, depth, wet and channel planes.
        row.resize(size_t(std::max<long>(nw, doc->width)));
    } catch (const std::bad_alloc&) {
        stop_alert(kMemoryAlert);
        return false;
    }
    // There may be no undo entry, and the resize then goes ahead with no record. When there is
    // one, it is marked protected while memory is being claimed and released again on success and
    // failure alike.
    undo_stack_entry* e = newest_entry(&doc->undo_queue);
    if (e) e->is_protected = 1;
    // Every new plane is made before anything changes, so that running out of memory leaves the
    // document whole.
    picture_database colour, depth, wet;
    const UInt32 paper = doc->paper_color | 0xFF000000u;
    bool made = resized_plane(doc, doc->pd, colour, nw, nh, columns, rows, paper, true, row);
    if (made && doc->dd.valid()) made = resized_plane(doc, doc->dd, depth, nw, nh, columns, rows, 0, false, row);
    if (made && doc->fd.valid()) made = resized_plane(doc, doc->fd, wet, nw, nh, columns, rows, 0, false, row);
    std::vector<user_mask*> channels;
    std::vector<picture_database> masks;
    if (made && doc->masks.next)
        for (queue* q = doc->masks.next; q != &doc->masks && made; q = q->next) {
            // channels and masks grow together, so the same index names a channel and its new
            // plane in adopt_document_planes. Channels without pixels are left out of both.
            auto* c = reinterpret_cast<user_mask*>(q);
            if (!c->pixels.valid()) continue;
            channels.push_back(c);
            masks.emplace_back();
            made = resized_mask(doc, c->pixels, masks.back(), nw, nh, columns, rows, row);
        }
    picture_data_swap* s = made && e ? append_picture_swap(e, doc, true) : nullptr;
    if (e) e->is_protected = 0;
    // A missing swap record is a failure only when there is an undo entry to hold it. At this
    // point the document still has its old planes, so disposing of the new ones is all the
    // cleaning up that is needed.
    if (!made || (e && !s)) {
        for (picture_database* p : {&colour, &depth, &wet}) RIP_dispose_database(*p);
        for (picture_database& p : masks) RIP_dispose_database(p);
        if (!made) stop_alert(kMemoryAlert);  // the record's own failure alerted already
        return false;
    }
    if (s) {
        // The copy has to be made before the translation and the removal below, so that undo gets
        // the paths in their old places, including those that are about to go.
        if (has_paths(doc)) copy_frisket_queue(&s->friskets, &doc->friskets);
        // Undo moves the contents back by these, redo forward again; the paths are exchanged.
        s->translate_h = m.left;
        s->translate_v = m.top;
    }
    adopt_document_planes(doc, e, s, colour, depth, wet, channels, masks);
    if (doc->td.valid()) RIP_dispose_database(doc->td);
    // The size changes after the planes have been exchanged and before the paths are tested, since
    // remove_friskets_outside_canvas compares them with the new width and height.
    doc->width = short(nw);
    doc->height = short(nh);
    doc->bounds = {0, 0, short(nh), short(nw)};
    canvas_size_picture_translate(doc, m.left, m.top, false, false);
    if (all_removing(m) && has_paths(doc)) remove_friskets_outside_canvas(doc);
    const Rect whole{0, 0, short(nh), short(nw)};
    // Intersects a rectangle with the new document; one that falls wholly outside becomes all
    // zeros instead of being left inverted. It runs after the translation, so both are in the new
    // coordinates.
    auto clip = [&whole](Rect& r) {
        r = {std::max(r.top, whole.top), std::max(r.left, whole.left), std::min(r.bottom, whole.bottom),
             std::min(r.right, whole.right)};
        if (r.top >= r.bottom || r.left >= r.right) r = {0, 0, 0, 0};
    };
    clip(doc->selection_layer_rect);
    clip(doc->mask_rect);
    doc->changed = true;
    return true;
}

void adopt_document_planes(canvas* doc, undo_stack_entry* e, picture_data_swap* s, picture_database& colour,
                           picture_database& depth, picture_database& wet, const std::vector<user_mask*>& channels,
                           std::vector<picture_database>& masks) {
    // After the first swap, fresh holds the old plane. It then goes into the undo record, or is
    // disposed of when there is none. An invalid fresh plane means there was nothing to replace,
    // so the document's own plane stays.
    auto exchange = [](picture_database& plane, picture_database& fresh, picture_database* keep) {
        if (!fresh.valid()) return;
        std::swap(plane, fresh);
        if (keep)
            std::swap(*keep, fresh);
        else
            RIP_dispose_database(fresh);
    };
    exchange(doc->pd, colour, s ? &s->color : nullptr);
    exchange(doc->dd, depth, s ? &s->depth : nullptr);
    exchange(doc->fd, wet, s ? &s->wet : nullptr);
    for (size_t i = 0; i < channels.size() && i < masks.size(); ++i) {
        // Each channel gets a swap record of its own that names it, so undo can put the right
        // values back. If no record can be had, the old values are dropped and the channel still
        // takes its new size.
        picture_data_swap* k = e ? append_picture_swap(e, doc, false) : nullptr;
        if (k) k->channel = channels[i];
        exchange(channels[i]->pixels, masks[i], k ? &k->color : nullptr);
    }
    if (doc->td.valid()) RIP_dispose_database(doc->td);
}

namespace {

// These are the kinds resized as members of a group. Dynamic layers are passed over there,
// although size_layer accepts one when it is itself the current layer.
bool sized_by_rows(const cruiser* c) {
    return c->kind == kCruiserPicture || c->kind == kCruiserWatercolor || c->kind == kCruiserLiquidInk;
}

bool any_removing(const CanvasMargins& m) { return m.top < 0 || m.left < 0 || m.bottom < 0 || m.right < 0; }

// Opens the command's undo record: "crop" when nothing grows. False, with its alert, when it
// cannot be opened.
bool open_canvas_size_undo(canvas* doc, const CanvasMargins& m) {
    // Failure to open a record stops the command unless undo is switched off, in which case it
    // carries on without one.
    if (!init_other_undo(doc, kUndoWholeCanvas, all_removing(m) ? kCropToken : kCanvasSizeToken, false) &&
        !doc->undo_off) {
        stop_alert(kNoUndoAlert);
        return false;
    }
    return true;
}

void size_document(canvas* doc, bool given, CanvasMargins m) {
    // A frame stack's frames all keep the stack's size.
    if (doc->frame_stack || doc->is_frame_stack) return;
    // The dialog starts from the margins passed in and may change them, so the size and the zero
    // test are checked afterwards.
    if (!given && (!canvas_size_parameters || !canvas_size_parameters(doc, &m))) return;
    // Refused before any record or plane is made: nothing changes and nothing is recorded.
    if (!canvas_size_result(doc->width, doc->height, m, nullptr, nullptr)) {
        stop_alert(kSizeAlert);
        return;
    }
    if (m.top == 0 && m.left == 0 && m.bottom == 0 && m.right == 0) return;
    if (!open_canvas_size_undo(doc, m)) return;
    if (dsvc().set_cursor) dsvc().set_cursor(kBusyCursor);
    const bool done = do_canvas_size_on_background(doc, m);
    // The record is closed before the outcome is looked at, because undo(true) below works on a
    // finished record.
    done_with_undo();
    if (!done) {
        // The record holds nothing that changed; it goes.
        undo(true);
        return;
    }
    // Tested again because a crop may have removed the last path.
    if (has_paths(doc)) change_friskets(doc);
    // The composition grids stay on the same pixels of the picture.
    doc->PadGoldenGrid(m.top, m.left, m.bottom, m.right);
    doc->PadLayoutGrid(m.top, m.left, m.bottom, m.right);
    if (dsvc().empty_thumbnails) dsvc().empty_thumbnails(doc);
    if (canvas_size_view_changed) canvas_size_view_changed(doc);
    Rect r{0, 0, doc->height, doc->width};
    inval_picture_rect(doc, &r);
    if (selection_services().menu_update) selection_services().menu_update();
    mask_list_reset();
    doc->clone_source_invalid = 1;
    // Written last, so a cancelled, refused or failed command leaves no token in the script.
    rec_canvas_size(m);
}

// The current layer or group: its own rows and columns, the document and its other layers left
// as they are.
void size_layer(canvas* doc, cruiser* target, bool given, CanvasMargins m) {
    if (!given && (!canvas_size_parameters || !canvas_size_parameters(target, &m))) return;
    if (m.top == 0 && m.left == 0 && m.bottom == 0 && m.right == 0) return;
    // Exactly one of group and pic is set from here on; a target that is neither is turned away.
    auto* group = target->kind == kCruiserGroup ? dynamic_cast<cruiser_group*>(target) : nullptr;
    auto* pic = group ? nullptr : dynamic_cast<picture*>(target);
    if (!group && !pic) return;
    long w = 0, h = 0;
    canvas_size_target_extent(target, &w, &h);
    // A group is not checked as a whole. Its members have sizes of their own, and
    // resize_picture_planes turns away those the margins do not suit.
    if (pic && !canvas_size_result(w, h, m, nullptr, nullptr)) {
        stop_alert(kSizeAlert);
        return;
    }
    // When a side is cut, the old rectangle is no longer covered by the new one, so the old area
    // is marked for redrawing before the layer changes. The call after the resize covers the new
    // area.
    if (any_removing(m)) inval_floating_selection(doc, target);
    if (!open_canvas_size_undo(doc, m)) return;
    if (dsvc().set_cursor) dsvc().set_cursor(kBusyCursor);
    const bool done = group ? do_canvas_size_group(doc, group, m) : do_canvas_size_on_floater(doc, pic, m);
    done_with_undo();
    if (!done) {
        undo(true);  // the record holds nothing that changed
        return;
    }
    if (target->kind == kCruiserPlugin && canvas_size_plugin_resized) canvas_size_plugin_resized(target, m);
    inval_floating_selection(doc, target);
    if (dsvc().empty_thumbnails) dsvc().empty_thumbnails(doc);
    if (selection_services().menu_update) selection_services().menu_update();
    doc->clone_source_invalid = 1;
    rec_canvas_size(m);
}

}  // namespace

// A current layer wins over the document. The document is itself a cruiser, so floating_picture
// may point at it, and that counts as no layer being current.
cruiser* canvas_size_target(canvas* doc) {
    if (!doc) return nullptr;
    cruiser* current = doc->floating_picture;
    if (!current || current == doc) return doc;
    return current->kind == kCruiserShape || current->kind == kCruiserText ? nullptr : current;
}

// A document is measured by its width and height, any other target by its bounds. A null target
// gives 0 by 0, and either output may be null.
void canvas_size_target_extent(const cruiser* target, long* width, long* height) {
    long w = 0, h = 0;
    if (const auto* p = dynamic_cast<const picture*>(target); p && p->is_document) {
        w = p->width, h = p->height;
    } else if (target) {
        w = target->bounds.right - target->bounds.left, h = target->bounds.bottom - target->bounds.top;
    }
    if (width) *width = w;
    if (height) *height = h;
}

void keep_one_row_and_column(const cruiser* target, CanvasMargins* m) {
    const auto* p = dynamic_cast<const picture*>(target);
    if (!m || !target || target->kind == kCruiserGroup || (p && p->is_document)) return;
    long w = 0, h = 0;
    canvas_size_target_extent(target, &w, &h);
    // Acts when the two amounts together would remove the whole length or more. For length 10 with
    // -8 and -6, 14 would go; the first removes more, so it becomes -9 + 6 = -3, and -3 with -6
    // leaves one row. On a tie the second amount gives way.
    auto keep_one = [](long length, short& first, short& second) {
        if (-(long(first) + long(second)) < length) return;
        short& more = first < second ? first : second;
        const short other = &more == &first ? second : first;
        more = short(-(length - 1) - long(other));
    };
    keep_one(h, m->top, m->bottom);
    keep_one(w, m->left, m->right);
}

// Works through the members depth first, giving each the same four margins, and then fits the
// group's rectangle round the result. Returns true if at least one member changed, so a group in
// which nothing could be resized is reported as not done.
bool do_canvas_size_group(canvas* doc, cruiser_group* group, const CanvasMargins& m) {
    if (!doc || !group) return false;
    add_undo_group_bounds(group);  // before the members move
    // The members are listed before the work starts, so the walk does not depend on the queue
    // while they change.
    std::vector<cruiser*> members;
    if (group->children.next)
        for (queue* q = group->children.next; q != &group->children; q = q->next)
            members.push_back(cruiser::FromLink(q));
    bool any = false;
    for (cruiser* c : members) {
        if (c->kind == kCruiserGroup) {
            // The call stands before the || so that it is made for every member; the other way
            // round, the first success would skip the rest.
            any = do_canvas_size_group(doc, dynamic_cast<cruiser_group*>(c), m) || any;
        } else if (auto* p = dynamic_cast<picture*>(c); p && sized_by_rows(c)) {
            any = do_canvas_size_on_floater(doc, p, m) || any;
        }
    }
    compute_group_rect(group);
    return any;
}

// Works on the main buffer's current target. With given false the four amounts are just the
// starting values handed to the dialog.
void canvas_size(bool given, short top, short left, short bottom, short right) {
    canvas* doc = canvas::main_buffer;
    cruiser* target = canvas_size_target(doc);
    if (!target) return;
    // A current dynamic layer that only its plug-in may resize is refused before the dialog.
    if (const auto* p = dynamic_cast<const cruiser_plugin*>(target);
        p && p->kind == kCruiserPlugin && (p->plugin_flags & kPluginOwnSize)) {
        stop_alert(kOwnSizeAlert);
        return;
    }
    const CanvasMargins m{top, left, bottom, right};
    if (target == doc)
        size_document(doc, given, m);
    else
        size_layer(doc, target, given, m);
}

// Takes the union of the document's rectangle and the bounds of its top-level layers, and turns
// what sticks out on each side into a margin.
void expand_canvas_to_layers() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    // Starting from the document's own edges is what keeps it from shrinking: a layer inside them
    // moves nothing.
    long top = 0, left = 0, bottom = doc->height, right = doc->width;
    for (cruiser* c : top_layers(doc)) {
        const Rect& b = c->bounds;
        if (b.top >= b.bottom || b.left >= b.right) continue;
        top = std::min<long>(top, b.top);
        left = std::min<long>(left, b.left);
        bottom = std::max<long>(bottom, b.bottom);
        right = std::max<long>(right, b.right);
    }
    // In a document 100 wide, a layer from -20 to 130 gives left 20 and right 30. Each amount is
    // held to 0 to 32767 so that it fits a short; whether the sum fits is decided in
    // size_document.
    auto amount = [](long v) { return short(std::clamp(v, 0L, kLargestCanvasSide)); };
    const CanvasMargins m{amount(-top), amount(-left), amount(bottom - doc->height), amount(right - doc->width)};
    if (m.top == 0 && m.left == 0 && m.bottom == 0 && m.right == 0) return;
    // The document grows to hold the layers, whichever layer is current.
    size_document(doc, true, m);
}

// Crop amounts are written as positive numbers and negated again on playback: a top margin of -10
// is stored as 10 under the crop token. The choice of token uses the same test as the undo record,
// so the two agree.
void rec_canvas_size(const CanvasMargins& m) {
    const bool crop = all_removing(m);
    const token_writer w{nullptr};
    w.header(crop ? kCropToken : kCanvasSizeToken, kTokenLength);
    const short sign = crop ? -1 : 1;
    w.s16(short(sign * m.top));
    w.s16(short(sign * m.left));
    w.s16(short(sign * m.bottom));
    w.s16(short(sign * m.right));
}

namespace {

// A token of exactly 16 bytes with four amounts; the command decides whether their sum fits.
bool read_margins(session_channel* c, token_header* h, CanvasMargins& m, bool crop) {
    if (!h || h->length != kTokenLength) return token_has_data(nullptr, 0);
    short v[4] = {0, 0, 0, 0};
    // The amounts are read in the order in which rec_canvas_size writes them. A read that fails
    // stops here, leaving m as it was.
    for (short& x : v)
        if (session_get_bytes(c, reinterpret_cast<char*>(&x), 2, kElementShorts)) return false;
    // A crop only cuts: its four amounts run from 0 to 32,767.
    for (short x : v)
        if (x < (crop ? 0 : -32767)) return false;
    m = {v[0], v[1], v[2], v[3]};
    return true;
}

constexpr const char* kNames[2][4] = {{"add_top", "add_left", "add_bottom", "add_right"},
                                      {"cut_top", "cut_left", "cut_bottom", "cut_right"}};

// One body serves both commands: crop selects the keyword, token, field names, labels and sign,
// while self is the handler to register, so that later calls come back with the right flag.
bool proc_margins(short mode, session_channel* c, token_header* h, char** text, bool crop, script_handler self) {
    const char* keyword = crop ? "crop" : "canvas_size";
    const short token = crop ? kCropToken : kCanvasSizeToken;
    const char* const* names = kNames[crop ? 1 : 0];
    CanvasMargins m;
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            short v[4] = {0, 0, 0, 0};
            // All four fields must be there and the line must end after them. The token is written
            // only then, so a bad line leaves no partial token.
            for (int i = 0; i < 4; ++i)
                if (!text || !kw_short_in(text, names[i], &v[i], 0, 32767)) return false;
            if (!assure_eol(text)) return false;
            const token_writer w{c};
            w.header(token, kTokenLength);
            for (short x : v) w.s16(x);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_margins(c, h, m, crop)) return false;
            char line[128];
            std::snprintf(line, sizeof line, "%s %s %d %s %d %s %d %s %d\n", keyword, names[0], int(m.top), names[1],
                          int(m.left), names[2], int(m.bottom), names[3], int(m.right));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_margins(c, h, m, crop) || !canvas::main_buffer) return false;
            // Turns the stored crop amounts back into negative margins. given is true, so playback
            // does not open the dialog, and it returns true whether or not canvas_size changed
            // anything.
            const short sign = crop ? -1 : 1;
            canvas_size(true, short(sign * m.top), short(sign * m.left), short(sign * m.bottom),
                        short(sign * m.right));
            return true;
        }
        case kScriptListElements:
            if (!h || h->length != kTokenLength) return false;
            for (short label : kLabels[crop ? 1 : 0]) {
                // The offset is taken before the two-byte read that follows, so each label is
                // paired with the position of its own amount.
                add_sl_short(label, get_session_offset(c), crop ? 0 : -32767, 32767);
                session_get_bytes(c, nullptr, 2, kElementShorts);
            }
            return true;
        default:
            return true;
    }
}

}  // namespace

bool proc_canvas_size(short mode, session_channel* c, token_header* h, char** text, bool) {
    return proc_margins(mode, c, h, text, false, proc_canvas_size);
}
bool proc_crop(short mode, session_channel* c, token_header* h, char** text, bool) {
    return proc_margins(mode, c, h, text, true, proc_crop);
}

void install_canvas_size() {
    // The current set of services is copied, one entry is replaced and the set is put back, so the
    // other entries stay as they were.
    UndoServices u = undo_services();
    // Undo and redo exchange the selection paths with the copy in the record, so this call leaves
    // them alone; translating them as well would move them twice. The layers do have to be moved.
    u.canvas_size_translate = [](canvas* doc, short dh, short dv) {
        canvas_size_picture_translate(doc, dh, dv, false, true);
    };
    install_undo_services(&u);
    static const script_handler handlers[] = {proc_canvas_size, proc_crop};
    add_script_handlers(handlers, 2);
}
