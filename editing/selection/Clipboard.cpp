/*
 * Copies, cuts and clears the selection or the floating object of the main document, and records
 * and replays these commands as script tokens. copy() and copy_merged() go through prepare_copy,
 * which empties the old scrap, then build a new one and set scrap_cruiser when it is ready. cut()
 * removes pixels or objects only after copy() has succeeded, while clear() makes no copy. Both
 * hold script broadcasting and group their undo records while they work, and record their own
 * token once that hold has ended. Text being typed is offered to the text editor before any of
 * this.
 */
#include "editing/selection/Clipboard.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Duplicate.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/PaintBucket.h"
#include "editing/selection/DropFloaters.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/MaskedFill.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/text/CText.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// The scrap owns this object: dispose_scrap frees it, and null means that nothing is held.
cruiser* scrap_cruiser = nullptr;
std::vector<UInt8> scrap_vector_art;
bool private_scrap_write = false;

namespace {

// Entries may be null, so each is tested before it is called.
ClipboardServices g_services;

const DocumentServices& dsvc() { return document_services(); }

// Top byte 255 is full transparency in a layer's pixels, here over a colour of zero.
constexpr UInt32 kClear = 0xFF000000u;
constexpr short kTextTool = 15;
constexpr short kClearProgressItem = 47;

void menu_update() {
    if (selection_services().menu_update) selection_services().menu_update();
}

void update_state() {
    if (g_services.update_cut_copy_paste_state) g_services.update_cut_copy_paste_state();
}

void stop_alert(short n) {
    if (dsvc().stop_alert) dsvc().stop_alert(n);
}

// Script broadcasting is held for the whole of an operation and given back on every way out.
struct Suspended {
    // The earlier state is kept and handed back, so a hold inside another hold does not end the
    // outer one.
    Suspended() : previous(temp_suspend_broadcasting()) {}
    ~Suspended() { temp_resume_broadcasting(previous); }
    bool previous;
};

bool is_raster(const cruiser* c) {
    return c && (c->kind == kCruiserPicture || c->kind == kCruiserWatercolor ||
                 c->kind == kCruiserLiquidInk);
}

// True means the text editor took the command, and the caller must then leave the selection and
// the scrap alone.
bool text_edit(canvas* c, TextClipboardEdit edit) {
    if (!edits_text(c) || !text_clipboard_edit(c, edit)) return false;
    menu_update();
    update_state();
    return true;
}

// n pixels of a plane from (row, column) in its own coordinates; places outside it read
// `outside`.
void read_span(picture_database& db, short height, short width, long row, long column, long n,
               UInt32* out, UInt32 outside) {
    // The whole span is filled first, so that the early returns and the parts cut off at either
    // side already hold `outside`.
    std::fill(out, out + n, outside);
    if (!db.valid() || row < 0 || row >= height) return;
    // With column -3, n 10 and width 5, first is 0 and end is 5: five pixels land at out + 3, and
    // out[0..2] and out[8..9] keep `outside`.
    const long first = std::max(column, 0L), end = std::min(column + n, long(width));
    if (first >= end) return;
    RIP_pb_get(db, short(row), short(first), short(end - first), out + (first - column));
}

// The pointer is cleared along with the object, so a copy that fails later leaves an empty scrap
// and not a dangling one.
void dispose_scrap() {
    dispose_cruiser(scrap_cruiser);
    scrap_cruiser = nullptr;
}

// The depth pixel d moved towards the plane's constant c by the mask byte m; the whole pixel.
UInt32 masked_depth(UInt32 d, UInt32 c, UInt32 m) {
    // Mask bytes run from 0, fully selected, to 255, outside the selection. The two ends return
    // early and so pass the pixel through with all its bits.
    if (m == 255) return c;
    if (m == 0) return d;
    // 257 stretches 0-255 to 0-65535. The largest sum, 65535 x 65535 + 0x8000, still fits 32
    // unsigned bits. With d 1000, c 0 and m 128 the weight is 32896 and the result 498.
    const UInt32 weight = m * 257;
    return ((c & 0xFFFF) * weight + (d & 0xFFFF) * (65535 - weight) + 0x8000) >> 16;
}

// What copy_plane needs to find a pixel three ways: in the document for the mask, in the source
// plane, and in the scrap, whose (0, 0) is the corner of r.
struct CopyArea {
    canvas* doc;
    picture* source;  // the document or the floater
    Rect r;           // effect rectangle, document coordinates
    bool rectangular;
    short source_h, source_v;  // document point minus plane point of the source
};

// A plane of the source copied into the scrap's, the selection applied where it is not a
// rectangle: masked(value, mask byte) gives each pixel.
template <typename Masked>
void copy_plane(const CopyArea& a, picture_database& from, picture_database& to,
                std::vector<UInt32>& row, std::vector<UInt32>& mask, bool apply_mask,
                Masked masked) {
    const short w = short(a.r.right - a.r.left);
    const UInt32 constant = from->GetConstValue();
    // y runs in document coordinates. With a floater at origin_h 40 and r.left 55, reading starts
    // at plane column 15, while the scrap is written from column 0.
    for (short y = a.r.top; y < a.r.bottom; ++y) {
        read_span(from, a.source->height, a.source->width, y - a.source_v, a.r.left - a.source_h, w,
                  row.data(), constant);
        if (apply_mask && !a.rectangular) {
            // The mask row is asked for in document coordinates, without the source's offset. A
            // rectangular selection skips this step, since each pixel of r is then wholly
            // selected.
            canvas_mask_row(a.doc, a.doc, y, a.r.left, w, mask.data());
            for (short x = 0; x < w; ++x)
                row[size_t(x)] = masked(row[size_t(x)], constant, mask[size_t(x)] >> 24);
        }
        RIP_pb_put(to, short(y - a.r.top), 0, w, row.data());
    }
}

// The pixel copy of the selection: the scrap's planes and fields from the source's.
bool pixel_copy(canvas* c, picture* s, bool rectangular) {
    const Rect r = c->selection_rect;
    const short w = short(r.right - r.left), h = short(r.bottom - r.top);
    if (w <= 0 || h <= 0) return false;
    std::vector<UInt32> row, mask;
    try {
        // Both rows are allocated before the scrap exists, so running out of memory here leaves
        // nothing to free.
        row.resize(size_t(w));
        mask.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        out_of_memory_alert();
        return false;
    }
    scrap_cruiser = nullptr;
    layer* scrap = nullptr;
    // Wet layers need a scrap of their own kind, which only the installed service can make.
    // Without it scrap stays null and the alert below ends the copy.
    if ((s->kind == kCruiserWatercolor || s->kind == kCruiserLiquidInk) && s != c) {
        if (g_services.make_wet_scrap) scrap = g_services.make_wet_scrap(c, &r, s->kind);
    } else {
        scrap = make_picture_scrap(h, w, kClear);
    }
    if (!scrap) {
        stop_alert(kScrapLayerAlert);
        return false;
    }
    // Null when the source is the document, which has no layer settings; the fields below then
    // take fixed defaults, such as mask used and full opacity.
    auto* sl = s == c ? nullptr : dynamic_cast<layer*>(s);
    scrap->kind = s->kind;
    scrap->bounds = r;
    scrap->data_left = scrap->data_top = 0;
    // The scrap remembers where it was copied from, in document coordinates, although its planes
    // start at (0, 0).
    scrap->origin_h = r.left;
    scrap->origin_v = r.top;
    scrap->layer_flags[kLayerOwnMaskUsed] = sl ? sl->layer_flags[kLayerOwnMaskUsed] : 1;
    scrap->layer_flags[kLayerOwnMaskInverted] = sl ? sl->layer_flags[kLayerOwnMaskInverted] : 0;
    // The document's plane starts at the document's own origin, so its offsets are 0; a floater's
    // are its position.
    CopyArea a{c, s, r, rectangular, short(s == c ? 0 : s->origin_h), short(s == c ? 0 : s->origin_v)};
    // Colour: from a floater a pixel outside the selection becomes transparent; from the
    // document the mask byte becomes the scrap's transparency as it is.
    const bool from_floater = s != c;
    copy_plane(a, s->pd, scrap->pd, row, mask, from_floater,
               [](UInt32 v, UInt32, UInt32 m) { return (v & 0x00FFFFFFu) | (std::max(v >> 24, m) << 24); });
    if (s->dd.valid()) {
        // Only integer depth can be blended by masked_depth. Other kinds take the second path,
        // where a pixel is either kept whole or replaced by the plane's constant.
        if (s->dd->GetType() == 2) {
            // When the depth plane cannot be made the copy goes on without it.
            if (dsvc().create_impasto_db && dsvc().create_impasto_db(scrap) && scrap->dd.valid())
                copy_plane(a, s->dd, scrap->dd, row, mask, true, masked_depth);
            scrap->composite_depth = sl ? sl->composite_depth : 1;
        } else {
            if (!scrap->dd.valid()) picture_database::new_database(scrap->dd, scrap, w, h, s->dd);
            if (scrap->dd.valid()) {
                scrap->dd.flag = s->dd.flag;
                // Only a mask byte of 255 gives the constant, so a partly selected pixel keeps its
                // full value.
                copy_plane(a, s->dd, scrap->dd, row, mask, true,
                           [](UInt32 v, UInt32 k, UInt32 m) { return m == 255 ? k : v; });
            }
        }
    }
    // A pointer to member lets one loop handle the three optional planes of both source and scrap.
    // Liquid ink's wd plane is the one copied without the mask.
    struct Extra {
        picture_database picture::*plane;
        bool masked;
    };
    const Extra extras[] = {{&picture::wd, s->kind != kCruiserLiquidInk}, {&picture::fd, true},
                            {&picture::td, true}};
    for (const Extra& e : extras) {
        picture_database& from = s->*e.plane;
        picture_database& to = scrap->*e.plane;
        if (!from.valid()) continue;
        // The scrap may have come with this plane already, as a wet scrap can; a second one is not
        // made. If the allocation fails the plane is left out and the copy still succeeds.
        if (!to.valid()) picture_database::new_database(to, scrap, w, h, from);
        if (!to.valid()) continue;
        to.flag = from.flag;
        copy_plane(a, from, to, row, mask, e.masked,
                   [](UInt32 v, UInt32 k, UInt32 m) { return m == 255 ? k : v; });
        if (e.plane == &picture::fd && s->digital_wet && dsvc().make_digital_wet)
            dsvc().make_digital_wet(scrap);
    }
    if (!rectangular) {
        // The outline travels with the pixels. It is moved from document to scrap coordinates in
        // 16.16 units: with r.left 10 the horizontal offset is -655360.
        copy_rendered_frisket_queue(&scrap->friskets, &c->friskets);
        long offset[2] = {-(long(r.left) << 16), -(long(r.top) << 16)};
        translate_frisket_queue(&scrap->friskets, offset);
    } else if (!scrap->friskets.next) {
        // A null next marks a queue that was never set up; it has to become a valid empty one
        // before anything walks it.
        initqueue(&scrap->friskets);
    }
    scrap->resolution = c->resolution;
    scrap->resolution_unit = c->resolution_unit;
    scrap->selection_flags[kSelMaskWithoutPaths] = s->selection_flags[kSelMaskWithoutPaths];
    // A rectangle was copied without its mask, so no feather is carried along for it.
    scrap->feather = rectangular ? 0 : s->feather;
    scrap->feather_set = rectangular ? 0 : s->feather_set;
    scrap->opacity = sl ? sl->opacity : 0xFFFF;
    scrap_cruiser = scrap;
    finalize_copy();
    rec_copy();
    return true;
}

}  // namespace

