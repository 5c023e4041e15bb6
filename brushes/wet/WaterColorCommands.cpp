/*
 * Carries out the whole-layer watercolour operations and offers them as script commands. Wetting,
 * drying and the recorded lift work alike: they check the layer and the shared scan buffers, open
 * an undo record, save the tiles about to change, walk the canvas row by row through the scans,
 * redraw and record a token. The order matters, because tiles are saved into the newest undo
 * record and only when it belongs to the layer. The simulation step is reached at idle time,
 * joining an open painting record, or from a script.
 */
#include "brushes/wet/WaterColorCommands.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/wet/ColorConverter.h"
#include "brushes/wet/DyePixel.h"
#include "brushes/wet/PaperGrain.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"
#include "platform/core/Ticks.h"
#include "scripts/text/ScriptText.h"

namespace {

constexpr short kFloatingUndoLabel = 1;
constexpr short kLiftUndoLabel = 41;
// Labels of the painting records that idle-time steps join.
constexpr short kStepJoinsLabels[] = {1, 72, 151};

void menus_changed() {
    if (undo_services().menu_update) undo_services().menu_update();
}

// The layer's area in the document, redrawn.
void invalidate_layer(canvas* doc, water_color_layer* l) {
    Rect area = l->bounds;
    inval_picture_rect(doc, &area);
}

// Canvas rows 0 .. height - 1 and columns 0 .. width - 1 of the layer, in plane coordinates.
Rect from_canvas_origin(const water_color_layer* l) {
    // Plane coordinates are document coordinates less the origin: with origin_v at -50, canvas row
    // 0 is plane row 50. The bottom and right then run 50 past the plane, which touch_rect_tiles
    // clips.
    return Rect{short(-l->origin_v), short(-l->origin_h), short(l->height - l->origin_v),
                short(l->width - l->origin_h)};
}

// Saves the three planes that wetting and drying rewrite; the result plane is saved by draw_R. It
// must run after the undo record is opened and before the first put.
void touch_dye_and_water(water_color_layer* l, const Rect& r) {
    l->touch_rect_tiles(r, water_color_layer::kSusDyePlane);
    l->touch_rect_tiles(r, water_color_layer::kPaperDyePlane);
    l->touch_rect_tiles(r, water_color_layer::kWaterPlane);
}

UInt32 add_dyes(UInt32 a, UInt32 b) {
    // The channels are added apart, since a sum of the packed words would carry from a full 10-bit
    // field into the next one.
    const dyePixel x{a}, y{b};
    return water_color_dye(SInt32(x.GetCyan() + y.GetCyan()),
                                  SInt32(x.GetMagenta() + y.GetMagenta()),
                                  SInt32(x.GetYellow() + y.GetYellow()));
}

}  // namespace

water_color_layer* usable_water_color_layer() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->floating_picture) return nullptr;
    cruiser* c = doc->floating_picture;
    if (c->kind != kCruiserWatercolor || (c->flags & kCruiserLocked)) return nullptr;
    return dynamic_cast<water_color_layer*>(c);
}

bool do_new_water_color_layer(bool fromCommand, bool aboveCurrent) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    water_color_layer* l = water_color_layer::Create(doc, aboveCurrent);
    if (!l) return false;
    if (document_services().init_flo_list) document_services().init_flo_list();
    // The new layer alone is selected, and current.
    CruiserIterator it(&doc->children, true, true);
    while (cruiser* item = it.next_item()) item->selected = 0;
    l->selected = 1;
    set_active_cruiser(l);
    // The layer list and its controls show the new layer, current, as soon as it exists.
    if (document_services().layers_reselected) document_services().layers_reselected();
    invalidate_layer(doc, l);
    doc->changed = true;
    menus_changed();
    rec_token(kNewWaterColorLayerToken);
    // Made by the Layers command or a script, the layer's selection is recorded as well, after
    // the layer (played before it, it would name a layer not made yet); a stroke that makes one
    // for itself (fromCommand) records none, its replay making it again.
    if (!fromCommand && document_services().record_layer_selection) document_services().record_layer_selection();
    return true;
}

