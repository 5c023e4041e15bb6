/*
 * Carries an effect from choosing its pixels to redrawing the document. The EffectRun filled by
 * effect_target is what the later steps read: effect_grow_layer_run may widen it, effect_open_undo
 * saves its area, and effect_finish closes the record and redraws. Between those, effect_rows
 * passes the pixels through the effect's rule, on a team of threads where it can and row by row
 * otherwise. run_effect_dialog shows the settings with a live preview and keeps the open dialog in
 * file-level variables, because the toolbox callbacks carry no context. Program services are
 * called through a table whose pointers may be null.
 */
#include "effects/frame/EffectFrame.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "effects/frame/HeldTileRow.h"
#include "effects/preview/DialogPreview.h"
#include "effects/tonal/TransferTables.h"
#include "platform/core/ComputeLimits.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

// Held by value, so the table passed to install_effect_services need not outlive that call. The
// calls made through it here test their pointer first; a new call needs the same test.
EffectServices gServices;

enum : int { kBusyCursor = 4, kArrowCursor = -1 };
enum : short { kOK = 1, kCancel = 2, kPreviewItem = 3 };
enum : short { kGeneralMessages = 1, kNoMemory = 11, kSliderLabels = 2 };

void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

void memory_alert() {
    if (gServices.stop_alert) gServices.stop_alert(kGeneralMessages, kNoMemory);
}

// The edges are not put back in order, so an area wholly outside comes out inverted: rows 120 to
// 150 of a picture 100 high become top 120, bottom 100. Callers rely on EmptyRect to catch that.
Rect clipped(Rect r, short height, short width) {
    r.top = std::max<short>(r.top, 0);
    r.left = std::max<short>(r.left, 0);
    r.bottom = std::min(r.bottom, height);
    r.right = std::min(r.right, width);
    return r;
}

}  // namespace

// A null table resets each service to its default instead of keeping the previous set.
void install_effect_services(const EffectServices* services) { gServices = services ? *services : EffectServices{}; }
const EffectServices& effect_services() { return gServices; }

// At most one of the two results is true, since both hang on the one kind. A channel or layer mask
// is a plane of its own and must exist to count; the floater's transparency lies in the top byte
// of the layer's pixels, so no plane is looked for. Either output pointer may be null.
void effect_mask_targets(canvas* doc, bool* channel, bool* mask_byte) {
    const mask_entry* m = doc ? doc->selected_mask : nullptr;
    const bool plane = m && m->mask &&
                       (m->kind == kMaskCanvasChannel || m->kind == kMaskLayerChannel || m->kind == kMaskLayerMask);
    if (channel) *channel = plane;
    if (mask_byte) *mask_byte = m && m->kind == kMaskFloaterTransparency;
}

// Returns false when there is no document, the layer is a group, the layer could not be committed
// to plain pixels, or the area is empty. The run is reset first, so after a failure it may be only
// partly filled and must not be used. On success rect is in the target's own pixels and doc_rect
// in the document's.
bool effect_target(EffectRun& run, bool played_back, bool always_ask) {
    run = EffectRun{};
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    run.doc = doc;
    effect_mask_targets(doc, &run.channel, &run.mask_byte);
    bool whole = false, to_layer = false;
    if (doc->edit_area) {
        is_selection_effect(doc, &whole, &to_layer, nullptr, nullptr, false);
    } else {  // no window to select in: the whole document or layer
        whole = true;
        to_layer = doc->floating_picture != nullptr;
        const Rect b = to_layer ? doc->floating_picture->bounds : Rect{0, 0, doc->height, doc->width};
        doc->selection_rect = b;
        const cruiser* f = doc->floating_picture;
        const short dh = f ? f->origin_h : 0, dv = f ? f->origin_v : 0;
        // The same area counted from the layer's origin: with origin_v 20 and origin_h 30, a top
        // left of (25, 40) in the document becomes (5, 10). With no floating picture both offsets
        // are 0 and the two rectangles agree.
        doc->selection_layer_rect = {short(b.top - dv), short(b.left - dh), short(b.bottom - dv), short(b.right - dh)};
    }
    // A selected canvas channel keeps the document as the target.
    if (doc->selected_mask && doc->selected_mask->kind == kMaskCanvasChannel) to_layer = false;
    // Anything short of the whole area needs the selection applied to each row. That also keeps
    // effect_rows off its threaded path.
    run.masked = !whole;
    run.to_layer = to_layer && doc->floating_picture;
    run.doc_rect = clipped(doc->selection_rect, doc->height, doc->width);
    if (!run.to_layer) {
        run.target = doc;
        run.rect = run.doc_rect;
        // Transparency in the top byte is a property of layers; on the document the flag would
        // direct the rule at a byte that is not opacity.
        run.mask_byte = false;
        return !EmptyRect(&run.rect);
    }
    cruiser* l = doc->floating_picture;
    if (l->kind == kCruiserGroup) return false;
    // A layer that is not a plain picture, or an image layer whose ref_kind is not 0, has to be
    // committed before its pixels can be changed. The second argument is false only for a
    // played-back run without always_ask.
    const auto* image = dynamic_cast<layer*>(l);
    if (l->kind != kCruiserPicture || (image && image->ref_kind != 0)) {
        if (!gServices.commit_layer || !gServices.commit_layer(l, always_ask || !played_back)) return false;
        // The commit replaces the layer.
        l = doc->floating_picture;
        if (!l || l->kind != kCruiserPicture) return false;
        // The selection was measured against the layer that has just been replaced, so its
        // rectangles and the whole flag are worked out again before they are used.
        is_selection_effect(doc, &whole, &to_layer, nullptr, nullptr, false);
        run.masked = !whole;
    }
    run.target = static_cast<picture*>(l);
    // In the layer's own pixels, which may reach past its bounds.
    run.rect = clipped(doc->selection_layer_rect, run.target->height, run.target->width);
    return !EmptyRect(&run.rect);
}

