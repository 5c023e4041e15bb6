/*
 * Resizes a whole document by one factor: planes are resampled, while shapes, text and outline
 * paths are scaled as vectors. resize_the_image checks the sizes, opens an undo record and lets
 * resize_image walk the layer tree, which recurses through resize_member. State replaced on the
 * way goes into picture_data_swap exchanges linked to the newest undo record, so that record must
 * be open before the first plane is touched. Run without undo, the same code frees the old planes
 * instead. The script handler at the end turns the command into text and tokens and plays it
 * through the same entry point.
 */
#include "editing/transform/ResizeImage.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/PathTransforms.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeGeometry.h"
#include "editing/text/TextSettings.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// An optional step that resize_the_image runs after the size check and before the undo record is
// opened. Returning false abandons the resize with no record made; null means there is nothing to
// do first.
bool (*commit_for_resize)(canvas* doc) = nullptr;

namespace {

constexpr short kTooLargeAlert = 20, kMemoryAlert = 11;
constexpr short kMessagesList = 1, kResizeTitle = 156, kFactorLabel = 231;
constexpr int kBusyCursor = 4, kArrowCursor = 0;
constexpr SInt32 kResizeTokenLength = 20;

// Hooks in this table may be null, so the callers here test each one before calling it.
const DocumentServices& dsvc() { return document_services(); }

void stop_alert(short n) {
    if (dsvc().stop_alert) dsvc().stop_alert(n);
}

// The factor in 16.16. Adding a half before truncating rounds a positive factor to the nearest
// step, so 1.5 gives 98304.
SInt32 fixed_factor(double scale) { return SInt32(std::trunc(scale * 65536.0 + 0.5)); }

// Uses the same rounding as the resize itself, so a side that passes gets exactly the length
// tested. A side of 1 at 0.4 comes to 0.9, truncates to 0 and is refused.
bool side_fits(short side, double scale) {
    const long n = resized_side(side, scale);
    return n >= 1 && n <= kLargestSide;
}

// The members are copied out in list order, so callers do not follow links while they change the
// members. The list is circular and ends at its own head; a head whose next is null was never set
// up and counts as empty.
std::vector<cruiser*> children_of(cruiser* c) {
    std::vector<cruiser*> out;
    auto* g = dynamic_cast<cruiser_group*>(c);
    if (!g || !g->children.next) return out;
    for (queue* q = g->children.next; q != &g->children; q = q->next) out.push_back(cruiser::FromLink(q));
    return out;
}

// A dry run over the whole tree that changes nothing, so an oversized member deep in a group is
// found before any plane is replaced. A plain group's own width and height are not tested, only
// its mask and its members.
bool fits(cruiser* c, double scale) {
    if (auto* p = dynamic_cast<picture*>(c); p && c->kind != kCruiserGroup) {
        if (p->pd.valid() && (!side_fits(p->width, scale) || !side_fits(p->height, scale))) return false;
    }
    if (c->mask) {
        const Rect f = c->mask->GetFullRect();
        if (!side_fits(short(f.right - f.left), scale) || !side_fits(short(f.bottom - f.top), scale)) return false;
    }
    for (cruiser* child : children_of(c))
        if (!fits(child, scale)) return false;
    return true;
}

// The newest record's list of exchanges gets s; without a record s is the caller's to free.
bool link_swap(picture_data_swap* s, bool with_undo) {
    canvas* doc = canvas::main_buffer;
    undo_stack_entry* e = with_undo && doc && doc->undo_queue.next ? newest_entry(&doc->undo_queue) : nullptr;
    if (!e) return false;
    insqueue(e->picture_swaps.previous, &s->link);
    return true;
}

// Keeps the record (linked) or, without undo, frees what it holds.
void settle(picture_data_swap* s, bool linked) {
    // Callers settle only after the new state is in place, so s holds the old planes by now.
    // Settling earlier without undo would free the planes just made.
    if (!linked) dispose_picture_data_swaps(s);
}

resize_vars region(const picture_database& plane, short h, short w) {
    resize_vars v;
    v.database = plane;
    v.height = h;
    v.width = w;
    return v;
}

// The colour plane resampled whole in memory by a team of workers, its rows then written in
// order with their progress; false, nothing written, when the memory for both is not there.
bool resample_colour_in_memory(picture_database& from, short h, short w, short nh, short nw,
                               bool bicubic, resize_vars& to) {
    // Left uninitialised: every element is written before it is read, the new plane's by the
    // workers, so that its pages are first touched on many cores rather than on this one.
    std::unique_ptr<UInt32[]> in(new (std::nothrow) UInt32[size_t(h) * size_t(w)]);
    std::unique_ptr<UInt32[]> made(new (std::nothrow) UInt32[size_t(nh) * size_t(nw)]);
    if (!in || !made) return false;
    // The source is read on the calling thread before the team starts; the workers see only the
    // two memory blocks.
    for (short y = 0; y < h; ++y) RIP_pb_get(from, y, 0, w, &in[size_t(y) * size_t(w)]);
    if (resize_colour_plane(bicubic, h, w, nh, nw, in.get(), w, made.get(), nw, WorkerTeam()) !=
        kResizeDone)
        return false;
    // putscan is given no row number, so rows have to be handed over from the top without gaps.
    for (short y = 0; y < nh; ++y) putscan(&to, &made[size_t(y) * size_t(nw)]);
    return true;
}

// One plane resampled into out, of the same kind and constant as from.
bool resample_plane(picture_database& from, short h, short w, short nh, short nw, bool bicubic,
                    bool colour, picture_database& out, float base, float step) {
    // Width comes before height in this call, the reverse of the h, w order used by the functions
    // around it.
    picture_database::new_database(out, from.owner, nw, nh, from);
    if (!out.valid()) return false;
    resize_vars in = region(from, h, w), to = region(out, nh, nw);
    to.progress_base = base;
    to.progress_step = step;
    // Failure in memory is not an error: nothing has been written to the new plane, so the
    // row-by-row path below can start from its first row.
    if (colour && resample_colour_in_memory(from, h, w, nh, nw, bicubic, to)) return true;
    const tile_data_type kind = colour ? tile_data_type(kResizeColour) : from->GetType();
    return resizepic(bicubic, h, w, nh, nw, getscan, &in, putscan, &to, false, kind, from->GetMinVal(),
                     from->GetMaxVal()) == kResizeDone;
}

// Masks are resampled bicubic whatever the layer's kind, with values limited to 0 to 255. The new
// plane takes over the old one's constant value.
bool resample_mask_plane(picture_database& from, short h, short w, short nh, short nw, picture_database& out) {
    if (!new_mask_plane(out, nw, nh, from->GetConstValue())) return false;
    resize_vars in = region(from, h, w), to = region(out, nh, nw);
    return resizepic(true, h, w, nh, nw, getmaskscan, &in, putmaskscan, &to, false, kResizeMask, 0, 255) ==
           kResizeDone;
}

bool resize_layer_mask(cruiser* c, double scale, bool with_undo) {
    layer_mask* m = c->mask;
    // A missing mask, or one without pixels, counts as success, so callers need not test for it.
    if (!m || !m->pixels.valid()) return true;
    picture_data_swap* s = new_picture_data_swap();
    if (!s) {
        stop_alert(kMemoryAlert);
        return false;
    }
    // The pixels and both rectangles are taken before Resample changes the mask in place. These
    // three are what exchange_layer_mask swaps on undo; taken later, they would already be the new
    // state.
    s->resized_mask = m;
    s->color = m->pixels;
    s->mask_bounds = m->mask_rect;
    s->mask_origin = m->origin_rect;
    if (!m->Resample(float(scale), float(scale))) {
        s->color.release();
        dispose_picture_data_swaps(s);
        return false;
    }
    settle(s, link_swap(s, with_undo));
    return true;
}

bool resize_channels(picture* p, short h, short w, short nh, short nw, bool with_undo) {
    if (!p->masks.next) return true;
    for (queue* q = p->masks.next; q != &p->masks; q = q->next) {
        // The cast from link to channel relies on the link standing at the very start of
        // user_mask.
        auto* m = reinterpret_cast<user_mask*>(q);
        if (!m->pixels.valid()) continue;
        picture_data_swap* s = new_picture_data_swap();
        if (!s) {
            stop_alert(kMemoryAlert);
            return false;
        }
        s->channel = m;
        if (!resample_mask_plane(m->pixels, h, w, nh, nw, s->color)) {
            dispose_picture_data_swaps(s);
            return false;
        }
        // The new plane was made inside the exchange; after the swap the channel owns it and the
        // exchange holds the old one, ready for undo or disposal.
        std::swap(m->pixels, s->color);
        settle(s, link_swap(s, with_undo));
    }
    return true;
}

// Callback for transform_shape; the context points at a 16.16 factor. Results are cut toward zero:
// at 1.5 a coordinate of 5 becomes 7 and −5 becomes −7.
void scale_point(void* context, BPoint* p) {
    const double f = double(*static_cast<const SInt32*>(context)) / 65536.0;
    p->x = SInt32(std::trunc(double(p->x) * f));
    p->y = SInt32(std::trunc(double(p->y) * f));
}

short scaled(short v, double scale) { return short(std::trunc(0.5 + scale * double(v))); }

// All new planes are first made inside the exchange and swapped into the picture only when every
// one has succeeded. A failure while they are being made therefore leaves the picture's planes,
// size and bounds untouched.
bool resize_pixels(picture* p, short nh, short nw, double scale, bool with_undo) {
    const short h = p->height, w = p->width;
    picture_data_swap* s = new_picture_data_swap();
    if (!s) {
        stop_alert(kMemoryAlert);
        return false;
    }
    s->resized = 1;
    s->picture = p;
    if (dsvc().set_cursor) dsvc().set_cursor(kBusyCursor);
    const bool watercolour = p->kind == kCruiserWatercolor;
    picture_database* planes[] = {&p->pd, &p->dd, &p->wd, &p->fd, &p->td};
    picture_database* made[] = {&s->color, &s->depth, &s->water, &s->wet, &s->marker};
    int count = 0;
    for (picture_database* plane : planes) count += plane->valid() ? 1 : 0;
    bool ok = true;
    int k = 0;
    // Progress is shared equally between the valid planes. With three planes of 600 new rows each
    // row adds 1/1800, and the third plane starts at 2/3.
    const float step = nh > 0 && count > 0 ? 1.0f / float(count) / float(nh) : 0.0f;
    for (int i = 0; i < 5 && ok; ++i) {
        if (!planes[i]->valid()) continue;
        // The colour plane is always bicubic; the other planes are too, except on a watercolour
        // layer. The base uses k rather than i, because absent planes take no share of the
        // progress.
        ok = resample_plane(*planes[i], h, w, nh, nw, i == 0 || !watercolour, i == 0, *made[i],
                            float(k) / float(count), step);
        ++k;
    }
    if (!ok) {
        dispose_picture_data_swaps(s);
        if (dsvc().set_cursor) dsvc().set_cursor(kArrowCursor);
        return false;
    }
    // The two arrays run in the same order, so each plane meets its own replacement. For an absent
    // plane both sides are empty and the swap changes nothing.
    for (int i = 0; i < 5; ++i) std::swap(*planes[i], *made[i]);
    s->height = h;
    s->width = w;
    s->bounds = p->bounds;
    s->origin_h = p->origin_h;
    s->origin_v = p->origin_v;
    s->data_left = p->data_left;
    s->data_top = p->data_top;
    s->selection_rect = p->selection_rect;  // undo gives the document its rectangle back
    p->height = nh;
    p->width = nw;
    if (p->is_document) {
        p->bounds = {0, 0, nh, nw};
    } else {
        // The layer's place scales; its pixels keep their offset within its planes.
        p->origin_h = scaled(p->origin_h, scale);
        p->origin_v = scaled(p->origin_v, scale);
        const Rect b = s->bounds;
        p->bounds = {scaled(b.top, scale), scaled(b.left, scale), scaled(b.bottom, scale), scaled(b.right, scale)};
        // Origin and bounds are rounded separately, so their difference can stray from the true
        // offset; the clamp keeps it inside the new plane. With origin 10 and left edge 30 at 0.5
        // they become 5 and 15, giving an offset of 10.
        p->data_left = short(std::clamp<int>(p->bounds.left - p->origin_h, 0, nw - 1));
        p->data_top = short(std::clamp<int>(p->bounds.top - p->origin_v, 0, nh - 1));
        // Rounding can also push the far edges past the pixels. Origin 1, width 1 and right edge 2
        // at 1.4 give origin 1, width 1 and right edge 3, which is cut back to 2.
        p->bounds.right = short(std::min<int>(p->bounds.right, p->origin_h + nw));
        p->bounds.bottom = short(std::min<int>(p->bounds.bottom, p->origin_v + nh));
        p->SetCacheDirty(true);
    }
    // The annotations: as they were kept, their points scaled with the pixels.
    s->annotations_kept = p->annotations;
    if (h > 0 && w > 0) resize_annotations(p->annotations, h, w, nh, nw);
    // The paths: a copy kept, the own ones scaled about the origin.
    if (p->friskets.next && p->friskets.next != &p->friskets) {
        copy_frisket_queue(&s->friskets, &p->friskets);
        const SInt32 f = fixed_factor(scale);
        long centre[2] = {0, 0};
        scale_frisket_queue(&p->friskets, centre, f, f, centre);
    }
    settle(s, link_swap(s, with_undo));
    // The picture already carries its new height and width here, so the channels, still at the old
    // size, must be told it through h and w.
    return resize_channels(p, h, w, nh, nw, with_undo);
}

}  // namespace