// A rectangular selection fills all of r, any other only what the mask lets through. cut and clear
// pair kClear with through set, and the paper colour with through unset.
void fill_through(picture* p, Rect r, UInt32 value, bool rectangular, bool through) {
    if (rectangular)
        fill_picture_rect(p, &r, value, through, true);
    else
        fill_picture_rect_mask(p, r, value, through, true);
}

// The table is copied, so the caller's need not outlive the call. Null puts back an empty table,
// which switches the optional steps off.
void install_clipboard_services(const ClipboardServices* services) {
    g_services = services ? *services : ClipboardServices{};
}
const ClipboardServices& clipboard_services() { return g_services; }

// All of it must hold: a floating text object, selected, with the text tool in hand. Without a
// current_tool service the answer is false.
bool edits_text(canvas* c) {
    if (!c) return false;
    cruiser* f = c->floating_picture;
    const SelectionServices& s = selection_services();
    return f && f->kind == kCruiserText && f->selected && s.current_tool && s.current_tool() == kTextTool;
}

void pend_write_mac_scrap() { private_scrap_write = true; }

// False means there is nothing to copy, and the old scrap is then still there. Past that test the
// pasteboard and the scrap are emptied, so they stay empty even if the copy itself fails.
bool prepare_copy(canvas* c, bool& rectangular, bool& on_floater, bool& on_mask, bool& whole,
                  bool& selected) {
    is_selection_effect(c, &rectangular, &on_floater, &on_mask, &whole, true);
    selected = is_selection(c, &rectangular);
    if (!selected && !on_floater) return false;
    InitPasteboard();
    zero_mac_scrap();
    dispose_scrap();
    return true;
}