// The record covers run.rect as it stands now, so any growth by effect_grow_layer_run has to come
// first; pixels changed outside the rectangle would not be covered by it.
void effect_open_undo(const EffectRun& run, short token, bool inner) {
    Rect r = run.rect;
    // Sizes the team for the copying by the same rule as the pixel pass; the setting lasts until
    // this function returns.
    const UndoSaveTeam team(effect_rows_workers(long(r.right) - r.left, long(r.bottom) - r.top));

    if (run.to_layer) {
        if (inner) save_floating_for_undo_inner(run.doc, &r, run.channel, token);
        else save_floating_for_undo(run.doc, &r, token);
    } else {
        if (inner) save_for_undo_inner(run.doc, &r, run.channel, token);
        else save_for_undo(run.doc, &r, token);
    }
    // Fade has nothing to take back from a change of the mask bytes alone.
    undo_stack_entry* e = run.doc ? newest_entry(&run.doc->undo_queue) : nullptr;
    // The token is compared because the newest entry may belong to another operation, which must
    // not be marked.
    if (e && run.mask_byte && e->name_token == token) e->mask_only = 1;
}

// Widens both rectangles of a layer run by the same distance, each held to its own limits: rect to
// the layer's pixels, doc_rect to the part of the layer that lies on the document. Runs on the
// document itself are left alone.
void effect_grow_layer_run(EffectRun& run, long by) {
    if (!run.to_layer || !run.target || !run.doc) return;
    // The sums are made in long and clamped before they are narrowed, so a large distance cannot
    // wrap a short. A top of 5 grown by 20 gives -15 and is held at within.top.
    auto grown = [by](const Rect& r, const Rect& within) {
        return Rect{short(std::max<long>(r.top - by, within.top)), short(std::max<long>(r.left - by, within.left)),
                    short(std::min<long>(r.bottom + by, within.bottom)),
                    short(std::min<long>(r.right + by, within.right))};
    };
    // The layer's pixel (0, 0) lies at (dv, dh) of the document.
    const short dv = short(run.doc_rect.top - run.rect.top), dh = short(run.doc_rect.left - run.rect.left);
    run.rect = grown(run.rect, Rect{0, 0, run.target->height, run.target->width});
    // For example, a layer 100 rows high whose first row is document row 250 covers 250 to 350; in
    // a document 300 high, within ends at 300 and doc_rect cannot grow below that.
    const Rect extent{dv, dh, short(dv + run.target->height), short(dh + run.target->width)};
    const Rect docs{0, 0, run.doc->height, run.doc->width};
    Rect within{0, 0, 0, 0};
    SectRect(&extent, &docs, &within);
    run.doc_rect = grown(run.doc_rect, within);
}

// One worker inside a parallel region, so that teams do not nest; then a size set by the caller;
// then a choice by area. The limit is 65536 pixels: 256 by 256 gets the team, 256 by 255 stays on
// one thread.
int effect_rows_workers(long width, long rows) {
    if (omp_in_parallel()) return 1;
    if (const int set = TeamSizeSet()) return set;
    return width * rows < (1L << 16) ? 1 : WorkerTeam();
}

// True only for an area that is not empty and lies wholly within the picture, which the banded
// pass requires because it works on the tiles themselves.
bool effect_rect_inside(const picture* p, const Rect& r) {
    return p && r.top >= 0 && r.left >= 0 && r.bottom <= p->height && r.right <= p->width &&
           r.top < r.bottom && r.left < r.right;
}

// The calling thread waits here for the others, yielding between looks, and returns whether a stop
// was asked. With ended given, a stop leaves the loop at once; without it nobody can be told to
// stop, so the wait goes on until done reaches rows. Progress is a 16.16 fraction: 300 of 1200
// rows gives 16384.
bool effect_report_rows(const std::atomic<long>& done, long rows, const std::atomic<bool>* ended) {
    bool asked = false;
    for (long d; (d = done.load(std::memory_order_relaxed)) < rows && !(ended && ended->load());
         std::this_thread::yield())
        if (wk_fraction(int(d * 65536L / rows), true)) {
            asked = true;
            if (ended) break;
        }
    return asked;
}