// Rounds to the nearest pixel, halves upward: 101 at 0.5 gives 51. A result that is negative or
// not finite becomes 0, which side_fits refuses, and the cap at 1e9 keeps the conversion to long
// in range.
long resized_side(short side, double scale) {
    const double n = std::trunc(double(float(side)) * scale + 0.5);
    if (!std::isfinite(n) || n < 0) return 0;
    return n > 1e9 ? long(1e9) : long(n);
}

bool resize_fits(canvas* doc, double scale) {
    return doc && std::isfinite(scale) && scale > 0 && fits(doc, scale);
}

void resize_shape(shape* s, SInt32 factor) {
    if (s) transform_shape(s, scale_point, &factor);
}

namespace {

// One member of the layer tree: vectors scaled, pixels resampled, groups through their members.
bool resize_member(cruiser* c, double scale, bool with_undo) {
    switch (c->kind) {
        case kCruiserShape:
            resize_shape(static_cast<shape*>(c), fixed_factor(scale));
            return resize_layer_mask(c, scale, with_undo);
        case kCruiserText:
            // The text settings are recorded before resize_text changes them.
            if (with_undo) add_undo_text_parameters(c);
            resize_text(static_cast<text_cruiser*>(c), float(scale));
            return resize_layer_mask(c, scale, with_undo);
        case kCruiserGroup: {
            if (with_undo) add_undo_group_bounds(static_cast<cruiser_group*>(c));  // before the members move
            for (cruiser* member : children_of(c))
                if (!resize_member(member, scale, with_undo)) return false;
            // The group's rectangle is derived from its members, so it is computed only after all
            // of them have their new places.
            compute_group_rect(c);
            return true;
        }
        default: {
            auto* p = dynamic_cast<picture*>(c);
            // A member that is not a picture has no planes to resample and counts as done.
            return !p || resize_image(p, scale, with_undo);
        }
    }
}

}  // namespace