// True only when a new scrap was made. Selected pixels of the document or of a raster floater go
// to pixel_copy; otherwise the floating object is duplicated whole. An edit in the text editor
// gives false, because no scrap comes of it.
bool copy() {
    canvas* c = canvas::main_buffer;
    if (!c) return false;
    if (text_edit(c, TextClipboardEdit::kCopy)) return false;
    bool rectangular = false, on_floater = false, on_mask = false, whole = false, selected = false;
    if (!prepare_copy(c, rectangular, on_floater, on_mask, whole, selected)) return false;
    cruiser* f = c->floating_picture;
    // Null when the floater is no picture, which sends it on to the duplication below.
    picture* s = on_floater ? dynamic_cast<picture*>(f) : c;
    if (selected && (s == c || (s && is_raster(s)))) return pixel_copy(c, s, rectangular);
    if (!f) return false;
    scrap_cruiser = duplicate_cruiser(f, nullptr);
    if (scrap_cruiser) {
        finalize_copy();
        rec_copy();
        return true;
    }
    // A null duplicate may also mean that the user stopped it, and then no memory alert is shown.
    if (!(dsvc().test_abort && dsvc().test_abort())) out_of_memory_alert();
    return false;
}

// Copies what the composited document shows inside the selection's rectangle into one plain
// picture layer, whichever layer is selected. Depth, wet planes and outline are not carried over,
// and the fields are set as for an ordinary opaque layer.
bool copy_merged() {
    canvas* c = canvas::main_buffer;
    if (!c) return false;
    // The characters being typed are what there is to copy.
    if (text_edit(c, TextClipboardEdit::kCopy)) return false;
    bool rectangular = false, on_floater = false, on_mask = false, whole = false, selected = false;
    if (!prepare_copy(c, rectangular, on_floater, on_mask, whole, selected)) return false;
    const Rect r = c->selection_rect;
    const short w = short(r.right - r.left), h = short(r.bottom - r.top);
    if (w <= 0 || h <= 0) return false;
    std::vector<UInt32> row;
    try {
        row.resize(size_t(w) * 2);
    } catch (const std::bad_alloc&) {
        out_of_memory_alert();
        return false;
    }
    layer* scrap = make_picture_scrap(h, w, kClear);
    if (!scrap) {
        stop_alert(kScrapLayerAlert);
        return false;
    }
    scrap->kind = kCruiserPicture;
    scrap->bounds = r;
    scrap->origin_h = r.left;
    scrap->origin_v = r.top;
    scrap->layer_flags[kLayerOwnMaskUsed] = 1;
    scrap->layer_flags[kLayerOwnMaskInverted] = 0;
    const bool hidden = (c->flags & kCruiserHidden) != 0;
    for (short y = r.top; y < r.bottom; ++y) {
        // Read in document coordinates and stored from row 0: with r.top 20, document row 25
        // becomes scrap row 5.
        pb_get_composited(c, y, r.left, w, row.data(), false, hidden, false);
        RIP_pb_put(scrap->pd, short(y - r.top), 0, w, row.data());
    }
    if (!scrap->friskets.next) initqueue(&scrap->friskets);
    scrap->resolution = c->resolution;
    scrap->resolution_unit = c->resolution_unit;
    scrap->selection_flags[kSelMaskWithoutPaths] = c->selection_flags[kSelMaskWithoutPaths];
    scrap->feather = 0;
    scrap->feather_set = 0;
    scrap->opacity = 0xFFFF;
    scrap_cruiser = scrap;
    finalize_copy();
    rec_copy_merged();
    return true;
}