namespace {

// The rows of rect of target through a banded rule, on a team: each tile's part is one piece,
// taken by one thread alone (its first write completes the tile's undo copy, which two writers
// would not do safely), and changed in the tile where it lies. A record that waits for the
// target's tiles gets each from the thread about to change it: the change then reads the tile
// from the cache the copy brought it into, and the team wakes once for both. The threads take a
// core each while the pass lasts, so that none shares one with another. The calling thread
// takes the first piece, reports the rows done until the last and takes a stop; the other
// threads leave their pieces at its word.
RowsEnd banded_rows(picture* target, const Rect& rect, bool mask_byte, const EffectRule& rule,
                    int workers) {
    canvas* doc = canvas::main_buffer;
    // True when the open record still waits for this target's tiles. Each tile must then be copied
    // before its first change, which the loop below does piece by piece.
    const bool save_tiles = colour_unsaved_for_undo(doc, target);
    std::atomic<bool> unsaved{false};
    const int pieces = tile_pieces(rect);
    // A row is counted once for each tile column it crosses, as each piece counts its own: 100
    // rows over three columns make 300. The progress fraction and the end of effect_report_rows
    // both depend on this total matching what the pieces add to done.
    const long rows =
        long(rect.bottom - rect.top) * ((rect.right - 1) / kTileSize - rect.left / kTileSize + 1);
    workers = std::min(workers, pieces);
    std::atomic<long> done{0};
    std::atomic<bool> stop{false}, short_of_memory{false};
    auto change = [&](UInt32* run, long count, short v, short h) {
        if (rule.apply_at)
            rule.apply_at(rule.context, run, count, v, h);
        else
            rule.apply(rule.context, run, count, mask_byte);
    };
    // A stop already asked for ends the run before any row changes.
    if (!rule.silent && wk_fraction(0, true)) stop = true;
    // Starts at 1 because piece 0 is set aside for the calling thread; the later pieces go to
    // whichever thread asks next.
    std::atomic<int> next{1};
    const WorkerTeamHold team_hold(workers);
    const TeamCores cores(workers);
#pragma omp parallel num_threads(workers)
    {
        const OnTeamCore own_core(cores, omp_get_thread_num());
        // Used only when a tile's rows cannot be changed in place. Each thread makes its own at
        // first need and keeps it for its later pieces.
        std::unique_ptr<UInt32[]> row;
        for (int i = first_piece(next); i < pieces; i = next.fetch_add(1)) {
            // After a stop the remaining pieces are still drawn from the counter but passed over
            // unchanged.
            if (stop.load(std::memory_order_relaxed)) continue;
            const TilePiece p = tile_piece(rect, i);
            // A copy that fails does not end the pass. It is noted here and counted once after the
            // threads have joined, however many tiles failed.
            if (save_tiles && !save_colour_tile_for_undo(doc, target, p.col, p.row))
                unsaved.store(true, std::memory_order_relaxed);
            const short n = short(p.right - p.left);
            const bool reports = omp_get_thread_num() == 0 && !rule.silent;
            long local = 0;
            auto one = [&](UInt32* run, short y) {
                change(run, n, y, p.left);
                // The count is shared once a piece; the calling thread adds its own rows so far.
                ++local;
                // The row in hand is already in local, hence the minus 1: it is reported as under
                // way, and the fraction stays below the full 65536.
                if (reports && wk_fraction(int((done.load(std::memory_order_relaxed) + local - 1) *
                                               65536L / rows),
                                           true))
                    stop = true;
                return !stop.load(std::memory_order_relaxed);
            };
            if (!each_piece_row(target->pd, p, true, one)) {
                if (!row) row.reset(new (std::nothrow) UInt32[kTileSize]);
                if (!row) {
                    // Raising stop as well makes the other threads leave their pieces, and takes
                    // the calling thread out of its wait for rows that will never be counted.
                    short_of_memory = stop = true;
                    continue;
                }
                for (short y = p.top; y < p.bottom; ++y) {
                    RIP_pb_get(target->pd, y, p.left, n, row.get());
                    // The changed row is written back even when a stop was just asked, and only
                    // then is the loop left; the undo after the pass takes it back with the rest.
                    const bool more = one(row.get(), y);
                    RIP_pb_put(target->pd, y, p.left, n, row.get());
                    if (!more) break;
                }
            }
            // Added once a piece and not once a row, so that the threads do not contend for the
            // counter.
            done.fetch_add(local, std::memory_order_relaxed);
        }
        if (omp_get_thread_num() == 0 && !rule.silent && effect_report_rows(done, rows, &stop))
            stop = true;
    }
    // The pieces a stop left were not changed: the record holds every tile that was.
    if (save_tiles) colour_tiles_saved_for_undo(doc, target);
    if (unsaved) ++undo_errors_in_operation;
    const DocumentServices& ds = document_services();
    if (!rule.silent && ds.wk_done) ds.wk_done();
    if (short_of_memory) memory_alert();
    // A silent run is not undone here: its caller learns from the result that the rows may be
    // changed only in part.
    if (stop && !rule.silent) undo(true);
    // Memory is tested first, because a shortage sets stop too and would otherwise be returned as
    // Stopped.
    return short_of_memory ? RowsEnd::NoMemory : stop ? RowsEnd::Stopped : RowsEnd::Done;
}

}  // namespace

// The contents are not initialised, so a row must be filled before it is read. Null covers a count
// of 0 or less, a refused allocation and a failed one; nothing is thrown.
std::unique_ptr<UInt32[]> effect_row_buffer(long count) {
    if (count <= 0 || AllocationRefused("effect rows")) return nullptr;
    return std::unique_ptr<UInt32[]>(new (std::nothrow) UInt32[size_t(count)]);
}

// Opens the progress display, which the code that ends the pass has to close with wk_done. Without
// a string service the title is empty.
void effect_progress_start(short title) {
    const DocumentServices& ds = document_services();
    set_cursor(kBusyCursor);
    unsigned char name[256] = {0};
    if (ds.get_index_string) ds.get_index_string(name, kGeneralMessages, title);
    if (ds.wk_start) ds.wk_start(name);
}

