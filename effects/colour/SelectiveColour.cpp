/*
 * Changes or masks the pixels near a chosen centre colour, using the shared weight tables for both
 * jobs. Each effect keeps lasting parameters as doubles and edits 16.16 working copies in its
 * dialog; change procedures rebuild the tables from those copies, and the same pixel routine
 * serves preview and final run. A click in the document replaces the centre colour while a dialog
 * is open. Script playback sets the lasting parameters and enters the same run without the dialog,
 * and a completed run records its own token.
 */
#include "effects/colour/SelectiveColour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/PixelLoading.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "effects/colour/ColourEffects.h"
#include "effects/colour/SelectionTables.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "effects/tonal/TransferTables.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"

double selcc_hue = 0, selcc_saturation = 0, selcc_value = 0;
double selcc_hfeather = 0.2, selcc_hedge = 0.1, selcc_sfeather = 1.0, selcc_sedge = 0.5, selcc_vfeather = 1.0,
       selcc_vedge = 0.5;
short selcc_using = kVaryUniform;
double selcm_hfeather = 0.2, selcm_hedge = 1.0, selcm_sfeather = 1.0, selcm_sedge = 1.0, selcm_vfeather = 1.0,
       selcm_vedge = 1.0;
bool selcm_inverted = false;

namespace {

enum : short { kGeneralMessages = 1, kNoMemory = 11, kNoUndo = 249, kSelectTitle = 252, kMaskTitle = 356 };
enum : short { kPickCursor = 204, kBusyCursor = 4, kArrowCursor = -1 };
enum : short { kSelectedDialog = 138, kMaskDialog = 139, kSourcesMenu = 94, kSourcesListMenu = 121 };
enum : short { kDocumentNames = 400, kMaskDialogTitle = 64, kSelectDialogTitle = 65 };
enum : short { kUndoChannelAdded = 33, kNewChannelUndoName = 269, kMaskListCategory = 222 };
constexpr SInt32 kSatLimit = 90832;
// Both lengths count the header's 8 bytes with the data: ten longs and a short make 42 + 8 = 50,
// seven longs and a short make 30 + 8 = 38. A field added to a token must change its length here
// too.
constexpr SInt32 kSelectedLength = 50, kMaskLength = 38;

// Adding one half before truncating rounds positive values to the nearest step: 0.2 gives 13107
// and 0.1 gives 6554, the numbers Reset uses.
SInt32 to_fixed(double v) { return SInt32(std::trunc(v * 65536.0 + 0.5)); }

void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

void stop_alert(short index) {
    if (effect_services().stop_alert) effect_services().stop_alert(kGeneralMessages, index);
}

bool read_bytes(session_channel* c, void* v, short n, short type) {
    return session_get_bytes(c, static_cast<char*>(v), n, type) == 0;
}

bool clone_exists() {
    const VariationServices& v = variation_services();
    return v.clone_source_exists && v.clone_source_exists();
}

// Whether a document event lies over the document window of the current edit area.
bool over_document(const EventRecord& e) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !area->GetWindow()) return false;
    WindowRef w = nullptr;
    // FindWindow names the window actually under the point, so a dialog or other window covering
    // the document makes this false.
    return FindWindow(e.where, &w) == inContent && w == area->GetWindow();
}

// While a picking dialog is open the cursor over the document is the dropper.
bool picking_idle(DialogRef, const EventRecord& e) {
    if (!over_document(e)) return false;
    set_cursor(kPickCursor);
    return true;
}

// Makes the open dialog the current port again after a document click, whether or not the click
// picked a colour.
void return_to_dialog() {
    if (DialogRef d = effect_dialog()) SetPortDialogPort(d);
}

}  // namespace

// Fetches the composited document pixel under a click. On false *centre is untouched, so the
// caller keeps its old colour and need not rebuild its tables.
bool pick_centre_colour(const DocEvent& event, UInt32* centre) {
    set_cursor(kPickCursor);
    canvas* doc = event.canvas_ ? event.canvas_ : event.area ? event.area->GetCanvas() : nullptr;
    if (!doc) return false;
    Point p{0, 0};
    if (event.area) {
        const Point w = Point(event.winPoint);
        event.area->window_point_to_picture_point(&w, &p);
    } else {
        // Point holds v before h, hence y first.
        p = Point{short(event.docPoint.y), short(event.docPoint.x)};
    }
    // A click on the grey around the picture picks nothing.
    if (p.h < 0 || p.v < 0 || p.h >= doc->width || p.v >= doc->height) return false;
    const UInt32 picked = load_pixel_composited(doc, p.h, p.v) & 0x00FFFFFFu;
    *centre = picked;
    // The pick also becomes the main colour, which is where both effects look for their centre
    // when a dialog is next opened.
    if (variation_services().set_main_colour) variation_services().set_main_colour(picked);
    return true;
}

// --- Adjust Selected Colors