// Three cases: pixels of a wet floater, a floating object that is no raster, and selected pixels
// of the document or a picture floater. Each starts with copy() and changes nothing when that
// fails.
void cut() {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    if (text_edit(c, TextClipboardEdit::kCut)) return;
    bool cut_done = false;
    {
        // Declared before the group, so it is destroyed after it: the undo group closes while
        // broadcasting is still held. The copy token from copy() falls inside the hold as well.
        const Suspended held;
        // However many objects and records a cut touches, it is one step to undo.
        CMetaUndo group(c, kCutToken);
        bool rectangular = false, on_floater = false, on_mask = false, whole = false;
        is_selection_effect(c, &rectangular, &on_floater, &on_mask, &whole, true);
        const bool selected = is_selection(c, nullptr);
        cruiser* f = c->floating_picture;
        auto* fl = dynamic_cast<layer*>(f);
        // Both rectangles are taken now, before the selection is dropped further down. local is in
        // the layer's coordinates for filling it, area in the document's for redrawing.
        Rect local = c->selection_layer_rect;
        Rect area = c->selection_rect;
        if (on_floater && fl && (f->kind == kCruiserWatercolor || f->kind == kCruiserLiquidInk)) {
            if (copy()) {
                // The old pixels must be saved before the fill, and done_with_undo closes that
                // record after it.
                save_floating_for_undo_inner(c, &local, false, kCutToken);
                fill_through(fl, local, kClear, rectangular, true);
                done_with_undo();
                recompute_mask_bounds(fl, false);
                inval_picture_rect(c, &area);
                c->changed = true;
                cut_done = true;
            }
        } else if (on_floater && (!f || (f->kind != kCruiserPicture && !is_raster(f)))) {
            if (copy()) {
                // Redrawing is requested first, while the floater still exists to say which part
                // it covered.
                inval_floating_selection(c, f);
                if (f) kill_floating_selection(c, f, true);
                c->changed = true;
                deselect_floater(c, false);
                mask_list_reset();
                if (g_services.flo_reset) g_services.flo_reset(true);
                cut_done = true;
            }
        } else if (selected && (!on_floater || (f && f->kind == kCruiserPicture))) {
            if (copy()) {
                if (on_floater && fl) {
                    save_floating_for_undo_inner(c, &local, true, kCutToken);
                    // With transparency preserved the pixels turn to paper colour instead of
                    // vanishing, so the layer's bounds need no recomputing.
                    if (fill_preserve_transparency && fill_preserve_transparency()) {
                        fill_through(fl, local, c->paper_color, rectangular, false);
                    } else {
                        fill_through(fl, local, kClear, rectangular, true);
                        recompute_mask_bounds(fl, false);
                    }
                } else {
                    save_for_undo(c, &area, kCutToken);
                    fill_through(c, area, c->paper_color, rectangular, false);
                }
                done_with_undo();
                c->changed = true;
                // The selection goes away here, which is why the redraw below relies on the saved
                // area.
                do_selection_none(c);
                inval_picture_rect(c, &area);
                cut_done = true;
            }
        } else {
            // Nothing suited a cut; the hold and the group still unwind on the way out, and no
            // token is recorded.
            return;
        }
    }
    // Past the closing brace broadcasting is back, so a script receives one cut in place of the
    // steps inside it.
    menu_update();
    if (cut_done) rec_cut();
    update_state();
}