void wet_entire_water_color_layer() {
    water_color_layer* l = usable_water_color_layer();
    if (!l) return;
    canvas* doc = canvas::main_buffer;
    // The scans and the water row are obtained before the undo record is opened, so a failure here
    // leaves the layer and the undo queue as they were.
    if (!water_color_layer::use_scans(l->width)) return;
    float* water = new (std::nothrow) float[size_t(l->width)];
    if (!water) {
        out_of_memory_alert();
        return;
    }
    const Rect area = from_canvas_origin(l);
    init_floating_undo(doc, l, false, kFloatingUndoLabel, nullptr);
    touch_dye_and_water(l, area);
    const WaterColorSettings s = current_water_color_settings();
    const PaperGrain grain = PaperGrain::Current();
    const short w = l->width, column = short(-l->origin_h);
    std::vector<UInt32> zeros(size_t(w), 0u);
    // d counts canvas rows and row is the same line in the plane. With origin_v at -50 the loop
    // begins at plane row 50 and breaks when row reaches the height; put_extended trims the
    // columns that run past the right edge.
    for (short d = 0; d < l->height; ++d) {
        const short row = short(d - l->origin_v);
        if (row >= l->height) break;
        l->paper_dye_get(row, column, w, paper_dye_scan);
        l->sus_dye_get(row, column, w, sus_dye_scan);
        // The grain is read at canvas row d, not at the plane row, so the texture stays fixed to
        // the canvas whatever the layer's origin.
        GrainLineIter g(grain, d, 0);
        for (short i = 0; i < w; ++i, ++g) {
            // The paper's dye joins what is still suspended.
            sus_dye_scan[i] = add_dyes(sus_dye_scan[i], paper_dye_scan[i]);
            // The new water replaces what was there, and pixels without dye get none. A grain
            // value of 128 at wetness 0.5 gives 128 / 255 * 0.5, about 0.25.
            water[i] = sus_dye_scan[i] != 0 ? float(*g) * 0.003921569790691137f * s.wetness : 0.0f;
        }
        l->sus_dye_put(row, column, w, sus_dye_scan);
        l->sus_water_put(row, column, w, water);
        // The dye has moved into suspension, so the paper must be emptied or draw_R would count it
        // twice.
        l->paper_dye_put(row, column, w, zeros.data());
    }
    delete[] water;
    l->idle = 0;
    // active_rect has to be set before draw_R, which saves the result tiles of that area, and the
    // undo record has to stay open until draw_R is done.
    l->active_rect = area;
    l->draw_R(nullptr, true);
    done_with_undo();
    invalidate_layer(doc, l);
    rec_token(kWetEntireWaterColorLayerToken);
}

void dry_water_color_layer() {
    water_color_layer* l = usable_water_color_layer();
    if (!l || !water_color_layer::use_scans(l->width)) return;
    canvas* doc = canvas::main_buffer;
    const Rect area = from_canvas_origin(l);
    init_floating_undo(doc, l, false, kFloatingUndoLabel, nullptr);
    // Every row the drying changes is saved, water or no water in the active part.
    touch_dye_and_water(l, area);
    const short w = l->width, column = short(-l->origin_h);
    for (short d = 0; d < l->height; ++d) {
        const short row = short(d - l->origin_v);
        if (row >= l->height) break;
        l->paper_dye_get(row, column, w, paper_dye_scan);
        l->sus_dye_get(row, column, w, sus_dye_scan);
        l->sus_water_get(row, column, w, sus_water_scan);
        for (short i = 0; i < w; ++i) {
            // Where water remains, the suspended dye moves to the paper. draw_R shows the sum of
            // the two dyes, so the move keeps the colour as long as that sum fits a 10-bit field.
            if (sus_water_scan[i] == 0.0f) continue;
            paper_dye_scan[i] = add_dyes(paper_dye_scan[i], sus_dye_scan[i]);
            sus_dye_scan[i] = 0;
            sus_water_scan[i] = 0.0f;
        }
        l->paper_dye_put(row, column, w, paper_dye_scan);
        l->sus_dye_put(row, column, w, sus_dye_scan);
        l->sus_water_put(row, column, w, sus_water_scan);
    }
    l->idle = 0;
    l->active_rect = area;
    l->draw_R(nullptr, true);
    done_with_undo();
    // With idle set, the idle step, stroke_update and batch_end return at once until the layer is
    // made wet again.
    l->idle = 1;
    invalidate_layer(doc, l);
    rec_token(kDryWaterColorLayerToken);
}