namespace {

// Holds everything selected_apply needs for one run. The hue shift and the two tables come from
// the change procedures, the source and target from selcc_rect, and bytes is a scratch row that
// grows to the longest run of pixels met.
struct SelectedRun {
    short sat[4096];
    short val[4096];
    SInt32 h16 = 0;
    VariationSource source;
    picture* target = nullptr;
    std::vector<UInt8> bytes;
};
SelectedRun* gSelected = nullptr;  // the run under way, also for the preview
// Kept outside the run so that the preview procedure, which is not given the EffectRun, applies
// the same masking as the final pass.
bool scc_use_mask = false;
SInt32 sel_hue = 0, local_sat = 0, local_val = 0;

// Reads the lasting selcc_hue, unlike the saturation and value procedures below, which read the
// working copies. Code that moves sel_hue must therefore store selcc_hue before calling this.
void hue_changeproc() {
    if (gSelected) gSelected->h16 = std::min<SInt32>(to_fixed(selcc_hue), 65535);
}
void sat_changeproc() {
    if (gSelected) build_saturation_table(gSelected->sat, local_sat);
}
void val_changeproc() {
    if (gSelected) build_value_table(gSelected->val, local_val);
}

// Adjusts one run of pixels in place. The context arrives as const but is cast back because the
// scratch bytes are resized and written here.
void selected_apply(const void* context, UInt32* row, long count, short v, short h) {
    auto* r = static_cast<SelectedRun*>(const_cast<void*>(context));
    const UInt8* weights = nullptr;
    if (r->source.kind != kVaryUniform) {
        if (r->bytes.size() < size_t(count)) r->bytes.resize(size_t(count));
        // Reads the per-pixel strengths for the whole run before the loop changes row, since row
        // is also handed to variation_row.
        variation_row(r->source, r->target, v, h, short(count), row, r->bytes.data());
        weights = r->bytes.data();
    }
    for (long i = 0; i < count; ++i) {
        // The weight of the colour as it was, before the change; most pixels lie outside the
        // range and keep their colour without being adjusted at all.
        const SInt32 w = scc_pixel_weight(row[i]);
        if (w == 0) continue;
        UInt32 fresh = row[i];
        // Works on a copy of one pixel, because the blend below needs the old and the adjusted
        // colour together. The source's byte scales the adjustment here, while w limits how much
        // of the result is taken.
        hue_sat_val_row(&fresh, 1, r->h16, r->sat, r->val, weights ? weights + i : nullptr);
        // The top byte is carried over from the old pixel, so only the colour changes. The cast to
        // UInt16 loses nothing because scc_weight stops at 65535.
        row[i] = (row[i] & 0xFF000000u) | (mix_colors(row[i], fresh, UInt16(w)) & 0x00FFFFFFu);
    }
}

// Loads the 16.16 copies from the lasting doubles. It has to run before the change procedures,
// since the saturation, value and weight tables are all built from these copies.
void working_values() {
    sel_hue = to_fixed(selcc_hue);
    local_sat = to_fixed(selcc_saturation);
    local_val = to_fixed(selcc_value);
    local_hfeather = to_fixed(selcc_hfeather), local_hedge = to_fixed(selcc_hedge);
    local_sfeather = to_fixed(selcc_sfeather), local_sedge = to_fixed(selcc_sedge);
    local_vfeather = to_fixed(selcc_vfeather), local_vedge = to_fixed(selcc_vedge);
}

// The way back from working_values, used by OK and by Reset. Until then the six widths a user has
// moved exist only in the working copies.
void parameters_from_sliders() {
    selcc_hue = sel_hue / 65536.0, selcc_saturation = local_sat / 65536.0, selcc_value = local_val / 65536.0;
    selcc_hfeather = local_hfeather / 65536.0, selcc_hedge = local_hedge / 65536.0;
    selcc_sfeather = local_sfeather / 65536.0, selcc_sedge = local_sedge / 65536.0;
    selcc_vfeather = local_vfeather / 65536.0, selcc_vedge = local_vedge / 65536.0;
}

enum : short { kResetItem = 3, kSelPreview = 4, kUsingLabel = 5, kUsingPopup = 6 };
enum : short { kHueFeatherLabel = 81, kSatFeatherLabel = 82, kValFeatherLabel = 83, kHueEdgeLabel = 94,
               kSatEdgeLabel = 95, kValEdgeLabel = 96, kHueLabel = 78, kSatLabel = 79, kValLabel = 80 };

EffectSliderRow gSelRows[9];
bool gSelSlidersMade = false;
// The order is hue, saturation, value, then feather and edge for each component. The keep and
// restore procedures index it by position, so they must change together.
double kept_selected[9];
short kept_using = 1;
// Points at the picker on the stack of do_selective_color_correction and is null outside its
// interactive run, so selected_fill tests it before use.
ColorCorrectEventDelegate* gPicker = nullptr;

// Ties each slider to a working copy. Rows 0 to 8 are dialog items 7 to 15 in order. Only
// saturation and value get a change procedure of their own; selected_item does the rebuilding for
// the widths and the hue.
void make_selected_rows() {
    auto row = [](short item, short label, long min, long max, long step, SInt32* copy) {
        EffectSliderRow r;
        r.item = item, r.label = label, r.min = min, r.max = max, r.step = step, r.copy = copy, r.percent = true;
        return r;
    };
    gSelRows[0] = row(7, kHueFeatherLabel, 0, 0x20000, 256, &local_hfeather);
    gSelRows[1] = row(8, kHueEdgeLabel, 0, 0x10000, 256, &local_hedge);
    gSelRows[2] = row(9, kSatFeatherLabel, 0, 0x20000, 256, &local_sfeather);
    gSelRows[3] = row(10, kSatEdgeLabel, 0, 0x10000, 256, &local_sedge);
    gSelRows[4] = row(11, kValFeatherLabel, 0, 0x20000, 256, &local_vfeather);
    gSelRows[5] = row(12, kValEdgeLabel, 0, 0x10000, 256, &local_vedge);
    gSelRows[6] = row(13, kHueLabel, -32768, 32768, 256, &sel_hue);
    gSelRows[7] = row(14, kSatLabel, -kSatLimit, kSatLimit, 65536 / 50, &local_sat);
    gSelRows[8] = row(15, kValLabel, -kSatLimit, kSatLimit, 65536 / 50, &local_val);
    gSelRows[7].change = sat_changeproc;
    gSelRows[8].change = val_changeproc;
}

void selected_fill(DialogRef d) {
    make_selected_rows();
    gSelSlidersMade = effect_make_sliders(d, gSelRows, 9);
    // The fourth entry, the clone source, is offered only while a clone source exists.
    const bool offered[4] = {true, true, true, clone_exists()};
    effect_source_popup(d, kUsingPopup, kUsingLabel, kSourcesMenu, 4, &selcc_using, offered);
    if (gPicker) gPicker->Init(LmvrEditArea::GetCurrent(), d);
}

void resolve_source() {
    // A source that cannot be resolved is replaced by a default one, so the run does not go on
    // using the source chosen before it.
    if (gSelected && !resolve_variation_source(canvas::main_buffer, selcc_using, &gSelected->source))
        gSelected->source = VariationSource{};
}

// Answers one dialog item and returns true only when a parameter was changed. The tables the item
// affects are rebuilt before it returns, so a preview drawn afterwards uses the new values.
bool selected_item(DialogRef d, short item) {
    if (item >= 7 && item <= 12) {
        if (!effect_slider_item(d, gSelRows, 9, item)) return false;
        // The six widths touch only the weight tables; the saturation and value tables stay as
        // they are.
        scc_changeproc();
        return true;
    }
    if (item == 13) {
        if (!effect_slider_item(d, gSelRows, 9, item)) return false;
        // Stored before hue_changeproc, which takes its value from selcc_hue rather than from the
        // slider's copy.
        selcc_hue = sel_hue / 65536.0;
        hue_changeproc();
        return true;
    }
    if (item == 14 || item == 15) {
        if (!effect_slider_item(d, gSelRows, 9, item)) return false;
        if (item == 14) selcc_saturation = local_sat / 65536.0, sat_changeproc();
        else selcc_value = local_val / 65536.0, val_changeproc();
        return true;
    }
    if (item == kUsingPopup) {
        if (!effect_source_respond()) return false;
        resolve_source();
        return true;
    }
    if (item == kResetItem) {
        // Puts back the starting numbers in 16.16: 6554 is 0.1, 13107 is 0.2, 32768 is 0.5 and
        // 65536 is 1.0. The centre colour and the source popup are not reset.
        sel_hue = local_sat = local_val = 0;
        local_hedge = 6554, local_sedge = local_vedge = 32768;
        local_hfeather = 13107, local_sfeather = local_vfeather = 65536;
        for (EffectSliderRow& r : gSelRows)
            if (r.slider && effect_services().slider_draw) effect_services().slider_draw(r.slider);
        // Must precede hue_changeproc, or the old selcc_hue would be used again while the slider
        // shows 0.
        parameters_from_sliders();
        hue_changeproc();
        sat_changeproc();
        val_changeproc();
        scc_changeproc();
        return true;
    }
    return false;
}

const EffectDialog kSelectedDialogSpec = [] {
    EffectDialog e;
    e.id = kSelectedDialog;
    e.preview_item = kSelPreview;
    e.fill = selected_fill;
    // Hue, saturation, value and the source are written to the lasting parameters while the dialog
    // is open, so a copy is needed for restore to undo them. The centre colour is not part of the
    // copy.
    e.keep = [] {
        const double v[9] = {selcc_hue,      selcc_saturation, selcc_value,    selcc_hfeather, selcc_hedge,
                             selcc_sfeather, selcc_sedge,      selcc_vfeather, selcc_vedge};
        std::copy(v, v + 9, kept_selected);
        kept_using = selcc_using;
    };
    e.restore = [] {
        const double* k = kept_selected;
        selcc_hue = k[0], selcc_saturation = k[1], selcc_value = k[2], selcc_hfeather = k[3], selcc_hedge = k[4];
        selcc_sfeather = k[5], selcc_sedge = k[6], selcc_vfeather = k[7], selcc_vedge = k[8];
        selcc_using = kept_using;
    };
    e.item = selected_item;
    // Needed for the widths, which have not reached the lasting doubles yet.
    e.accept = [](DialogRef) {
        parameters_from_sliders();
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool) {
        Rect r = visible;
        selcc_rect(p, &r, selcc_using, scc_use_mask, true);
    };
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gSelRows, 9);
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
    };
    e.ready = [] { return gSelSlidersMade; };
    e.idle = picking_idle;
    return e;
}();