// Runs the rule over rect and says how the pass ended. A preview writes only to the preview's
// buffer and leaves the target alone. A stopped run that is not silent has already been undone on
// return, so the caller must neither finish nor record it. An empty area, a missing target or a
// rule without a routine counts as Done.
RowsEnd effect_rows(picture* target, const Rect& rect, bool masked, bool preview, short title,
                    const EffectRule& rule) {
    const short width = short(rect.right - rect.left), height = short(rect.bottom - rect.top);
    if (!target || width <= 0 || height <= 0 || (!rule.apply && !rule.apply_at)) return RowsEnd::Done;
    std::unique_ptr<UInt32[]> fresh = effect_row_buffer(width);
    std::unique_ptr<UInt32[]> old = effect_row_buffer(width);
    if (!fresh || !old) {
        // The record may still be waiting for tiles; it is settled here before undo is asked to
        // take it back.
        if (!preview) colour_tiles_saved_for_undo(canvas::main_buffer, target);
        memory_alert();
        // The run ends as a stopped one: nothing kept in undo, nothing recorded.
        if (!preview && !rule.silent) undo(true);
        return RowsEnd::NoMemory;
    }
    canvas* doc = canvas::main_buffer;
    bool channel = false, mask_byte = false;
    if (rule.honours_masks) effect_mask_targets(doc, &channel, &mask_byte);
    // Needs no further test: channel is true only when the document has a selected mask with a
    // plane.
    user_mask* plane = channel ? doc->selected_mask->mask : nullptr;
    const DocumentServices& ds = document_services();
    UInt32* dst = nullptr;
    if (preview) {
        dst = preview_write_start();
        if (!dst) return RowsEnd::Done;
    } else if (!rule.silent) {
        effect_progress_start(title);
    }
    // The threaded pass changes whole rows of tiles in place, so it is closed to previews, to mask
    // planes and to partial selections, which need the old pixels beside the new. The rule must
    // also allow it through banded.
    if (rule.banded && !preview && !plane && !masked && target->pd.valid() &&
        effect_rect_inside(target, rect)) {
        // On one worker as well: the tiles are changed where they lie, not copied out and back.
        return banded_rows(target, rect, mask_byte, rule, effect_rows_workers(width, height));
    }
    // Row by row, the record's tiles are saved before the first change.
    if (!preview) save_colour_for_undo(doc, target);
    UInt32* row = fresh.get();
    for (short r = rect.top; r < rect.bottom; ++r) {
        if (plane) {
            if (masked) RIP_pb_get(target->pd, r, rect.left, width, row);
            get_mask_span(plane, r, rect.left, width, row, 0);
        } else {
            RIP_pb_get(target->pd, r, rect.left, width, row);
        }
        // The rule overwrites row, and restore_frisket_mask needs the pixels from before it to
        // bring back what the selection protects.
        if (masked) std::copy(row, row + width, old.get());
        if (rule.apply_at) rule.apply_at(rule.context, row, width, r, rect.left);
        else rule.apply(rule.context, row, width, mask_byte);
        if (masked) restore_frisket_mask(target, r, rect.left, width, row, old.get(), mask_byte);
        if (preview) {
            for (short i = 0; i < width; ++i) {
                const UInt32 w = row[i];
                // The preview takes colours, so a mask value or an opacity is spread over the
                // three channels as a grey: 0x80 becomes 0x808080.
                dst[i] = plane ? (w & 0xFF) * 0x010101u : mask_byte ? (w >> 24) * 0x010101u : w;
            }
            // The distance to the next scan is whatever the call returns, which need not be width.
            dst += preview_write_next_scan(dst, width);
            continue;
        }
        if (plane) put_mask_span(plane, r, rect.left, width, row, 0);
        else RIP_pb_put(target->pd, r, rect.left, width, row);
        // Asked after the row is stored, so a stop always finds whole rows in the target. Row 50
        // of 200 reports 16384, a quarter of 65536.
        if (!rule.silent && wk_fraction(int((long(r) - rect.top) * 65536L / height), true)) {
            if (ds.wk_done) ds.wk_done();
            undo(true);
            return RowsEnd::Stopped;
        }
    }
    if (preview) preview_write_end(dst, height);
    else if (!rule.silent && ds.wk_done) ds.wk_done();
    return RowsEnd::Done;
}

// Closes a run whose pixels are in place. The layer's content is brought up to date before the
// undo record is closed, and the script recording comes last, so that only a completed effect is
// recorded. The layer is addressed by rect, the redraw by doc_rect.
void effect_finish(const EffectRun& run, void (*record)()) {
    if (run.to_layer) cover_layer_content(run.target, run.rect);
    done_with_undo();
    Rect r = run.doc_rect;
    inval_picture_rect(run.doc, &r);
    run.doc->changed = true;
    if (gServices.menu_update) gServices.menu_update();
    if (record) record();
}