// Empties the selection without filling the scrap. A negative tool stands for the current one.
// Without record, the branches that clear selected pixels save no undo, and no token is written.
void clear(canvas* c, bool record, short tool) {
    if (!c) return;
    if (text_edit(c, TextClipboardEdit::kClear)) return;
    if (tool < 0) {
        const SelectionServices& s = selection_services();
        tool = s.current_tool ? s.current_tool() : 0;
    }
    bool done = false;
    bool by_tool = false;  // what was cleared depended on the tool
    {
        const Suspended held;
        CMetaUndo group(c, kClearToken);
        mask_entry* e = c->selected_mask;
        bool rectangular = false, on_floater = false, on_mask = false, whole = false;
        is_selection_effect(c, &rectangular, &on_floater, &on_mask, &whole, true);
        const bool selected = is_selection(c, &rectangular);
        cruiser* f = c->floating_picture;
        auto* fl = dynamic_cast<layer*>(f);
        Rect local = c->selection_layer_rect;
        Rect area = c->selection_rect;
        if (e && (e->kind == kMaskCanvasChannel || e->kind == kMaskLayerChannel ||
                  e->kind == kMaskLayerMask)) {
            // The whole channel is emptied: it can be had back.
            if (save_mask_values_for_undo(c, e, kClearToken)) {
                // Reached only when the old values were saved. The rectangle is the whole
                // document, whatever the selection.
                clear_mask_rect(e, Rect{0, 0, c->height, c->width});
                done_with_undo();
                c->changed = true;
            }
            if (dsvc().invalidate_view) dsvc().invalidate_view(c, nullptr);
        } else if (!selected || (on_floater && !is_raster(f))) {
            inval_floating_selection(c, f);
            // The tool is asked about by number, so a replayed command acts under its recorded
            // tool and not the one now in hand.
            const bool points = g_services.points_to_clear && g_services.points_to_clear(tool);
            if (((f && f->kind == kCruiserShape) || points) && g_services.clear_shape) {
                g_services.clear_shape(c, tool);
                // Only here does the token have to name its tool; elsewhere the bare command says
                // enough.
                by_tool = true;
            }
            done = true;
        } else if (on_floater && fl) {
            // With the floater's transparency chosen as the target, only the transparency bytes
            // change and the colours underneath survive.
            if (e && e->kind == kMaskFloaterTransparency) {
                if (record) save_floating_for_undo_inner(c, &local, true, kClearToken);
                if (rectangular)
                    clear_selmask_rect(fl, local, true);
                else
                    clear_floater_mask_frisket(fl, local, true);
                if (record) done_with_undo();
                recompute_mask_bounds(fl, false);
            } else if (fill_preserve_transparency && fill_preserve_transparency()) {
                if (record) save_floating_for_undo(c, &local, kClearToken);
                // This call takes the document rectangle, unlike its neighbours, which work in the
                // layer's own coordinates.
                fill_floating_selection(c, &area, c->paper_color);
                if (record) done_with_undo();
            } else {
                if (record) save_floating_for_undo_inner(c, &local, false, kClearToken);
                fill_through(fl, local, kClear, rectangular, true);
                if (record) done_with_undo();
                // Cleared pixels may have been the layer's outermost ones, so its bounds are
                // worked out again after the fill.
                recompute_mask_bounds(fl, false);
            }
            inval_picture_rect(c, &area);
            c->changed = true;
            done = true;
        } else {
            if (record) save_for_undo(c, &area, kClearToken);
            fill_through(c, area, c->paper_color, rectangular, false);
            if (record) done_with_undo();
            inval_picture_rect(c, &area);
            c->changed = true;
        }
    }
    menu_update();
    if (record && done) rec_clear(by_tool ? tool : short(-1));
}