void dispose_selected_tables() { dispose_scc_tables(); }

}  // namespace

void ColorCorrectEventDelegate::doMouseDown(const DocEvent& event) {
    if (!pick_centre_colour(event, &scc_color)) {
        return_to_dialog();
        return;
    }
    // The tables are rebuilt for the new centre before the preview is invalidated, so the redraw
    // cannot show the old range.
    scc_changeproc();
    preview_inval();
    return_to_dialog();
}

// Runs the adjustment over a rectangle, for the preview or for good. It does nothing unless
// gSelected is set, and a pixel gets weight 0 unless the weight tables exist, so it belongs inside
// do_selective_color_correction.
void selcc_rect(picture* target, Rect* rect, short using_value, bool masked, bool preview) {
    if (!gSelected || !target || !rect) return;
    gSelected->target = target;
    // Resolved again on each call because the popup may have changed using_value since the last
    // one.
    if (!resolve_variation_source(canvas::main_buffer, using_value, &gSelected->source))
        gSelected->source = VariationSource{};
    EffectRule rule;
    rule.context = gSelected;
    rule.apply_at = selected_apply;
    rule.honours_masks = false;
    effect_rows(target, *rect, masked, preview, kSelectTitle, rule);
}

// Writes nine 16.16 numbers, the packed colour and the source, in the order in which
// proc_adjust_selected_color reads them back into v[0] to v[9] and using_value.
void rec_adjust_selected_color() {
    const token_writer w{nullptr};
    w.header(kAdjustSelectedColorsToken, kSelectedLength);
    for (double v : {selcc_hue, selcc_saturation, selcc_value, selcc_hfeather, selcc_hedge, selcc_sfeather,
                     selcc_sedge, selcc_vfeather, selcc_vedge})
        w.s32(to_fixed(v));
    w.s32(SInt32(scc_color & 0x00FFFFFFu));
    w.s16(selcc_using);
}