namespace {

// The dialog now open, or null. The toolbox calls the drawing and filter routines without context,
// so they find the spec here; run_effect_dialog puts back the outer dialog's values when it ends.
const EffectDialog* gDialog = nullptr;
DialogRef gDialogRef = nullptr;
bool gMasked = false;
Rect gPreviewRect{0, 0, 0, 0};

// The document shows the effect while its dialog is open: the preview's routine is run over the
// whole area into the target itself, whose own pixels there are kept and put back before the
// routine runs again and when the dialog closes (OK then runs the effect on them for real).
struct DocumentPreview {
    canvas* doc = nullptr;
    picture* target = nullptr;
    Rect rect{0, 0, 0, 0};
    // Whole pixels, top byte included, packed row after row without padding. Empty means that
    // nothing has been kept yet.
    std::vector<UInt32> kept;
    // True only while the target holds the effect's pixels in place of its own.
    bool shown = false;
};
// Points at a local of run_effect_dialog, so it has to be put back before that function returns.
DocumentPreview* gShown = nullptr;

// Expects the rows packed to the width of r: with w 40, the third row starts at element 80.
void put_area(picture* p, const Rect& r, const UInt32* rows) {
    const short w = short(r.right - r.left);
    for (short y = r.top; y < r.bottom; ++y)
        RIP_pb_put(p->pd, y, r.left, w, const_cast<UInt32*>(rows) + size_t(y - r.top) * size_t(w));
}

// A layer's rectangle is in its own pixels and has to be moved by the layer's origin before the
// document can be redrawn there.
void inval_shown(const DocumentPreview& d) {
    Rect r = d.rect;
    if (d.target != d.doc) OffsetRect(&r, d.target->origin_h, d.target->origin_v);
    inval_picture_rect(d.doc, &r);
}

// May be called at any time: without a shown preview it does nothing. The kept pixels stay for the
// next showing, which covers the same area.
void document_preview_take_back() {
    if (!gShown || !gShown->shown) return;
    put_area(gShown->target, gShown->rect, gShown->kept.data());
    gShown->shown = false;
    inval_shown(*gShown);
}

// Collects the routine's output first and writes it to the target only once it is complete, so a
// failed capture leaves the document untouched.
void document_preview_show() {
    DocumentPreview* d = gShown;
    if (!d || !d->doc || !d->target || !d->target->pd.valid() || !gDialog || !gDialog->preview ||
        !gDialog->on_document)
        return;
    Rect r{0, 0, 0, 0};
    if (!preview_capture_begin(&r)) return;
    gDialog->preview(d->target, r, gMasked);
    std::vector<UInt32> out;
    if (!preview_capture_end(out)) return;
    // Filled at the first showing only, while the target still has its own pixels. The read must
    // come before put_area below, or the effect's pixels would be kept as the originals.
    if (d->kept.empty()) {
        try {
            d->kept.resize(out.size());
        } catch (const std::bad_alloc&) {
            return;
        }
        const short w = short(r.right - r.left);
        for (short y = r.top; y < r.bottom; ++y)
            RIP_pb_get(d->target->pd, y, r.left, w, d->kept.data() + size_t(y - r.top) * size_t(w));
        d->rect = r;
    }
    // An area other than the kept one could not be put back afterwards, so it is not shown.
    if (d->rect.top != r.top || d->rect.left != r.left || d->rect.bottom != r.bottom || d->rect.right != r.right)
        return;
    // The canvas's top byte is no colour of the effect's: it stays as it was.
    if (d->target->is_document)
        for (size_t k = 0; k < out.size(); ++k) out[k] = (d->kept[k] & 0xFF000000u) | (out[k] & 0x00FFFFFFu);
    put_area(d->target, r, out.data());
    d->shown = true;
    inval_shown(*d);
    // A slider's tracking and the arrows' repeat take no events: the document's window is drawn
    // here, so that each step shows on it while the button is held. Drawing the dialog may
    // render its preview again, which draws nothing more.
    static bool drawing = false;
    // A nested call gets this far with its pixels already in the target; only the second round of
    // drawing is skipped.
    if (drawing || !gDialogRef) return;
    drawing = true;
    DrawWaitingUpdates(gDialogRef, gServices.modal_event);
    drawing = false;
}

// The preview item: the effect's own routine over the part in view.
void draw_preview_item(DialogRef, DialogItemIndex item) {
    if (!gDialog || item != gDialog->preview_item || !gDialog->preview) return;
    set_cursor(kBusyCursor);
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    // p stays null unless preview_clip_rect names a picture; the routine is then skipped, but the
    // item is still drawn.
    if (p) gDialog->preview(p, visible, gMasked);
    set_cursor(kArrowCursor);
    draw_preview();
}

// The press comes in global coordinates and the preview's box in the dialog's, so the port is
// switched for the conversion and then put back for whoever set it.
bool in_preview(DialogRef dialog, const EventRecord& e) {
    WindowRef w = nullptr;
    if (FindWindow(e.where, &w) != inContent || w != GetDialogWindow(dialog)) return false;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(dialog);
    Point local = e.where;
    GlobalToLocal(&local);
    SetPort(saved);
    return PtInRect(local, &gPreviewRect);
}

// Set when the program's event handler asks for the dialog to end. run_effect_dialog then closes
// as for Cancel, whatever item was hit.
bool gEnded = false;

// The last press the dialog's filter saw, in the dialog's coordinates.
Point gPress{0, 0};
// Tells whose coordinates gPress is in. It is cleared when that dialog closes, so that a later
// dialog at the same address does not inherit an old press.
DialogRef gPressDialog = nullptr;

void keep_press(DialogRef dialog, const EventRecord& e) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(dialog);
    gPress = e.where;
    GlobalToLocal(&gPress);
    SetPort(saved);
    gPressDialog = dialog;
}

// The events the dialog does not take go to the rest of the program; a press in the preview
// pans it.
Boolean effect_filter(DialogRef dialog, EventRecord* e, DialogItemIndex* hit) {
    // Comes before any handler, so that effect_press_point gives the place of the press even if
    // the mouse has moved on by the time the item is handled.
    if (e->what == mouseDown) keep_press(dialog, *e);
    if (e->what == nullEvent) {
        preview_null_event(e);
        // An idle routine that returns true has used the event, and the program's handler is not
        // called for it.
        if (gDialog && gDialog->idle && gDialog->idle(dialog, *e)) return false;
        // A false return from the service means that the dialog must not go on.
        if (gServices.modal_event && !gServices.modal_event(e, dialog)) {
            gEnded = true;
            *hit = kCancel;
            return true;
        }
        if (gServices.modal_event && gDialog && gDialog->after_modal_event) gDialog->after_modal_event(dialog);
        return false;
    }
    // Reporting the preview item tells ModalDialog that the key is dealt with; the loop in
    // run_effect_dialog passes over that item, so nothing more happens.
    if ((e->what == keyDown || e->what == autoKey) && gDialog && gDialog->key && gDialog->key(dialog, *e)) {
        *hit = gDialog->preview_item;
        return true;
    }
    // Placed after the effect's own key routine, which therefore still sees the keystroke.
    if (effect_drop_control_enter(e)) return false;
    if (e->what == mouseDown && in_preview(dialog, *e)) {
        // The effect may claim the press for itself, such as to set a point; only an unclaimed one
        // pans the preview.
        if (gDialog && gDialog->preview_press && gDialog->preview_press(dialog, *e)) {
            *hit = gDialog->preview_item;
            return true;
        }
        preview_mouse_down(e);
        *hit = gDialog ? gDialog->preview_item : kPreviewItem;
        return true;
    }
    // An update event carries its window in message. Those of other windows go to the program, as
    // the dialog would not draw them.
    if (e->what == updateEvt && reinterpret_cast<WindowRef>(e->message) != GetDialogWindow(dialog)) {
        if (gServices.modal_event) gServices.modal_event(e, dialog);
        if (gServices.modal_event && gDialog && gDialog->after_modal_event) gDialog->after_modal_event(dialog);
        return false;
    }
    return false;
}

}  // namespace