// Makes a rectangle of p fully transparent while keeping its colours. It ignores the selection's
// shape; clear calls clear_floater_mask_frisket when that matters.
void clear_selmask_rect(picture* p, const Rect& rect, bool progress) {
    if (!p || !p->pd.valid()) return;
    // Cut to the picture: in one 100 rows high, rows -5 to 120 become 0 to 100. A rectangle wholly
    // outside ends at the next test, before the cursor or the progress display is touched.
    const Rect r{std::max<short>(rect.top, 0), std::max<short>(rect.left, 0),
                 std::min(rect.bottom, p->height), std::min(rect.right, p->width)};
    if (r.bottom <= r.top || r.right <= r.left) return;
    const short n = short(r.right - r.left), rows = short(r.bottom - r.top);
    std::vector<UInt32> row;
    try {
        row.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        out_of_memory_alert();
        return;
    }
    if (dsvc().set_cursor) dsvc().set_cursor(4);
    if (progress && dsvc().wk_start) {
        // Zeroed, so the title is empty when no string service is installed.
        unsigned char title[256] = {0};
        if (dsvc().get_index_string) dsvc().get_index_string(title, 1, kClearProgressItem);
        dsvc().wk_start(title);
    }
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(p->pd, y, r.left, n, row.data());
        // Setting the top byte leaves the rest alone: 0x40123456 becomes 0xFF123456.
        for (UInt32& v : row) v |= kClear;
        RIP_pb_put(p->pd, y, r.left, n, row.data());
        // Counting the row just written brings the last one to exactly 1: four rows give 0.25,
        // 0.5, 0.75 and 1.
        if (progress && dsvc().wk_fraction) dsvc().wk_fraction(float(y - r.top + 1) / float(rows));
    }
    if (progress && dsvc().wk_done) dsvc().wk_done();
    if (dsvc().set_cursor) dsvc().set_cursor(-1);
}

// ---- script commands