// Carries out one run: check the source, find the target, build the tables, show the dialog unless
// played back, then open undo, change the pixels and record. The order matters, as the dialog's
// preview already needs gSelected and filled tables.
void do_selective_color_correction(short played_back) {
    ColorCorrectEventDelegate picker;
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    // The dialog picks in the document window: without one there is nothing to pick in.
    if (!played_back && !area) return;
    // The source is remembered from the last run or comes from a token, and may no longer exist.
    // Uniform needs nothing from the document, so it is the fallback.
    if (selcc_using == kVaryCloneLuminance && !clone_exists()) selcc_using = kVaryUniform;
    if (selcc_using >= kVaryMask && !effect_source_exists(selcc_using, 4)) selcc_using = kVaryUniform;
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    scc_use_mask = run.masked;
    working_values();
    std::unique_ptr<SelectedRun> tables(new (std::nothrow) SelectedRun);
    if (!tables || !alloc_scc_tables()) return;
    // Remembered so that a run started inside another one hands the outer run's tables back to
    // gSelected.
    SelectedRun* const outer = gSelected;
    gSelected = tables.get();
    // Cleans up on every return from here on. It is declared after tables and picker and is
    // therefore destroyed before them, so gSelected and gPicker never point at dead objects.
    struct Restore {
        SelectedRun* outer;
        ColorCorrectEventDelegate** picker;
        ~Restore() {
            gSelected = outer;
            *picker = nullptr;
            dispose_selected_tables();
        }
    } restore{outer, &gPicker};
    hue_changeproc();
    sat_changeproc();
    val_changeproc();
    scc_changeproc();
    if (!played_back) {
        // Only an interactive run starts from the main colour; a played-back one keeps the centre
        // its token has set.
        if (variation_services().main_colour) scc_color = variation_services().main_colour() & 0x00FFFFFFu;
        scc_changeproc();
        gPicker = &picker;
        if (!run_effect_dialog(kSelectedDialogSpec, run)) return;
        // Rebuilds everything from the accepted doubles, so that the final pass uses the same
        // numbers that rec_adjust_selected_color will write.
        working_values();
        hue_changeproc();
        sat_changeproc();
        val_changeproc();
        scc_changeproc();
    }
    // Cleared first so that a stop left over from earlier work is not taken for one in this run.
    // If the flag is set after the pass, effect_finish is skipped and no token is recorded.
    aborted = false;
    effect_open_undo(run, kAdjustSelectedColorsToken, false);
    selcc_rect(run.target, &run.rect, selcc_using, scc_use_mask, false);
    if (aborted) {
        aborted = false;
        return;
    }
    effect_finish(run, rec_adjust_selected_color);
}

bool proc_adjust_selected_color(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt32 v[10] = {0};
    short using_value = 1;
    // Reads the token's data only when its length is exactly 50, the ten longs first and then the
    // short.
    auto read = [&] {
        if (!h || h->length != kSelectedLength) return token_has_data(nullptr, 0);
        return read_bytes(c, v, 40, kElementLongs) && read_bytes(c, &using_value, 2, kElementShorts);
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("adjust_selected_colors", proc_adjust_selected_color);
            register_token(kAdjustSelectedColorsToken, proc_adjust_selected_color, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double n[9] = {0};
            short rgb[3] = {0, 0, 0};
            // The keywords are taken in this fixed order, each with its permitted range. The whole
            // line has to parse before the first byte is written, so a bad line leaves no
            // half-made token.
            if (!text || !kw_short(text, "using", &using_value, 0, 255) || !kw_double(text, "h", &n[0], -0.5, 0.5) ||
                !kw_double(text, "s", &n[1], -1.4, 1.4) || !kw_double(text, "v", &n[2], -1.4, 1.4) ||
                !kw_double(text, "hf", &n[3], 0, 2) || !kw_double(text, "he", &n[4], 0, 1) ||
                !kw_double(text, "sf", &n[5], 0, 2) || !kw_double(text, "se", &n[6], 0, 1) ||
                !kw_double(text, "vf", &n[7], 0, 2) || !kw_double(text, "ve", &n[8], 0, 1) ||
                !kw_short(text, "red", &rgb[0], 0, 255) || !kw_short(text, "green", &rgb[1], 0, 255) ||
                !kw_short(text, "blue", &rgb[2], 0, 255) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kAdjustSelectedColorsToken, kSelectedLength);
            for (double x : n) w.s32(to_fixed(x));
            // Packs the colour with red on top: 255, 128, 0 gives 16711680 + 32768 + 0 = 16744448.
            w.s32(SInt32(rgb[0]) * 65536 + SInt32(rgb[1]) * 256 + rgb[2]);
            w.s16(using_value);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[320];
            const UInt32 colour = UInt32(v[9]);
            std::snprintf(line, sizeof line,
                          "adjust_selected_colors using %d h %5.3f s %5.3f v %5.3f hf %5.3f he %5.3f sf %5.3f se %5.3f "
                          "vf %5.3f ve %5.3f red %d green %d blue %d\n",
                          int(using_value), v[0] / 65536.0, v[1] / 65536.0, v[2] / 65536.0, v[3] / 65536.0,
                          v[4] / 65536.0, v[5] / 65536.0, v[6] / 65536.0, v[7] / 65536.0, v[8] / 65536.0,
                          int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read()) return false;
            // A token's numbers are held to what its text form can give.
            auto in = [](SInt32 x, double low, double high) { return std::clamp(x / 65536.0, low, high); };
            // The lasting parameters are overwritten by the token, so they also become the
            // starting values of the next dialog. using_value is stored unchecked, as the run
            // itself tests whether the source exists.
            selcc_hue = in(v[0], -0.5, 0.5), selcc_saturation = in(v[1], -1.4, 1.4), selcc_value = in(v[2], -1.4, 1.4);
            selcc_hfeather = in(v[3], 0, 2), selcc_hedge = in(v[4], 0, 1);
            selcc_sfeather = in(v[5], 0, 2), selcc_sedge = in(v[6], 0, 1);
            selcc_vfeather = in(v[7], 0, 2), selcc_vedge = in(v[8], 0, 1);
            scc_color = UInt32(v[9]) & 0x00FFFFFFu;
            selcc_using = using_value;
            do_selective_color_correction(1);
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            // Each element gets the session offset as it stands before its field is read, so the
            // calls must follow the token's layout: three shifts, six widths, colour, source.
            add_sl_slider_fixed(222, get_session_offset(c), -32768, 32768, 65536 / 256, 0);
            if (!read_bytes(c, nullptr, 4, kElementLongs)) return false;
            add_sl_slider_fixed(223, get_session_offset(c), -kSatLimit, kSatLimit, 65536 / 50, 0);
            if (!read_bytes(c, nullptr, 4, kElementLongs)) return false;
            add_sl_slider_fixed(224, get_session_offset(c), -kSatLimit, kSatLimit, 65536 / 50, 0);
            if (!read_bytes(c, nullptr, 4, kElementLongs)) return false;
            for (short label = 214; label <= 219; ++label) {
                add_sl_slider_fixed(label, get_session_offset(c), 0, 0x10000, 65536 / 256, 0);
                if (!read_bytes(c, nullptr, 4, kElementLongs)) return false;
            }
            add_sl_Pixel(220, get_session_offset(c));
            if (!read_bytes(c, nullptr, 4, kElementLongs)) return false;
            add_sl_popup(kSourcesListMenu, get_session_offset(c), 0);
            return read_bytes(c, nullptr, 2, kElementShorts);
        }
        default:
            return true;
    }
}