DialogRef effect_dialog() { return gDialogRef; }

// Gives the kept press when it belongs to d, otherwise the mouse as it is now. In the second case
// the port is left on the dialog.
Point effect_press_point(DialogRef d) {
    if (d && d == gPressDialog) return gPress;
    SetPortDialogPort(d);
    Point where{0, 0};
    GetMouse(&where);
    return where;
}

void effect_draw_preview() {
    if (gDialog && gDialogRef) draw_preview_item(gDialogRef, gDialog->preview_item);
}

// out needs room for 256 bytes: a Pascal string holds up to 255 characters, and the closing zero
// is added after them.
void effect_item_text(DialogRef d, short item, char* out) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, item, &kind, &h, &box);
    Str255 text{0};
    GetDialogItemText(h, text);
    std::memcpy(out, text + 1, text[0]);
    out[text[0]] = 0;
}

// Text past 255 bytes is cut, because the Pascal string has a single length byte: "50" is stored
// as 2, '5', '0'.
void effect_set_item_text(DialogRef d, short item, const char* text) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, item, &kind, &h, &box);
    Str255 p{0};
    const size_t n = std::min<size_t>(std::strlen(text), 255);
    p[0] = UInt8(n);
    std::memcpy(p + 1, text, n);
    SetDialogItemText(h, p);
}

// Returns true only for an accepted OK. It does not run the effect for real: the caller does that
// afterwards, on pixels that have been put back. spec and run must stay alive throughout, since
// the callbacks reach spec through gDialog.
bool run_effect_dialog(const EffectDialog& spec, const EffectRun& run) {
    set_cursor(kArrowCursor);
    DialogRef d = gServices.centered_dialog ? gServices.centered_dialog(spec.id) : nullptr;
    if (!d) {
        if (spec.no_dialog_alert && gServices.stop_alert) gServices.stop_alert(kGeneralMessages, spec.no_dialog_alert);
        return false;
    }
    SetPortDialogPort(d);
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, spec.preview_item, &kind, &h, &box);
    // For a user item the handle slot holds the drawing routine, which is why a procedure is
    // passed as a Handle.
    SetDialogItem(d, spec.preview_item, kind, reinterpret_cast<Handle>(NewUserItemUPP(draw_preview_item)), &box);
    gPreviewRect = box;
    const EffectDialog* outer = gDialog;
    const DialogRef outer_ref = gDialogRef;
    const bool outer_masked = gMasked;
    gDialog = &spec;
    gDialogRef = d;
    gMasked = run.masked;
    DocumentPreview shown;
    shown.doc = run.doc;
    shown.target = run.target;
    DocumentPreview* const outer_shown = gShown;
    gShown = &shown;
    // The routine reads the target's own pixels, not the last preview shown in them; what it
    // drew the document shows.
    preview_set_document_hooks(document_preview_take_back, document_preview_show);
    // The order matters. The target's own pixels go back while gShown still points at this
    // dialog's record, and spec.closing is called before the dialog is disposed of, so it can
    // still use its items. The outer dialog's state returns last.
    auto close = [&] {
        document_preview_take_back();
        gShown = outer_shown;
        preview_set_document_hooks(outer_shown ? document_preview_take_back : nullptr,
                                   outer_shown ? document_preview_show : nullptr);
        preview_term();
        if (spec.closing) spec.closing(d);
        DisposeDialog(d);
        if (gPressDialog == d) gPressDialog = nullptr;
        if (gServices.modal_menus) gServices.modal_menus(false);
        gDialog = outer;
        gDialogRef = outer_ref;
        gMasked = outer_masked;
    };
    Rect area = run.rect;
    if (!preview_init(d, run.target, &area, &box, spec.modmask, false, false)) {
        gShown = outer_shown;
        preview_set_document_hooks(outer_shown ? document_preview_take_back : nullptr,
                                   outer_shown ? document_preview_show : nullptr);
        preview_term();
        if (spec.closing) spec.closing(d);
        DisposeDialog(d);
        gDialog = outer;
        gDialogRef = outer_ref;
        gMasked = outer_masked;
        if (spec.no_preview_alert && gServices.stop_alert) gServices.stop_alert(kGeneralMessages, spec.no_preview_alert);
        return false;
    }
    set_cursor(kArrowCursor);
    ShowWindow(GetDialogWindow(d));
    if (spec.fill) spec.fill(d);
    if (spec.ready && !spec.ready()) {
        close();
        return false;
    }
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    if (gServices.modal_menus) gServices.modal_menus(true);
    // Called once the dialog is filled and ready, so the settings that spec.restore brings back on
    // Cancel are those it opened with. The earlier failure paths do not call restore.
    if (spec.keep) spec.keep();
    gEnded = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(effect_filter, &hit);
        if (hit == kOK && !gEnded) {
            // A refusal leaves the dialog open, so that the user can correct an entry.
            if (spec.accept && !spec.accept(d)) continue;
            close();
            return true;
        }
        if (hit == kCancel || hit <= 0 || gEnded) {
            if (spec.restore) spec.restore();
            close();
            return false;
        }
        if (hit == spec.preview_item) continue;
        // An item routine returns true when the picture would change; false spares a new
        // rendering.
        if (spec.item && spec.item(d, hit)) preview_inval();
    }
}

// --- The parts of an effect's dialog

Rect effect_item_box(DialogRef d, short item) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &kind, &h, &box);
    return box;
}

void effect_user_item(DialogRef d, short item, UserItemProcPtr proc, const Rect* box) {
    const Rect b = box ? *box : effect_item_box(d, item);
    SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(NewUserItemUPP(proc)), &b);
}