void load_background_into_water_color_layer(bool recordIt) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    // One undo step puts back the canvas and the layer's paper (and a layer made for it).
    std::optional<CMetaUndo> group;
    if (recordIt) group.emplace(doc, L"", L"");
    water_color_layer* l = usable_water_color_layer();
    // A locked watercolour layer counts as none here, so a new layer is asked for; asking again
    // afterwards covers a creation that failed.
    if (!l) {
        do_new_water_color_layer(false, false);
        l = usable_water_color_layer();
        if (!l) return;
    }
    if (!water_color_layer::use_scans(doc->width) || !water_color_layer::use_dye_tables()) return;
    const SInt16* atab = ColorConverter::GetRGB2CMYTable();
    const short w = doc->width;
    const Rect canvas_area{short(-l->origin_v), short(-l->origin_h),
                           short(doc->height - l->origin_v), short(w - l->origin_h)};
    if (recordIt && init_floating_undo(doc, l, false, kLiftUndoLabel, nullptr))
        l->touch_rect_tiles(canvas_area, water_color_layer::kPaperDyePlane);
    for (short y = 0; y < doc->height; ++y) {
        // sus_dye_scan serves as a plain pixel buffer here; the layer's suspended dye is neither
        // read nor changed.
        RIP_pb_get(doc->pd, y, 0, w, sus_dye_scan);
        const short row = short(y - l->origin_v), column = short(-l->origin_h);
        l->paper_dye_get(row, column, w, paper_dye_scan);
        for (short i = 0; i < w; ++i) {
            const UInt32 c = sus_dye_scan[i];
            const dyePixel p{paper_dye_scan[i]};
            // The table turns red, green and blue into cyan, magenta and yellow densities, which
            // are added to the dye already there, so a lift onto a painted layer keeps its paint.
            paper_dye_scan[i] =
                water_color_dye(SInt32(p.GetCyan()) + atab[(c >> 16) & 0xFF],
                                       SInt32(p.GetMagenta()) + atab[(c >> 8) & 0xFF],
                                       SInt32(p.GetYellow()) + atab[c & 0xFF]);
        }
        l->paper_dye_put(row, column, w, paper_dye_scan);
    }
    Rect whole{0, 0, doc->height, doc->width};
    // The loop above must be finished before the canvas is whitened, as it reads the same pixels,
    // and the canvas is saved just before it changes.
    if (recordIt) save_for_undo_inner(doc, &whole, false, kLiftUndoLabel);
    for (short y = 0; y < doc->height; ++y) {
        RIP_pb_get(doc->pd, y, 0, w, sus_dye_scan);
        // The colour goes to white and the top byte stays: 0x40123456 becomes 0x40FFFFFF.
        for (short i = 0; i < w; ++i) sus_dye_scan[i] |= 0x00FFFFFFu;
        RIP_pb_put(doc->pd, y, 0, w, sus_dye_scan);
    }
    if (recordIt) done_with_undo();
    recompute_mask_bounds(l, false);
    normalize_layer_border(l);
    l->draw_R(nullptr, false);
    invalidate_layer(doc, l);
    if (recordIt) rec_token(kLiftCanvasToken);
}