// --- Color Mask and Color Select

namespace {

// The check box's state while the dialog is open. mask_value reads selcm_inverted, so both must be
// set together for the preview to follow.
bool scm_inverted = false;
bool gMaskToSelection = false;
// Where the run's layer lies in the document (0, 0 for the document itself).
short gLayerV = 0, gLayerH = 0;
EffectSliderRow gMaskRows[6];
bool gMaskSlidersMade = false;

// The mask value of a pixel of weight w (b: a layer pixel's own mask byte, -1 for the canvas).
UInt8 mask_value(SInt32 w, int b) {
    // Without inversion the centre gets 0 and colours outside the range 255: w = 65535 leaves 1 >>
    // 8 = 0, and w = 0 gives 65536, capped to 65535, >> 8 = 255. The cap matters, since 65536 >> 8
    // would be 256 and wrap to 0 in a byte.
    int m = (selcm_inverted ? std::min<SInt32>(w, 65535) : std::min<SInt32>(65536 - w, 65535)) >> 8;
    // A layer pixel never gets less than its own mask byte, so what the layer already masks stays
    // masked.
    if (b >= 0) m = std::max(m, b);
    return UInt8(m);
}

// The document click handler of the mask dialog. It stores the pick in scm_color and rebuilds the
// tables before asking for a new preview.
class MaskPicker : public IEventDelegate {
public:
    void doMouseDown(const DocEvent& event) override {
        if (pick_centre_colour(event, &scm_color)) {
            scm_changeproc();
            preview_inval();
        }
        return_to_dialog();
    }
};
MaskPicker* gMaskPicker = nullptr;

enum : short { kInvertItem = 10 };

void show_inverted(DialogRef d) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, kInvertItem, &c) == noErr && c) SetControlValue(c, scm_inverted ? 1 : 0);
}

// Sets up the one dialog that serves both commands, which differ here only in the window title. An
// empty title string leaves the window's own title in place.
void mask_fill(DialogRef d) {
    Str255 title{0};
    GetIndString(title, kDocumentNames, gMaskToSelection ? kSelectDialogTitle : kMaskDialogTitle);
    if (title[0]) SetWTitle(GetDialogWindow(d), title);
    auto row = [](short item, short label, long max, SInt32* copy) {
        EffectSliderRow r;
        r.item = item, r.label = label, r.min = 0, r.max = max, r.step = 256, r.copy = copy, r.percent = true;
        return r;
    };
    gMaskRows[0] = row(4, kHueFeatherLabel, 0x20000, &scm_hfeather);
    gMaskRows[1] = row(5, kHueEdgeLabel, 0x10000, &scm_hedge);
    gMaskRows[2] = row(6, kSatFeatherLabel, 0x20000, &scm_sfeather);
    gMaskRows[3] = row(7, kSatEdgeLabel, 0x10000, &scm_sedge);
    gMaskRows[4] = row(8, kValFeatherLabel, 0x20000, &scm_vfeather);
    gMaskRows[5] = row(9, kValEdgeLabel, 0x10000, &scm_vedge);
    gMaskSlidersMade = effect_make_sliders(d, gMaskRows, 6);
    scm_inverted = selcm_inverted;
    show_inverted(d);
    if (gMaskPicker) gMaskPicker->Init(LmvrEditArea::GetCurrent(), d);
}

bool mask_item(DialogRef d, short item) {
    if (item >= 4 && item <= 9) {
        if (!effect_slider_item(d, gMaskRows, 6, item)) return false;
        scm_changeproc();
        return true;
    }
    if (item == kInvertItem) {
        // The check box takes effect at once and stays, also after Cancel.
        scm_inverted = !scm_inverted;
        selcm_inverted = scm_inverted;
        show_inverted(d);
        scm_changeproc();
        return true;
    }
    return false;
}

