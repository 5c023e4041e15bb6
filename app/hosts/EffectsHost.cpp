#include "app/hosts/EffectsHost.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/hosts/LayerCommit.h"
#include "app/hosts/TonalDialogsHost.h"
#include "app/startup/StartUp.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/engine/BrushStateRec.h"
#include "brushes/engine/CloneSampling.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "LumivarRIPLib/Source/ColorConversions.h"
#include "effects/colour/ColourEffects.h"
#include "effects/colour/SelectiveColour.h"
#include "effects/colour/VariationSources.h"
#include "effects/distort/AutoBrushstroke.h"
#include "effects/distort/PathBlur.h"
#include "effects/distort/Warps.h"
#include "effects/filters/FocusEffects.h"
#include "effects/filters/ImageProcessor.h"
#include "effects/frame/EffectFrame.h"
#include "effects/generative/ExpressTexture.h"
#include "core/KVRect.h"
#include "document/DocumentServices.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/TileRender.h"
#include "effects/mosaic/VlrTable.h"
#include "effects/tonal/BrightnessContrast.h"
#include "effects/tonal/CorrectColors.h"
#include "effects/tonal/Equalize.h"
#include "effects/tonal/PixelEffects.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/Dropper.h"
#include "platform/resources/Resources.h"
#include "tools/stroke/PointSpooler.h"
#include "tools/stroke/StrokeDrawing.h"
#include "window/dispatch/MainDispatcher.h"

namespace {

// One pop-up a dialog item; the effect dialogs are modal, so at most one dialog holds them.
std::map<short, popup_record> popups;

// An effect dialog's slider: room on the left for its title and on the right for the widest
// readout.
void* make_effect_slider(DialogRef d, short item, short list, short index, const short* aligned, int count,
                         long min, long max, SInt32* value, long step, bool percent, void (*change)()) {
    Rect box = dialog_item_box(d, item);
    unsigned char title[256] = {0};
    GetIndString(title, list, index);
    short space = slider_space_string(title, 3, 9);
    for (int i = 0; i < count; ++i) {
        unsigned char other[256] = {0};
        GetIndString(other, list, aligned[i]);
        space = std::max(space, slider_space_string(other, 3, 9));
    }
    char name[32] = {0};
    std::memcpy(name, title + 1, std::min<int>(title[0], 31));
    apply_slider_space(&box, GetDialogWindow(d), short(space + 4),
                       slider_space_string(reinterpret_cast<const unsigned char*>("\x06" "100.00"), 3, 9));
    return make_slider(&box, min, max, value, GetDialogWindow(d), change, name,
                       percent ? percent_report_proc : f42_report_proc, step, true);
}

// menu: made by the caller (null: loaded from menu_id); the record disposes of it.
void* install_popup(DialogRef d, short item, short label, short menu_id, MenuRef menu, short* value) {
    if (popups.empty()) popup_initialize(d);
    popup_record& r = popups[item];
    r = popup_record{};
    popup_install(&r, main_rsrcid, d, 0, item, label, menu_id, menu, value, nullptr, true, false);
    resize_popup(&r);
    return &r;
}

}  // namespace

namespace {

void program_error(const char* text) { error(text); }

// The mosaic's records, its reports and, until its painting is there, the view of the area its
// undo changed shown again.
void install_mosaic_host() {
    install_mosaic();
    set_vlr_error_report(program_error);
    set_tile_render_error_report(program_error);
    MosaicServices m;
    m.error = program_error;
    m.rerender = [](canvas* doc, const Rect* r) {
        if (!document_services().invalidate_view) return;
        if (!r) {
            document_services().invalidate_view(doc, nullptr);
            return;
        }
        const TKVRect area(r->left, r->top, r->right, r->bottom);
        document_services().invalidate_view(doc, &area);
    };
    install_mosaic_services(&m);
}

}  // namespace

namespace {
void install_distortions_host();
}  // namespace