// Character code 3 is Enter, which a modal dialog takes as its default button, and Control-C
// produces the same code. With Control held the event is turned into a null event, so the key
// cannot press OK.
bool effect_drop_control_enter(EventRecord* e) {
    if (!e || (e->what != keyDown && e->what != autoKey) || (e->message & charCodeMask) != 0x03 ||
        !(e->modifiers & controlKey))
        return false;
    e->what = nullEvent;
    e->message = 0;
    return true;
}

// True for events that a dialog should leave to the program: a press outside its window, a null
// event, or an update of another window.
bool effect_event_elsewhere(DialogRef d, const EventRecord* e) {
    if (!e) return false;
    if (e->what == mouseDown) {
        WindowRef w = nullptr;
        FindWindow(e->where, &w);
        return w != GetDialogWindow(d);
    }
    return e->what == nullEvent || (e->what == updateEvt && reinterpret_cast<WindowRef>(e->message) != GetDialogWindow(d));
}

// local receives the point for any press, also one that misses the item. The port is left on the
// dialog.
bool effect_item_pressed(DialogRef d, const EventRecord* e, short item, Point* local) {
    if (!d || !e || e->what != mouseDown) return false;
    SetPortDialogPort(d);
    Point p = e->where;
    GlobalToLocal(&p);
    const Rect box = effect_item_box(d, item);
    if (local) *local = p;
    return PtInRect(p, &box);
}

namespace {

// The rows belong to the caller and are only pointed at, because fields_follow and
// draw_slider_item receive no row. They must live until effect_dispose_sliders.
EffectSliderRow* gRows = nullptr;
int gRowCount = 0;
DialogRef gRowsDialog = nullptr;

// A row's field shows its copy: a percentage or the value, to the readout's decimals.
void show_field(DialogRef d, EffectSliderRow& r) {
    // Rounding precedes the formatting: a copy of 32768 in a percentage row is 0.5, times 100, and
    // shows "50". Any decimals value other than 0 and 1 gives two places.
    const double places = r.decimals == 0 ? 1 : r.decimals == 1 ? 10 : 100;
    const double v = double(*r.copy) / 65536.0 * (r.percent ? 100.0 : 1.0);
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(v * places) / places + 0.0);  // never "-0"
    effect_set_item_text(d, r.field, text);
    // Remembers which value the text stands for, so that fields_follow rewrites only rows that
    // have moved.
    r.shown = *r.copy;
}

// The number in a row's field as the row's 16.16 value, held to its range; false when there is
// none.
bool field_value(DialogRef d, const EffectSliderRow& r, SInt32* out) {
    char c[256];
    effect_item_text(d, r.field, c);
    char* end = nullptr;
    const double v = std::strtod(c, &end);
    if (end == c || !std::isfinite(v)) return false;
    // "12.5" in a percentage row is 0.125, or 8192 in 16.16. The clamp is made on the double,
    // before the cast, so a huge entry cannot overflow SInt32.
    const double fixed = std::round(v / (r.percent ? 100.0 : 1.0) * 65536.0);
    *out = SInt32(std::clamp(fixed, double(r.min), double(r.max)));
    return true;
}

// The change procedure of rows with a field: the fields follow the dragged slider, then the
// row's own change runs.
void fields_follow() {
    for (int i = 0; i < gRowCount; ++i) {
        EffectSliderRow& r = gRows[i];
        if (!r.field || !r.copy || *r.copy == r.shown) continue;
        show_field(gRowsDialog, r);
        if (r.change) r.change();
    }
}

void draw_slider_item(DialogRef, DialogItemIndex item) {
    for (int i = 0; i < gRowCount; ++i)
        if (gRows[i].item == item && gRows[i].slider && gServices.slider_draw) gServices.slider_draw(gRows[i].slider);
}

Rect item_box(DialogRef d, short item) { return effect_item_box(d, item); }

void set_user_item(DialogRef d, short item, UserItemProcPtr proc) { effect_user_item(d, item, proc); }

}  // namespace

// Adds a half and cuts off the fraction: 0.1 gives 6553.6, then 6554.1, and so 6554.
SInt32 effect_fixed(double value) { return SInt32(value * 65536.0 + 0.5); }

bool effect_make_sliders(DialogRef d, EffectSliderRow* rows, int count) {
    gRows = rows;
    gRowCount = count;
    gRowsDialog = d;
    short labels[16];
    // At most 16 labels are handed over with each slider; rows beyond that still get their
    // sliders.
    const int n = std::min(count, 16);
    for (int i = 0; i < n; ++i) labels[i] = rows[i].label;
    bool made = true;
    for (int i = 0; i < count; ++i) {
        EffectSliderRow& r = rows[i];
        set_user_item(d, r.item, draw_slider_item);
        // A row with a text field gets a bare slider with fields_follow as its change routine,
        // which updates the field and then calls the row's own change. Otherwise the slider shows
        // its own readout and calls r.change directly.
        if (r.field && gServices.slider_make_bare) {
            r.slider = gServices.slider_make_bare(d, r.item, kSliderLabels, r.label, labels, n,
                                                  r.min, r.max, r.copy, r.step, fields_follow);
            show_field(d, r);
        } else {
            r.slider =
                gServices.slider_make
                    ? gServices.slider_make(d, r.item, kSliderLabels, r.label, labels, n, r.min,
                                            r.max, r.copy, r.step, r.percent, r.change)
                    : nullptr;
            if (r.field) show_field(d, r);
        }
        if (r.slider && r.degrees && gServices.slider_degrees) gServices.slider_degrees(r.slider);
        if (r.slider && r.decimals >= 0 && gServices.slider_decimals) gServices.slider_decimals(r.slider, r.decimals);
        // One failure does not end the loop; it only makes the result false, with a single alert.
        // The sliders that were made remain in their rows for effect_dispose_sliders.
        made = made && r.slider;
    }
    if (!made) memory_alert();
    for (int i = 0; i < count; ++i)
        if (rows[i].slider && gServices.slider_draw) gServices.slider_draw(rows[i].slider);
    return made;
}