// Has no keep and restore: the sliders move only the scm_ copies, and the lasting widths are
// written by accept alone, so leaving the dialog another way does not alter them.
const EffectDialog kMaskDialogSpec = [] {
    EffectDialog e;
    e.id = kMaskDialog;
    e.preview_item = 3;
    e.on_document = false;  // its preview is the mask it selects
    e.fill = mask_fill;
    e.item = mask_item;
    e.accept = [](DialogRef) {
        selcm_hfeather = scm_hfeather / 65536.0, selcm_hedge = scm_hedge / 65536.0;
        selcm_sfeather = scm_sfeather / 65536.0, selcm_sedge = scm_sedge / 65536.0;
        selcm_vfeather = scm_vfeather / 65536.0, selcm_vedge = scm_vedge / 65536.0;
        selcm_inverted = scm_inverted;
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool) {
        Rect r = visible;
        // The false for to_selection has no effect here, because with preview set the pixels go to
        // the preview and no selection or channel is written.
        selcm_rect(p, &r, false, true);
    };
    e.closing = [](DialogRef) {
        effect_dispose_sliders(gMaskRows, 6);
    };
    e.ready = [] { return gMaskSlidersMade; };
    e.idle = picking_idle;
    return e;
}();

// Covers the widths only; the inversion is copied in mask_fill. Call it before scm_changeproc,
// which reads these copies.
void mask_working_values() {
    scm_hfeather = to_fixed(selcm_hfeather), scm_hedge = to_fixed(selcm_hedge);
    scm_sfeather = to_fixed(selcm_sfeather), scm_sedge = to_fixed(selcm_sedge);
    scm_vfeather = to_fixed(selcm_vfeather), scm_vedge = to_fixed(selcm_vedge);
}

// The channel a Color Mask run made, taken away again.
void remove_channel(canvas* doc, mask_entry*& entry, user_mask*& m) {
    // The list entry goes before the mask it refers to. Both pointers are cleared through the
    // references, so the caller is not left holding deleted objects.
    if (entry) delete_mask(doc, entry);
    if (m) delete_user_mask(doc, m);
    entry = nullptr;
    m = nullptr;
    select_mask(doc, get_nth_mask(doc, 0));
    if (document_services().update_void_dispatcher) document_services().update_void_dispatcher(kMaskListCategory, false);
}

}  // namespace

// Turns the target's pixels into mask bytes, row by row, and sends them to the preview, the
// document's selection, the selected channel or the target's own top byte. It returns false only
// when the user stopped it; an empty rectangle or a lack of memory returns true.
bool selcm_rect(picture* target, Rect* rect, bool to_selection, bool preview) {
    if (!target || !rect) return true;
    const short width = short(rect->right - rect->left), height = short(rect->bottom - rect->top);
    if (width <= 0 || height <= 0) return true;
    std::unique_ptr<UInt32[]> row(new (std::nothrow) UInt32[size_t(width)]);
    std::unique_ptr<UInt8[]> values(new (std::nothrow) UInt8[size_t(width)]);
    if (!row || !values) {
        stop_alert(kNoMemory);
        return true;
    }
    canvas* doc = canvas::main_buffer;
    // The destination channel is the one selected in the document, which is why
    // generate_selective_color_mask selects its new channel before calling.
    const mask_entry* sel = doc ? doc->selected_mask : nullptr;
    const bool to_channel = !to_selection && sel && sel->mask &&
                            (sel->kind == kMaskCanvasChannel || sel->kind == kMaskLayerChannel ||
                             sel->kind == kMaskLayerMask);
    const bool layer_target = !target->is_document;
    // Rows are read in the layer's coordinates but channels and selection are addressed in the
    // document's, so both offsets are added on writing.
    const short dv = layer_target ? gLayerV : 0, dh = layer_target ? gLayerH : 0;
    const DocumentServices& ds = document_services();
    UInt32* dst = nullptr;
    if (preview) {
        dst = preview_write_start();
        if (!dst) return true;
    } else {
        set_cursor(kBusyCursor);
        unsigned char name[256] = {0};
        if (ds.get_index_string) ds.get_index_string(name, kGeneralMessages, kMaskTitle);
        if (ds.wk_start) ds.wk_start(name);
    }
    float f = 0;
    bool stopped = false;
    for (short r = rect->top; r < rect->bottom; ++r) {
        RIP_pb_get(target->pd, r, rect->left, width, row.get());
        for (short i = 0; i < width; ++i)
            values[i] = mask_value(scc_pixel_weight(row[i]), layer_target ? int(row[i] >> 24) : -1);
        if (preview) {
            // Tints the row with frisket_color. The blend amount falls from 65535 at mask byte 0
            // to 0 at 255, since 257 * 255 = 65535, so the pixels the mask leaves open are the
            // ones tinted.
            for (short i = 0; i < width; ++i)
                dst[i] = mix_colors(row[i], frisket_color, UInt16(65535 - 257 * values[i]));
            dst += preview_write_next_scan(dst, width);
            continue;
        }
        if (to_selection && layer_target && doc) {
            // The document's selection bytes under the layer's pixels.
            RIP_pb_get(doc->pd, short(r + dv), short(rect->left + dh), width, row.get());
            // Row was loaded again from the document just above, as it held the layer's pixels.
            // Only the top byte is replaced, so the document's colours go back unchanged.
            for (short i = 0; i < width; ++i) row[i] = (row[i] & 0x00FFFFFFu) | UInt32(values[i]) << 24;
            RIP_pb_put(doc->pd, short(r + dv), short(rect->left + dh), width, row.get());
        } else if (to_channel) {
            for (short i = 0; i < width; ++i) row[i] = (row[i] & 0x00FFFFFFu) | UInt32(values[i]) << 24;
            put_mask_span(sel->mask, short(r + dv), short(rect->left + dh), width, row.get(), 3);
        } else {
            // Reached when the target is the document itself for Color Select, or when no suitable
            // channel is selected. The byte goes into the target's own pixels.
            for (short i = 0; i < width; ++i) row[i] = (row[i] & 0x00FFFFFFu) | UInt32(values[i]) << 24;
            RIP_pb_put(target->pd, r, rect->left, width, row.get());
        }
        // Each row adds an equal share: with 200 rows the first reports int(0.005 * 65536) = 327.
        // On a stop the rows already written stay, and it is for the caller to take them back.
        f += 1.0f / float(height);
        if (wk_fraction(int(f * 65536.0f), true)) {
            stopped = true;
            break;
        }
    }
    if (preview) {
        preview_write_end(dst, height);
        return true;
    }
    if (ds.wk_done) ds.wk_done();
    return !stopped;
}