// The new sides are narrowed to short here without a test, so the caller must have had the factor
// accepted by resize_fits first. The order is the picture's own planes and channels, then its
// layer mask, then its members.
bool resize_image(picture* p, double scale, bool with_undo) {
    if (!p || !resize_pixels(p, short(resized_side(p->height, scale)), short(resized_side(p->width, scale)), scale,
                             with_undo) ||
        !resize_layer_mask(p, scale, with_undo))
        return false;
    // The loop stops at the first member that fails; those before keep their new planes.
    for (cruiser* c : children_of(p))
        if (!resize_member(c, scale, with_undo)) return false;
    return true;
}

// Works without undo, so the old planes are freed, and leaves the layer mask and any members
// alone. A layer's origin and bounds, and the outline paths, follow the ratio of the widths: going
// from 400 to 100 wide scales them by 0.25 whatever the new height.
bool resample_picture_to(picture* p, short height, short width) {
    if (!p || height < 1 || width < 1 || p->width < 1) return false;
    return resize_pixels(p, height, width, double(width) / double(p->width), false);
}

namespace {

// The mosaic's tiles scale with the image; their lists as they were go into the document's
// exchange record first, so that undo brings them back. Without memory for the copies the
// tiles stay as they were and undo leaves them alone.
void resize_mosaic(canvas* doc, short old_height, short old_width) {
    if (!doc->mosaic_tiles.next || emptyqueue(&doc->mosaic_tiles)) return;
    undo_stack_entry* e = doc->undo_queue.next ? newest_entry(&doc->undo_queue) : nullptr;
    picture_data_swap* kept = nullptr;
    // Looks for the exchange that resize_pixels linked for the document itself. Those of layers
    // name another picture, and those of masks and channels do not have both fields set, so they
    // are passed over.
    for (queue* q = e ? e->picture_swaps.next : nullptr; q && q != &e->picture_swaps; q = q->next) {
        auto* s = reinterpret_cast<picture_data_swap*>(q);
        if (s->picture == doc && s->resized) kept = s;
    }
    if (!kept || !dsvc().copy_mosaic_lists || !dsvc().resize_mosaic_tiles) return;
    if (!dsvc().copy_mosaic_lists(doc, &kept->mosaic_tiles, &kept->mosaic_attributes)) {
        // Null heads mark the kept lists as not set up, so nothing half copied stays in the undo
        // record.
        kept->mosaic_tiles = {nullptr, nullptr};
        kept->mosaic_attributes = {nullptr, nullptr};
        return;
    }
    // The document already has its new size, which is why the old one comes in as arguments.
    dsvc().resize_mosaic_tiles(doc, old_height, old_width, doc->height, doc->width);
}

}  // namespace