void install_effects_host() {
    EffectServices s;
    s.centered_dialog = [](short id) { return GetCenterDialogNoShow(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
    s.modal_menus = modal_menu_state;
    s.modal_event = [](EventRecord* e, DialogRef d) { return process_modal_event(e, d, false, nullptr); };
    s.menu_update = menu_update;
    s.stop_alert = [](short list, short index) { return stop_alert(list, index, nullptr); };
    s.popup_install = [](DialogRef d, short item, short label, short menu, short* value) {
        return install_popup(d, item, label, menu, nullptr, value);
    };
    s.popup_install_menu = install_popup;
    s.choose_colour = [](UInt32 rgb, UInt32* chosen) {
        UInt32 out = rgb;
        if (!choose_local_color(rgb, out, nullptr, nullptr)) return false;
        *chosen = out;
        return true;
    };
    s.popup_respond = [](void* p) { return popup_respond(static_cast<popup_record*>(p)); };
    s.popup_terminate = [](DialogRef d) {
        if (popups.empty()) return;
        popup_terminate(d);
        popups.clear();
    };
    // Effects change pixels, so a shape, text, reference or wet layer becomes an image layer first.
    s.commit_layer = [](cruiser* layer, bool ask) { return ask ? commit_layer_asking(layer) : commit_layer(layer); };
    s.preserve_transparency = get_prefs_preserve_transparency;
    s.slider_make = make_effect_slider;
    s.slider_click = [](void* p, Point where) {
        auto* sl = static_cast<slider*>(p);
        if (!pt_in_slider(where, sl)) return false;
        track_slider(sl, &where);
        return true;
    };
    s.slider_draw = [](void* p) { draw_slider(static_cast<slider*>(p)); };
    s.slider_dispose = [](void* p) { dispose_slider(static_cast<slider*>(p)); };
    s.slider_degrees = [](void* p) { static_cast<slider*>(p)->report_proc = angle_report_proc; };
    install_effect_services(&s);
    install_mosaic_host();
    install_pixel_effects();
    install_operation("do_posterize", do_posterize);
    install_operation("do_negative", do_negative);
    install_operation("do_video_legal", do_video_legal);
    install_tonal_dialogs_host();
    install_transfer_effects();
    install_operation("bc_selection", +[](bool played_back, void* b, void* c) {
        bc_selection(played_back, static_cast<const Fixed*>(b), static_cast<const Fixed*>(c));
    });
    install_operation("do_correction_window", do_correction_window);
    install_operation("eq_selection", eq_selection);
    install_image_processor();
    install_operation("do_image_processor", do_image_processor);

    VariationServices v;
    v.grain = [](SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
        std::vector<UInt32> words(size_t(count > 0 ? count : 0));
        grain_get_expanded(row, column, count, words.data());
        for (SInt16 i = 0; i < count; ++i) out[i] = UInt8(words[size_t(i)]);
    };
    v.clone_source_exists = [] { return clone_source != nullptr; };
    v.clone_lum = clone_get_lum;
    v.main_colour = [] { return pBSR ? pBSR->cur_color & 0x00FFFFFFu : 0u; };
    v.set_main_colour = [](UInt32 rgb) {
        if (!cur_rgb_color || !cur_hsv_color) return;
        *cur_rgb_color = rgb & 0x00FFFFFFu;
        *cur_hsv_color = rgb2hsv(*cur_rgb_color);
        total_rgb_change(kActiveColor);
    };
    install_variation_services(&v);
    install_colour_effects();
    install_operation("do_hue_shift", do_hue_shift);
    install_operation("do_adjust_dye", do_adjust_dye);
    install_operation("do_color_overlay", do_color_overlay);
    install_operation("do_fade", do_fade);
    install_selective_colour();
    install_operation("do_selective_color_correction", do_selective_color_correction);
    install_operation("generate_selective_color_mask", generate_selective_color_mask);
    install_focus_effects();
    install_operation("do_motion_blur", do_motion_blur);
    install_operation("do_soften", do_soften);
    install_operation("do_sharpen", do_sharpen);
    install_operation("do_highpass", do_highpass);
    install_express_texture();
    install_operation("do_grain_express", do_grain_express);
    install_distortions_host();
}

namespace {

// The distortions: the path blur reads its strokes from the point spooler; Auto Brushstroke
// paints through the stroke tools' drawing buffer with the current variant.
void install_distortions_host() {
    PathStrokeSource source;
    source.start = [](Point where, UInt32 when) {
        CSpooler* s = CSpooler::getInstance();
        return s && s->mouseDown(where, when);
    };
    source.next = [](SInt32* x, SInt32* y, SInt32* pressure, SInt32* time) {
        CSpooler* s = CSpooler::getInstance();
        if (!s) return false;
        SInt32 tilt = 0, bearing = 0, wheel = 0, rotation = 0;
        const bool more = s->dragEvent(x, y, pressure, time, &tilt, &bearing, &wheel, &rotation);
        // The release's packet comes filled in as the last of the stroke.
        return more || !s->notDoneStroke();
    };
    source.going = [] {
        CSpooler* s = CSpooler::getInstance();
        return s && s->notDoneStroke();
    };
    source.end = [] {
        if (CSpooler* s = CSpooler::getInstance()) s->mouseUp();
    };
    install_path_stroke_source(&source);
    AutoBrushstrokeServices a;
    a.set_drawing_buffer = set_drawing_buffer;
    a.variant_is_wet = [] { return bool(bdef.wet); };
    install_auto_brushstroke_services(&a);
    install_warps();
    install_operation("perform_scaling", perform_scaling);
    install_operation("field_dialog", field_dialog);
    install_path_blur();
    install_operation("do_path_blur", do_path_blur);
    install_auto_brushstroke();
    install_operation("do_auto_brushstroke", do_auto_brushstroke);
}

}  // namespace