// Writes the header by hand because its flags tell the two commands apart: 1 for Color Mask, 0 for
// Color Select. The six widths, the colour and the inversion follow in the order proc_color_mask
// reads them.
void rec_color_mask(bool to_selection) {
    const token_writer w{nullptr};
    const token_header h{kColorMaskToken, SInt16(to_selection ? 0 : 1), kMaskLength};
    w.put(&h, sizeof h, kElementHeader);
    for (double v : {selcm_hfeather, selcm_hedge, selcm_sfeather, selcm_sedge, selcm_vfeather, selcm_vedge})
        w.s32(to_fixed(v));
    w.s32(SInt32(scm_color & 0x00FFFFFFu));
    w.s16(selcm_inverted ? 1 : 0);
}

// Runs Color Mask (a new channel) or Color Select (the selection). Color Mask creates and selects
// its channel before the dialog, so each later failure or Cancel has to remove it again. Undo
// opens at different points: before the pixels for a selection, after them for a channel.
void generate_selective_color_mask(short played_back, bool to_selection) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!played_back && !area) return;
    canvas* doc = area && area->GetCanvas() ? area->GetCanvas() : canvas::main_buffer;
    // selcm_rect writes through canvas::main_buffer, so another document would have its results
    // put in the wrong place.
    if (!doc || doc != canvas::main_buffer) return;
    do_selection_none(doc);
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    // The layer's pixels within the document, in its own coordinates and in the document's.
    Rect write = run.rect, on_doc = run.doc_rect;
    gLayerV = gLayerH = 0;
    if (run.to_layer) {
        // The layer's pixel (0, 0) lies at (dv, dh) of the document.
        const short dv = short(run.doc_rect.top - run.rect.top), dh = short(run.doc_rect.left - run.rect.left);
        const Rect whole{dv, dh, short(dv + run.target->height), short(dh + run.target->width)};
        const Rect docs{0, 0, doc->height, doc->width};
        SectRect(&whole, &docs, &on_doc);
        // Clips the layer to the document and shifts the result back into layer coordinates. A
        // layer whose top lies at dv = -10 gets on_doc.top = 0 and write.top = 10, skipping its
        // ten rows above the document.
        write = {short(on_doc.top - dv), short(on_doc.left - dh), short(on_doc.bottom - dv), short(on_doc.right - dh)};
        if (EmptyRect(&write)) return;
        gLayerV = dv, gLayerH = dh;
    }
    run.rect = write;
    run.doc_rect = on_doc;
    // Frees the weight tables on every return below, including those proc_color_mask made before
    // calling.
    struct Tables {
        ~Tables() { dispose_scc_tables(); }
    } tables_end;
    mask_entry* entry = nullptr;
    user_mask* channel = nullptr;
    if (!to_selection) {
        channel = new_user_mask(doc, doc, nullptr);
        if (!channel) return;
        unsigned char name[256] = {0};
        const std::string own = std::string(channel->name);
        // Builds a length-prefixed name: the first byte is the count, held to kMaskNameLength, and
        // the characters follow from name + 1.
        name[0] = UInt8(std::min<size_t>(own.size(), kMaskNameLength));
        std::copy(own.begin(), own.begin() + name[0], name + 1);
        entry = new_mask(doc, doc, kMaskCanvasChannel, name, channel);
        if (!entry) {
            // No list entry refers to the channel yet, so deleting the channel alone is enough
            // here.
            delete_user_mask(doc, channel);
            return;
        }
        // Selecting the new entry is what directs selcm_rect's output into it.
        select_mask(doc, entry);
        set_mask_visibility(doc, entry, true);
        if (document_services().update_void_dispatcher)
            document_services().update_void_dispatcher(kMaskListCategory, false);
    }
    if (!played_back) {
        if (variation_services().main_colour) scm_color = variation_services().main_colour() & 0x00FFFFFFu;
        mask_working_values();
        if (!alloc_scc_tables()) {
            if (!to_selection) remove_channel(doc, entry, channel);
            return;
        }
        scm_changeproc();
        MaskPicker picker;
        gMaskPicker = &picker;
        // Set before the dialog is run, because mask_fill chooses the title from it.
        gMaskToSelection = to_selection;
        const bool ok = run_effect_dialog(kMaskDialogSpec, run);
        // Cleared at once, since the picker it points to ends with this block.
        gMaskPicker = nullptr;
        if (!ok) {
            // Cancel, or a dialog that could not be made: no channel stays behind.
            if (!to_selection) remove_channel(doc, entry, channel);
            if (area) area->Invalidate();
            return;
        }
        mask_working_values();
        scm_changeproc();
    } else if (!hue_mul_table) {
        // A played-back call that arrives without tables builds its own. When proc_color_mask has
        // already filled them this branch is skipped.
        if (!alloc_scc_tables()) {
            if (!to_selection) remove_channel(doc, entry, channel);
            return;
        }
        mask_working_values();
        scm_changeproc();
    }
    aborted = false;
    if (to_selection) {
        // The old selection bytes must be saved before clear_selection and the pass overwrite
        // them; undo(true) relies on this record if the user stops the run.
        save_selection_undo(doc, &on_doc, kColorMaskToken);
        clear_selection(doc);
        external_set_pencil(2);
    }
    const bool finished = selcm_rect(run.target, &write, to_selection, false);
    if (!finished) {
        aborted = false;
        // Color Select has its record open: the selection goes back. Color Mask has opened none
        // yet: only its channel goes, and the records before it stay as they were.
        if (to_selection) undo(true);
        else remove_channel(doc, entry, channel);
        if (area) area->Invalidate();
        return;
    }
    if (!to_selection) {
        // The channel's undo record is opened only now, when the pass has finished. If it cannot
        // be had, the channel is removed too, so no change remains without a way to undo it.
        if (!init_other_undo(doc, kUndoChannelAdded, kNewChannelUndoName, false)) {
            stop_alert(kNoUndo);
            remove_channel(doc, entry, channel);
            return;
        }
        // Ties the new record to the channel it concerns.
        if (undo_stack_entry* u = newest_entry(&doc->undo_queue)) u->mask_anchor = &channel->link;
    }
    if (to_selection) dirty_selection(&on_doc);
    else inval_picture_rect(doc, &on_doc);
    doc->changed = true;
    if (effect_services().menu_update) effect_services().menu_update();
    // Reached only by a completed run, so a cancelled or stopped one leaves no token in the
    // script.
    rec_color_mask(to_selection);
    done_with_undo();
}