bool resize_the_image(double scale) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !std::isfinite(scale) || !(scale > 0)) return false;
    // Tested before the commit hook, so a refused factor leaves pending work uncommitted.
    if (!resize_fits(doc, scale)) {
        stop_alert(kTooLargeAlert);
        return false;
    }
    if (commit_for_resize && !commit_for_resize(doc)) return false;
    const bool was_changed = doc->changed;
    // From here on every way out must hand this value back to temp_resume_broadcasting, or
    // broadcasts stay suspended.
    const bool was = temp_suspend_broadcasting();
    if (!init_other_undo(doc, kUndoResize, kResizeImageToken, false)) {
        stop_alert(kMemoryAlert);
        temp_resume_broadcasting(was);
        return false;
    }
    if (undo_stack_entry* e = newest_entry(&doc->undo_queue)) e->saved_resolution = doc->resolution;
    unsigned char title[256] = {0};
    if (dsvc().get_index_string) dsvc().get_index_string(title, kMessagesList, kResizeTitle);
    if (dsvc().wk_start) dsvc().wk_start(title);
    // Read before resize_image overwrites them; the mosaic needs the old size to work out its
    // scaling.
    const short old_height = doc->height, old_width = doc->width;
    const bool ok = resize_image(doc, scale, true);
    // Must run before done_with_undo, while the record holding the document's exchange is still
    // open.
    if (ok) resize_mosaic(doc, old_height, old_width);
    if (dsvc().wk_done) dsvc().wk_done();
    if (dsvc().set_cursor) dsvc().set_cursor(kArrowCursor);
    done_with_undo();
    if (ok) {
        doc->changed = true;
        if (doc->selection_flags[kSelMarqueeTraced] || doc->selection_flags[kSelMaskWithoutPaths])
            change_friskets(doc);
    } else {
        doc->changed = was_changed;
    }
    // The refresh below runs after a failure too, since some members may already have their new
    // planes.
    doc->clone_source_invalid = 1;
    if (dsvc().empty_thumbnails) dsvc().empty_thumbnails(doc);
    doc->Invalidate();
    if (dsvc().invalidate_view) dsvc().invalidate_view(doc, nullptr);
    if (selection_services().menu_update) selection_services().menu_update();
    temp_resume_broadcasting(was);
    return true;
}