bool diffuse_current_water_color_layer(bool touch) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->floating_picture || doc->floating_picture->kind != kCruiserWatercolor)
        return false;
    auto* l = dynamic_cast<water_color_layer*>(doc->floating_picture);
    if (!l) return false;
    Rect changed{0, 0, 0, 0};
    if (!l->suspension_loop(&changed)) return false;
    l->draw_R(&changed, touch);
    // The step reports plane coordinates, which draw_R takes as they are; the document needs the
    // origin added, so plane row 60 with origin_v at -50 is document row 10.
    Rect area{short(changed.top + l->origin_v), short(changed.left + l->origin_h),
              short(changed.bottom + l->origin_v), short(changed.right + l->origin_h)};
    inval_picture_rect(doc, &area);
    return true;
}

bool water_color_idle_step() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->floating_picture || doc->floating_picture->kind != kCruiserWatercolor)
        return false;
    auto* l = dynamic_cast<water_color_layer*>(doc->floating_picture);
    if (!l || l->idle) return false;
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ticks. stroke_update restarts the clock while delayed is on, so the paint holds still
    // until a pause longer than kDelayTicks.
    if (l->delayed && UInt32(TickCount() - l->delay_start) <= water_color_layer::kDelayTicks)
        return false;
    // Only while the painting's record is open, so that every change of the step joins it.
    undo_stack_entry* e = newest_entry(&doc->undo_queue);
    // Without a record of this layer touch_rect_tiles would save nothing and the step could not be
    // undone; the water then waits, idle staying 0.
    if (!e || e->kind != kUndoPixels || e->target_layer != l) return false;
    if (std::find(std::begin(kStepJoinsLabels), std::end(kStepJoinsLabels), e->name_token) ==
        std::end(kStepJoinsLabels))
        return false;
    return diffuse_current_water_color_layer(true);
}

bool proc_create_new_water_color_layer(short mode, session_channel* channel, token_header*,
                                       char** text, bool) {
    return keyword_script_command(
        mode, channel, text, "create_new_water_color_layer", kNewWaterColorLayerToken,
        [] { do_new_water_color_layer(false, false); }, proc_create_new_water_color_layer);
}

bool proc_dry_water_color_layer(short mode, session_channel* channel, token_header*, char** text,
                                bool) {
    return keyword_script_command(mode, channel, text, "dry_water_color_layer", kDryWaterColorLayerToken,
                          dry_water_color_layer, proc_dry_water_color_layer);
}

bool proc_wet_entire_water_color_layer(short mode, session_channel* channel, token_header*,
                                       char** text, bool) {
    return keyword_script_command(mode, channel, text, "wet_entire_water_color_layer",
                          kWetEntireWaterColorLayerToken, wet_entire_water_color_layer,
                          proc_wet_entire_water_color_layer);
}

bool proc_load_background_into_water_color_layer(short mode, session_channel* channel,
                                                 token_header*, char** text, bool) {
    return keyword_script_command(
        mode, channel, text, "load_background_into_water_color_layer", kLiftCanvasToken,
        [] { load_background_into_water_color_layer(true); },
        proc_load_background_into_water_color_layer);
}

bool proc_diffuse_water_color_layer(short mode, session_channel* channel, token_header*,
                                    char** text, bool) {
    // touch is false, so draw_R saves no result tiles, and the returned flag is dropped: the
    // script is not told when nothing moved.
    return keyword_script_command(
        mode, channel, text, "diffuse_water_color_layer", kDiffuseWaterColorLayerToken,
        [] { diffuse_current_water_color_layer(false); }, proc_diffuse_water_color_layer);
}

void install_water_color_scripts() {
    // Static, so the array outlives the call should the registry keep the pointer; the 5 passed
    // with it must match the number of entries.
    static const script_handler handlers[] = {
        proc_create_new_water_color_layer, proc_dry_water_color_layer,
        proc_wet_entire_water_color_layer, proc_load_background_into_water_color_layer,
        proc_diffuse_water_color_layer};
    add_script_handlers(handlers, 5);
}