// Serves two keywords with one token. On conversion from text, flag says which keyword was met; it
// is stored in bit 0 of the header's flags, and the other modes read it from there.
bool proc_color_mask(short mode, session_channel* c, token_header* h, char** text, bool flag) {
    SInt32 v[7] = {0};
    short inverted = 0;
    auto read = [&] {
        if (!h || h->length != kMaskLength) return token_has_data(nullptr, 0);
        return read_bytes(c, v, 28, kElementLongs) && read_bytes(c, &inverted, 2, kElementShorts);
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword_alternate("color_mask", proc_color_mask, true);
            register_keyword_alternate("color_select", proc_color_mask, false);
            register_token(kColorMaskToken, proc_color_mask, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double n[6] = {0};
            short rgb[3] = {0, 0, 0}, inv = 0;
            if (!text || !kw_double(text, "hf", &n[0], 0, 1) || !kw_double(text, "he", &n[1], 0, 1) ||
                !kw_double(text, "sf", &n[2], 0, 1) || !kw_double(text, "se", &n[3], 0, 1) ||
                !kw_double(text, "vf", &n[4], 0, 1) || !kw_double(text, "ve", &n[5], 0, 1) ||
                !kw_short(text, "red", &rgb[0], 0, 255) || !kw_short(text, "green", &rgb[1], 0, 255) ||
                !kw_short(text, "blue", &rgb[2], 0, 255) || !kw_short(text, "inv", &inv, 0, 255) || !assure_eol(text))
                return false;
            // Nothing is written until every keyword has parsed, so a faulty line produces no
            // partial token.
            const token_writer w{c};
            const token_header out{kColorMaskToken, SInt16(flag ? 1 : 0), kMaskLength};
            w.put(&out, sizeof out, kElementHeader);
            for (double x : n) w.s32(to_fixed(x));
            w.s32(SInt32(rgb[0]) * 65536 + SInt32(rgb[1]) * 256 + rgb[2]);
            w.s16(inv);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            const UInt32 colour = UInt32(v[6]);
            char line[320];
            std::snprintf(line, sizeof line,
                          "%s hf %10.5f he %10.5f sf %10.5f se %10.5f vf %10.5f ve %10.5f red %d green %d blue %d "
                          "inv %d\n",
                          (h->flags & 1) ? "color_mask" : "color_select", v[0] / 65536.0, v[1] / 65536.0,
                          v[2] / 65536.0, v[3] / 65536.0, v[4] / 65536.0, v[5] / 65536.0, int(colour >> 16 & 0xFF),
                          int(colour >> 8 & 0xFF), int(colour & 0xFF), int(inverted));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read()) return false;
            // Holds feathers to 0 ... 2 and edges to 0 ... 1, the ranges of the dialog's sliders,
            // whatever the token contains.
            auto in = [](SInt32 x, double high) { return std::clamp(x / 65536.0, 0.0, high); };
            selcm_hfeather = in(v[0], 2), selcm_hedge = in(v[1], 1);
            selcm_sfeather = in(v[2], 2), selcm_sedge = in(v[3], 1);
            selcm_vfeather = in(v[4], 2), selcm_vedge = in(v[5], 1);
            scm_color = UInt32(v[6]) & 0x00FFFFFFu;
            selcm_inverted = inverted != 0;
            // Allocated here so that a lack of memory gives an alert and a false result. As the
            // run skips its own set-up when tables exist, they must also be filled before the call
            // below.
            if (!alloc_scc_tables()) {
                stop_alert(kNoMemory);
                return false;
            }
            mask_working_values();
            scm_changeproc();
            // Bit 0 clear means Color Select, hence the comparison with 0 for to_selection.
            generate_selective_color_mask(1, (h->flags & 1) == 0);
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            // Labels 214 to 219 stand for the six widths in token order; the colour and the
            // inversion follow, as in the data.
            for (short label = 214; label <= 219; ++label) {
                add_sl_slider_fixed(label, get_session_offset(c), 0, 0x10000, 65536 / 256, 0);
                if (!read_bytes(c, nullptr, 4, kElementLongs)) return false;
            }
            add_sl_Pixel(220, get_session_offset(c));
            if (!read_bytes(c, nullptr, 4, kElementLongs)) return false;
            add_sl_check_box(221, get_session_offset(c));
            return read_bytes(c, nullptr, 2, kElementShorts);
        }
        default:
            return true;
    }
}

void install_selective_colour() {
    // Each handler registers its own keywords and token in its kScriptRegister case, so a new
    // command needs only an entry here and the matching count.
    static const script_handler handlers[] = {proc_adjust_selected_color, proc_color_mask};
    add_script_handlers(handlers, 2);
}