void rec_resize_image(double scale) {
    const token_writer w{nullptr};
    w.header(kResizeImageToken, kResizeTokenLength);
    w.real(scale);
}

bool proc_resize_image(short mode, session_channel* c, token_header* h, char** text, bool) {
    double scale = 0;
    // Reads the factor from a token of exactly the recorded length. session_get_bytes reports
    // failure by a nonzero result. The limits applied to the text form are tested again, so a NaN
    // or an out-of-range factor in a token is never played.
    auto read = [&] {
        if (!h || h->length != kResizeTokenLength) return token_has_data(nullptr, 0);
        if (session_get_bytes(c, reinterpret_cast<char*>(&scale), 8, kElementExtended)) return false;
        return std::isfinite(scale) && scale >= kSmallestResizeFactor && scale <= kLargestResizeFactor;
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("resize_image", proc_resize_image);
            register_token(kResizeImageToken, proc_resize_image, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // The whole line is parsed, including its end, before anything is written, so a
            // malformed line leaves no partial token behind.
            if (!text || !kw_real_in(text, "scale", &scale, kSmallestResizeFactor, kLargestResizeFactor) ||
                !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kResizeImageToken, kResizeTokenLength);
            w.real(scale);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[80];
            // The text form keeps five decimals, so a factor of 1/3 comes back from it as 0.33333.
            std::snprintf(line, sizeof line, "resize_image scale %8.5f\n", scale);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read()) return false;
            if (resize_the_image(scale)) rec_resize_image(scale);
            return true;
        case kScriptListElements:
            if (!h) return false;
            // The slider is given the channel's offset while it still points at the factor; the
            // read below then moves past those 8 bytes.
            add_sl_slider_double(kFactorLabel, get_session_offset(c), kSmallestResizeFactor, kLargestResizeFactor,
                                 0.1, 0);
            return session_get_bytes(c, nullptr, 8, kElementExtended) == 0;
        default:
            return true;
    }
}

void install_resize_image() {
    static const script_handler handlers[] = {proc_resize_image};
    add_script_handlers(handlers, 1);
    // The present table is copied, one entry replaced and the whole installed again, so services
    // set by others survive.
    UndoServices u = undo_services();
    u.exchange_layer_mask = [](picture_data_swap* s) {
        layer_mask* m = s->resized_mask;
        // Swapping is its own inverse, so the same function serves undo and redo: each call leaves
        // the other state in the exchange.
        std::swap(m->pixels, s->color);
        std::swap(m->mask_rect, s->mask_bounds);
        std::swap(m->origin_rect, s->mask_origin);
        if (dsvc().dirty_thumbnail) dsvc().dirty_thumbnail(m);
    };
    install_undo_services(&u);
}