namespace {

// Returns true only when the field holds a number that differs from the row's value. An empty or
// unreadable field leaves the value as it was. The text is not rewritten, and shown is set to
// match, so typing is not disturbed by fields_follow.
bool take_field(DialogRef d, EffectSliderRow& r) {
    SInt32 v = 0;
    if (!r.copy || !field_value(d, r, &v) || v == *r.copy) return false;
    *r.copy = v;
    r.shown = v;
    if (r.slider && gServices.slider_set) gServices.slider_set(r.slider, v);
    return true;
}

}  // namespace

// Handles a hit on either a row's field or its slider, and returns whether the setting changed or
// the click was taken, which is what the dialog's loop uses to renew the preview.
bool effect_slider_item(DialogRef d, EffectSliderRow* rows, int count, short item) {
    for (int i = 0; i < count; ++i) {
        EffectSliderRow& r = rows[i];
        if (r.field && r.field == item) return take_field(d, r);
        if (r.item != item || !r.slider || !gServices.slider_click) continue;
        SetPortDialogPort(d);
        const bool took = gServices.slider_click(r.slider, effect_press_point(d));
        // Catches a change that fields_follow has not already shown; when it has, shown equals the
        // copy and the text is left alone.
        if (took && r.field && r.copy && *r.copy != r.shown) show_field(d, r);
        return took;
    }
    return false;
}

// Brings the values into line with the numbers standing in the fields, for use before the settings
// are read.
void effect_take_slider_fields(DialogRef d, EffectSliderRow* rows, int count) {
    for (int i = 0; i < count; ++i)
        if (rows[i].field) take_field(d, rows[i]);
}

// Safe to repeat, as the pointers are cleared. The shared row list is dropped only if it is this
// one, so the rows of another dialog stay connected.
void effect_dispose_sliders(EffectSliderRow* rows, int count) {
    for (int i = 0; i < count; ++i) {
        if (rows[i].slider && gServices.slider_dispose) gServices.slider_dispose(rows[i].slider);
        rows[i].slider = nullptr;
    }
    if (gRows == rows) {
        gRows = nullptr;
        gRowCount = 0;
        gRowsDialog = nullptr;
    }
}

namespace {
// The popup last installed by effect_source_popup, or null; effect_source_respond works on this
// one alone.
void* gSourcePopup = nullptr;
}  // namespace

// Values 1 to builtin are the fixed choices. Higher ones stand for masks and count only while the
// mask can still be found, so a remembered choice may have stopped existing.
bool effect_source_exists(short value, short builtin) {
    if (value >= 1 && value <= builtin) return true;
    const short entry = effect_source_entry(value, builtin);
    return entry > 0 && get_indexed_mask(entry, false) != nullptr;
}

bool effect_source_popup(DialogRef d, short item, short label, short menu_id, short builtin, short* value,
                         const bool* offered) {
    gSourcePopup = nullptr;
    // A remembered mask that is gone falls back to the first built-in choice, before the menu is
    // shown with it.
    if (!effect_source_exists(*value, builtin)) *value = 1;
    MenuRef menu = GetMenu(menu_id);
    if (!menu) return false;
    stuff_mask_menu(menu);
    // offered is indexed from 0 and menu items from 1, so offered[2] being false disables item 3.
    // A null array leaves the built-in items as they are.
    for (short i = 0; offered && i < builtin; ++i)
        if (!offered[i]) DisableMenuItem(menu, MenuItemIndex(i + 1));
    if (!gServices.popup_install_menu) {
        DisposeMenu(menu);
        return false;
    }
    gSourcePopup = gServices.popup_install_menu(d, item, label, menu_id, menu, value);
    // The menu is disposed of here only when no popup was made; otherwise the popup goes on using
    // it.
    if (!gSourcePopup) DisposeMenu(menu);
    return gSourcePopup != nullptr;
}

bool effect_source_respond() {
    return gSourcePopup && gServices.popup_respond && gServices.popup_respond(gSourcePopup);
}

// Each 8-bit channel is widened by 0x101, so that 0xFF becomes 0xFFFF and 0x80 becomes 0x8080. The
// colour is painted one pixel inside the box to leave room for the black frame, and the caller's
// port is put back.
void effect_draw_swatch(DialogRef d, short item, UInt32 rgb) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    Rect box = item_box(d, item);
    InsetRect(&box, 1, 1);
    const RGBColor colour{UInt16((rgb >> 16 & 0xFF) * 0x101), UInt16((rgb >> 8 & 0xFF) * 0x101),
                          UInt16((rgb & 0xFF) * 0x101)};
    RGBForeColor(&colour);
    PaintRect(&box);
    InsetRect(&box, -1, -1);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    FrameRect(&box);
    SetPort(saved);
}

// Returns false and leaves *rgb alone when no colour was chosen. The top byte is dropped on the
// way in and out. The swatch is marked for redrawing, not drawn here.
bool effect_swatch_click(DialogRef d, short item, UInt32* rgb, short prompt) {
    UInt32 chosen = *rgb;
    if (!gServices.choose_colour || !gServices.choose_colour(*rgb & 0x00FFFFFFu, &chosen, prompt)) return false;
    *rgb = chosen & 0x00FFFFFFu;
    const Rect box = item_box(d, item);
    InvalWindowRect(GetDialogWindow(d), &box);
    return true;
}

void install_effect_script(script_handler handler) { add_script_handlers(&handler, 1); }