void rec_copy() { rec_token(kCopyToken); }
void rec_cut() { rec_token(kCutToken); }
namespace {
// Clear naming the tool it cleared a shape or points under: the header and the tool.
constexpr SInt32 kClearWithToolLength = 10;
constexpr short kToolMenu = 9;
constexpr short kLastTool = 34;  // the highest tool number
}  // namespace

void rec_clear(short tool) {
    if (tool < 0) return rec_token(kClearToken);
    // The same ten-byte record that proc_clear writes from text, but with no session channel
    // given. The length passed to header counts the header itself, so it must grow with any field
    // added.
    const token_writer w{nullptr};
    w.header(kClearToken, kClearWithToolLength);
    w.s16(tool);
}
void rec_copy_merged() { rec_token(kCopyMergedToken); }

namespace {
// Needs a document, and a selection or a floating layer.
constexpr short kNeedsSelectionOrLayer = 0x000A;
}  // namespace

bool proc_copy(short mode, session_channel* c, token_header*, char** text, bool) {
    // copy's result is dropped by the lambda; the handler passes itself along as well.
    return keyword_script_command(mode, c, text, "copy", kCopyToken, [] { copy(); }, proc_copy,
                                  kNeedsSelectionOrLayer);
}
bool proc_cut(short mode, session_channel* c, token_header*, char** text, bool) {
    return keyword_script_command(mode, c, text, "cut", kCutToken, [] { cut(); }, proc_cut,
                                  kNeedsSelectionOrLayer);
}
bool proc_copy_merged(short mode, session_channel* c, token_header*, char** text, bool) {
    return keyword_script_command(mode, c, text, "copy_merged", kCopyMergedToken, [] { copy_merged(); },
                                  proc_copy_merged, kNeedsSelectionOrLayer);
}
namespace {
// The bare command, or the one that names its tool; -1 for the bare one.
bool read_clear_tool(session_channel* c, const token_header* h, short& tool) {
    tool = -1;
    if (!h) return false;
    // The length tells the two forms apart. The bare one has nothing after its header, so nothing
    // is read from the channel.
    if (h->length == SInt32(sizeof(token_header))) return true;
    if (h->length != kClearWithToolLength) return token_has_data(nullptr, 0);
    SInt16 v = 0;
    if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
    // The tool number comes from a stored script, so it is held to the same 0 to kLastTool range
    // that the text form accepts.
    if (v < 0 || v > kLastTool) return token_has_data(nullptr, 0);
    tool = v;
    return true;
}
}  // namespace

bool proc_clear(short mode, session_channel* c, token_header* h, char** text, bool) {
    short tool = -1;
    switch (mode) {
        case kScriptRegister:
            register_keyword("clear", proc_clear);
            register_token(kClearToken, proc_clear, kNeedsSelectionOrLayer);
            return true;
        case kScriptTextToToken: {
            if (!text) return false;
            // "clear" alone must end the line and gives the bare token; "clear tool 15" gives the
            // ten-byte one holding 15.
            if (!kw_optional(text, "tool")) {
                if (!assure_eol(text)) return false;
                rec_token_direct(c, kClearToken);
                return true;
            }
            if (!kw_short_in(text, nullptr, &tool, 0, kLastTool) || !assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kClearToken, kClearWithToolLength);
            w.s16(tool);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_clear_tool(c, h, tool)) return false;
            char line[40];
            // Both lines are forms that the text branch above reads back into the same token.
            if (tool < 0)
                std::snprintf(line, sizeof line, "clear\n");
            else
                std::snprintf(line, sizeof line, "clear tool %d\n", tool);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_clear_tool(c, h, tool)) return false;
            // A bare token passes -1 on, so clear() then looks up the tool current at playback.
            clear(canvas::main_buffer, true, tool);
            return true;
        case kScriptListElements:
            if (!h || h->length != kClearWithToolLength) return true;
            // The tool is not read first: the session offset still points at it, just past the
            // header, which is where the popup belongs.
            add_sl_popup(kToolMenu, get_session_offset(c), 0);
            return true;
        default:
            return true;
    }
}

void install_clipboard_scripts() {
    // Static, so the table stays in place after this returns. The count passed below must match
    // its entries.
    static const script_handler handlers[] = {proc_cut, proc_copy, proc_paste, proc_paste_into_picture,
                                              proc_clear, proc_copy_merged};
    add_script_handlers(handlers, 6);
}
