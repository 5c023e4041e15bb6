/*
 * Connects the effects to the shell by filling tables of callbacks for dialogs, pop-ups, sliders,
 * colours and layers, and by registering effects as operations under their names.
 * install_effects_host is the way in: it installs the general effect services first, then the
 * effect families, each with the tables set up for it. The lambdas capture nothing, so what they
 * share lives in statics and globals: the open dialog's pop-up records, the printer settings flag,
 * the recipe names, the clone source and the current brush's state.
 */
#include "app/hosts/EffectsHost.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/ImpastoDialog.h"
#include "app/hosts/ElementEffectsHost.h"
#include "app/hosts/LayerCommit.h"
#include "app/hosts/LightingHost.h"
#include "app/hosts/TonalDialogsHost.h"
#include "app/mosaic/MosaicDialog.h"
#include "app/mosaic/TesselationDialog.h"
#include "app/resources/ResourceFlippers.h"
#include "app/resources/StringSubstitution.h"
#include "app/startup/StartUp.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/engine/BrushStateRec.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/CloneSampling.h"
#include "brushes/engine/output/Jitter.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "core/KVRect.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/view/DrawPicture.h"
#include "effects/colour/ColourEffects.h"
#include "effects/colour/SelectiveColour.h"
#include "effects/colour/VariationSources.h"
#include "effects/distort/AutoBrushstroke.h"
#include "effects/distort/PathBlur.h"
#include "effects/distort/Warps.h"
#include "effects/filters/FocusEffects.h"
#include "effects/filters/GlassDistortion.h"
#include "effects/filters/ImageProcessor.h"
#include "effects/filters/ReliefFields.h"
#include "effects/filters/SurfaceTexture.h"
#include "effects/focus/DepthOfField.h"
#include "effects/focus/ZoomBlur.h"
#include "effects/frame/EffectFrame.h"
#include "effects/generative/Blobs.h"
#include "effects/generative/CustomTile.h"
#include "effects/generative/ExpressTexture.h"
#include "effects/generative/Growth.h"
#include "effects/marbling/Marbling.h"
#include "effects/marbling/RakeRecipes.h"
#include "effects/mosaic/MosaicPaint.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/MosaicScripts.h"
#include "effects/mosaic/TileRender.h"
#include "effects/mosaic/VlrTable.h"
#include "effects/spot/Sketch.h"
#include "effects/spot/SpotColour.h"
#include "effects/surface/Distress.h"
#include "effects/surface/Woodcut.h"
#include "effects/tonal/BrightnessContrast.h"
#include "effects/tonal/CorrectColors.h"
#include "effects/tonal/Equalize.h"
#include "effects/tonal/PixelEffects.h"
#include "effects/tonal/PrintableColors.h"
#include "effects/tonal/Separations.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/ColorPicker.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/Dropper.h"
#include "platform/events/Events.h"
#include "platform/resources/Resources.h"
#include "platform/ui/MacWindows.h"
#include "tools/stroke/PointSpooler.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokeTokens.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"

namespace {

// One pop-up a dialog item; the effect dialogs are modal, so at most one dialog holds them.
std::map<short, popup_record> popups;

// An effect dialog's slider: room on the left for its title and, with a readout, on the right
// for the widest one.
void* make_slider_in(DialogRef d, short item, short list, short index, const short* aligned,
                     int count, long min, long max, SInt32* value, long step, bool percent,
                     void (*change)(), bool readout) {
    Rect box = dialog_item_box(d, item);
    unsigned char title[256] = {0};
    GetIndString(title, list, index);
    // The slider's own title and the titles it is aligned with are measured the same way and the
    // widest wins. Sliders that name one another in their aligned lists therefore get the same
    // room on the left, and their bars line up. With a count of 0 only the own title counts.
    short space = slider_space_string(title, 3, 9);
    for (int i = 0; i < count; ++i) {
        unsigned char other[256] = {0};
        GetIndString(other, list, aligned[i]);
        space = std::max(space, slider_space_string(other, 3, 9));
    }
    // The Pascal title becomes a C string: at most 31 bytes are copied from behind the length
    // byte, and the zeroed array supplies the end. A title of 40 characters is cut to 31 here,
    // though its full width was measured above.
    char name[32] = {0};
    std::memcpy(name, title + 1, std::min<int>(title[0], 31));
    // A Pascal string of length 6. The literal is in two pieces because a hex escape takes in
    // every hex digit that follows, so "\x06100.00" in one piece would not give the length byte 6.
    const auto* widest = reinterpret_cast<const unsigned char*>("\x06" "100.00");
    // Without a readout the bar reaches the item's right edge.
    apply_slider_space(&box, GetDialogWindow(d), short(space + 4),
                       readout ? slider_space_string(widest, 3, 9) : short(-4));
    return make_slider(&box, min, max, value, GetDialogWindow(d), change, name,
                       percent ? percent_report_proc : f42_report_proc, step, readout);
}

void* make_effect_slider(DialogRef d, short item, short list, short index, const short* aligned,
                         int count, long min, long max, SInt32* value, long step, bool percent,
                         void (*change)()) {
    return make_slider_in(d, item, list, index, aligned, count, min, max, value, step, percent,
                          change, true);
}

// menu: made by the caller (null: loaded from menu_id); the record disposes of it.
void* install_popup(DialogRef d, short item, short label, short menu_id, MenuRef menu, short* value) {
    // An empty map means this is the dialog's first pop-up, and only then is the pop-up code
    // initialised. The popup_terminate service empties the map again, so the next dialog starts
    // the same way.
    if (popups.empty()) popup_initialize(d);
    // popup_install and the caller both hold the record's address. A map leaves its entries in
    // place when others are added, so the address stays good until the map is cleared; a vector
    // could move them. An item number installed twice lands in the same entry, hence the reset on
    // the next line.
    popup_record& r = popups[item];
    r = popup_record{};
    popup_install(&r, main_rsrcid, d, 0, item, label, menu_id, menu, value, nullptr, true, false);
    resize_popup(&r);
    return &r;
}

}  // namespace

namespace {

void program_error(const char* text) { error(text); }

// The mosaic's records and reports; its tiles painted again from the records after undo and
// redo; its colours from the current colour through the current brush's colour variability; the
// selected tiles drawn over the document while the Mosaic dialog is open.
void install_mosaic_host() {
    install_mosaic();
    set_vlr_error_report(program_error);
    set_tile_render_error_report(program_error);
    MosaicServices m;
    m.error = program_error;
    m.rerender = [](canvas* doc, const Rect* r) {
        // A null rectangle means the whole mosaic. Otherwise the edges, in whole pixels, are
        // passed on as 16.16 fixed numbers: a left edge of 10 becomes 655360.
        if (!r) return rerender_mosaic(doc);
        rerender_mosaic_rect(doc, SInt32(r->left) << 16, SInt32(r->top) << 16, SInt32(r->right) << 16,
                             SInt32(r->bottom) << 16, false);
    };
    m.draw_now = [](canvas* doc, const Rect& r) {
        // The draw call takes a pointer to a rectangle it may change, so it gets a copy and the
        // caller's stays as it was.
        Rect area = r;
        Lumivar_draw_picture(doc, &area, nullptr);
    };
    // The top byte is masked off, so 0xFF102030 gives 0x102030. Without a brush state the colour
    // is black.
    m.current_colour = [] { return pBSR ? pBSR->cur_color & 0x00FFFFFFu : 0u; };
    m.vary_colour = [](SInt32 message, UInt32* hsv) { return jitter_hsvcolor(message, nullptr, hsv); };
    // Spooler positions are global: made local to the current port, then picture points.
    m.window_to_picture = [](canvas* doc, SInt32* x, SInt32* y) {
        // With no document or no edit area, x and y are left as they came in.
        if (!doc || !doc->edit_area) return;
        Point origin{0, 0};
        // The global point 0,0 made local is the offset from global to local positions, so the
        // current port must be the window's own. With the port's corner at global (100, 50) the
        // origin becomes (-100, -50), and a fixed x of 150.5 becomes 50.5. The offset is whole
        // pixels, so it is scaled by 65536 before it is added and the fraction survives;
        // multiplying also works for the negative offsets that are usual here.
        GlobalToLocal(&origin);
        const long in[2] = {long(*x) + long(origin.h) * 65536, long(*y) + long(origin.v) * 65536};
        long pic[2] = {0, 0};
        doc->edit_area->window_fixed_to_picture_fixed(in, pic);
        *x = SInt32(pic[0]), *y = SInt32(pic[1]);
    };
    m.still_down = [] { return bool(StillDown()); };
    m.clone_colour = [](SInt16 x, SInt16 y, UInt32* colour) {
        // Three answers: 0 when the brush does not clone, so the caller must find its colour
        // elsewhere; 1 when the source's pixel was read; -1 when the brush clones but there is no
        // source or no pixel could be read at that place.
        if (!bdef.clone_sample) return 0;
        if (!clone_source) return -1;
        // A tile takes the source's own pixel at its centre, whatever the clone map.
        return clone_source_pixel(x, y, colour) ? 1 : -1;
    };
    m.clones_colour = [] { return bdef.clone_sample != 0; };
    m.site_placed = show_tesselation_site;
    m.tidy_memory = resume_mem_with_mainbuf;
    install_mosaic_services(&m);
    install_mosaic_scripts();
    install_operation("do_mosaic", do_mosaic);
    install_operation("do_voronoi", do_voronoi);
    // The present table is fetched, one callback in it is replaced and the whole is set again, so
    // that the other edit window services stay as they were installed.
    EditWindowServices w = edit_window_services();
    // The lambda can capture nothing, so the earlier callback is kept in a static. A static is
    // initialised at the first run only: if this function ran again, w would already hold the
    // lambda, yet earlier_aids would still name the callback from before it, and the drawing would
    // not call itself without end.
    static void (*earlier_aids)(LmvrEditArea&) = w.draw_picture_aids;
    w.draw_picture_aids = [](LmvrEditArea& area) {
        // The mosaic's aids are drawn first, so the earlier aids come out on top where they
        // overlap.
        draw_mosaic_aids(area);
        if (earlier_aids) earlier_aids(area);
    };
    install_edit_window_services(&w);
}

}  // namespace

namespace {

// The printer settings: the workspace's own file when it has one, else the program's.
bool g_printer_settings_told = false;
// Gives the resource file's number, or -1 for no settings. Since -1 covers both a missing file and
// one that cannot be opened, g_printer_settings_told tells them apart: it is true only when the
// user has had the alert, and it is cleared at each call so that it speaks of the latest attempt.
short open_printer_settings() {
    g_printer_settings_told = false;
    ContentsManager& contents = ContentsManager::GetInstance();
    const std::string name = ContentsManager::GetDefaultFileName(2);
    if (name.empty()) return -1;
    // The order of the folders is the order of preference: the user's file hides the installed
    // one. An empty folder name is passed over, as it would otherwise make a path from the root of
    // the disk.
    for (const std::string& folder : {contents.GetUserFolder(), contents.GetInstallFolder()}) {
        if (folder.empty()) continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) continue;
        FSRef ref{};
        short file = -1;
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr)
            file = FSOpenResFile(&ref, fsRdPerm);
        if (file == -1) {
            // There, but not a resource file: no setting can be read from it.
            stop_alert(kSeparationNoSettingAlert);
            g_printer_settings_told = true;
        }
        // The first file that exists ends the search, even when it could not be opened. After the
        // alert for a bad user file, the installed one is not tried in its place.
        return file;
    }
    return -1;
}

void install_separation_host() {
    // Built once and kept in a static, because its address is handed over below and must stay
    // valid after this function returns.
    static const SeparationServices services = [] {
        SeparationServices s;
        s.open_settings = open_printer_settings;
        s.settings_told = [] { return g_printer_settings_told; };
        s.close_settings = [](short file) { CloseResFile(file); };
        s.stop_alert = [](short id) { stop_alert(id); };
        s.stored_order = [](UInt32 type, void* data, size_t size) { flip_resource(false, type, UInt32(size), data); };
        return s;
    }();
    install_separation_services(&services);
    // This is a reference to the hooks themselves, so the assignments take effect at once, with no
    // install call, and hooks not named here keep their values.
    ColorRoadHooks& h = color_road_hooks();
    h.separation_setup = separation_setup;
    h.separation_terminate = separation_terminate;
    h.separation_told = separation_setup_told;
    h.clamp_printable = separation_printable;
    install_printable_colors();
    install_operation("do_enforce_printables", do_enforce_printables);
    // The Colors section's Printable Color Only.
    install_operation("use_printable_color_changeproc", use_printable_color_changeproc);
}

}  // namespace

namespace {
// Declared ahead because install_effects_host calls it, while the body stands at the end of the
// file. All unnamed namespaces of one source file are the same namespace, so both name one
// function.
void install_distortions_host();
}  // namespace

namespace {

// Recipe names: a typed name becomes its key; a stored key shows its display name, the pair
// kept so that the shown name typed again names the same recipe.
CReverseLookup& recipe_names() {
    // Both recipe callbacks must meet in this one table: display_name hands it over to be filled
    // with the pairs shown, and to_key looks a typed name up in it. Separate tables would lose the
    // way back from a shown name to its key.
    static CReverseLookup names;
    return names;
}

RecipeServices marbling_recipe_services() {
    RecipeServices r;
    r.to_key = [](unsigned char* name) { recipe_names().convertToKey(name); };
    r.display_name = [](const unsigned char* key, unsigned char* display) {
        // When there is no substitution table, or it has no display string for the key, the key
        // itself is shown. The copy takes the length byte and the characters, so a key of 5
        // characters moves 6 bytes; display must have room for the longest key, up to 256 bytes.
        CStringSubstitution* names = CStringSubstitution::getInstance();
        if (!names || !names->getDisplayString(key, display, recipe_names()))
            std::memcpy(display, key, size_t(key[0]) + 1);
    };
    return r;
}

}  // namespace

void install_effects_host() {
    EffectServices s;
    // The window pointer -1 is the Mac toolbox's way of saying in front of all other windows.
    s.centered_dialog = [](short id) { return GetCenterDialogNoShow(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
    s.modal_menus = modal_menu_state;
    s.modal_event = [](EventRecord* e, DialogRef d) { return process_modal_event(e, d, false, nullptr); };
    s.menu_update = menu_update;
    s.stop_alert = [](short list, short index) { return stop_alert(list, index, nullptr); };
    s.popup_install = [](DialogRef d, short item, short label, short menu, short* value) {
        return install_popup(d, item, label, menu, nullptr, value);
    };
    s.popup_install_menu = install_popup;
    s.choose_colour = [](UInt32 rgb, UInt32* chosen, short prompt) {
        // The picker works on a copy, so *chosen is written only when a colour was accepted and
        // keeps its value on a cancel. String lists count from 1, so a prompt of 0 or less means
        // none; an empty string is likewise passed on as null.
        UInt32 out = rgb;
        Str255 text = {0};
        if (prompt > 0) GetIndString(text, 1, prompt);
        if (!choose_local_color(rgb, out, text[0] ? text : nullptr, nullptr)) return false;
        *chosen = out;
        return true;
    };
    s.popup_respond = [](void* p) { return popup_respond(static_cast<popup_record*>(p)); };
    s.popup_terminate = [](DialogRef d) {
        // An empty map means that no pop-up was installed and popup_initialize never ran for this
        // dialog, so there is nothing to end. The records are cleared only after popup_terminate,
        // because the installed pop-ups live in them; the pointers that install_popup gave out are
        // dead from then on.
        if (popups.empty()) return;
        popup_terminate(d);
        popups.clear();
    };
    // Effects change pixels, so a shape, text, reference or wet layer becomes an image layer first.
    s.commit_layer = [](cruiser* layer, bool ask) { return ask ? commit_layer_asking(layer) : commit_layer(layer); };
    s.commit_all = [](cruiser* group) { return query_operation("commit_all_dialog", false, group); };
    s.preserve_transparency = get_prefs_preserve_transparency;
    s.set_drawing_buffer = set_drawing_buffer;
    s.slider_make = make_effect_slider;
    s.slider_make_bare = [](DialogRef d, short item, short list, short index, const short* aligned,
                            int count, long min, long max, SInt32* value, long step,
                            void (*change)()) {
        return make_slider_in(d, item, list, index, aligned, count, min, max, value, step, false,
                              change, false);
    };
    s.slider_set = [](void* p, long value) { set_slider(static_cast<slider*>(p), value, false); };
    s.slider_click = [](void* p, Point where) {
        auto* sl = static_cast<slider*>(p);
        // False means the click was not for this slider, being outside it or on a disabled one, so
        // the caller can try its other items. True means the slider has tracked it.
        if (sl->disabled || !pt_in_slider(where, sl)) return false;
        track_slider(sl, &where);
        return true;
    };
    s.slider_draw = [](void* p) { draw_slider(static_cast<slider*>(p)); };
    s.slider_enable = [](void* p, bool on) {
        auto* sl = static_cast<slider*>(p);
        // The record keeps the opposite of what is asked, so on becomes 0. The slider is then
        // invalidated, as its look depends on the flag.
        sl->disabled = on ? 0 : 1;
        inval_slider(sl);
    };
    s.slider_dispose = [](void* p) { dispose_slider(static_cast<slider*>(p)); };
    // A slider has a single report proc, so this replaces the one make_slider_in chose, also for a
    // percent slider.
    s.slider_degrees = [](void* p) { static_cast<slider*>(p)->report_proc = angle_report_proc; };
    s.slider_decimals = [](void* p, int decimals) {
        // One decimal takes f41_report_proc and every other count int_report_proc. A slider meant
        // to keep f42_report_proc from its making must not be passed here.
        static_cast<slider*>(p)->report_proc = decimals == 1 ? f41_report_proc : int_report_proc;
    };
    install_effect_services(&s);
    install_mosaic_host();
    install_pixel_effects();
    install_operation("do_posterize", do_posterize);
    install_operation("do_negative", do_negative);
    install_operation("do_video_legal", do_video_legal);
    install_separation_host();
    install_tonal_dialogs_host();
    install_transfer_effects();
    // Operations receive their arguments as untyped pointers, so the wrapper restores the types:
    // whoever runs this one must pass two pointers to Fixed values. The plus sign turns the lambda
    // into a plain function pointer before install_operation sees it.
    install_operation("bc_selection", +[](bool played_back, void* b, void* c) {
        bc_selection(played_back, static_cast<const Fixed*>(b), static_cast<const Fixed*>(c));
    });
    install_operation("do_correction_window", do_correction_window);
    install_operation("eq_selection", eq_selection);
    install_image_processor();
    install_operation("do_image_processor", do_image_processor);

    VariationServices v;
    v.grain = [](SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
        // The grain is fetched as 32-bit words and narrowed to bytes, keeping the low 8 bits of
        // each: 0x80 stays 0x80. A negative count is taken as 0 for the buffer, as it would
        // otherwise turn into a huge size; the loop then writes nothing.
        std::vector<UInt32> words(size_t(count > 0 ? count : 0));
        grain_get_expanded(row, column, count, words.data());
        for (SInt16 i = 0; i < count; ++i) out[i] = UInt8(words[size_t(i)]);
    };
    v.clone_source_exists = [] { return clone_source != nullptr; };
    v.clone_lum = clone_get_lum;
    v.main_colour = [] { return pBSR ? pBSR->cur_color & 0x00FFFFFFu : 0u; };
    v.variable_pixel = compute_variable_pixel;
    v.set_main_colour = [](UInt32 rgb) {
        // The current colour is held twice, as RGB and as HSV, so both must be there before either
        // is touched. The HSV is worked out from the RGB already stored, with its top byte
        // cleared, so that the two agree.
        if (!cur_rgb_color || !cur_hsv_color) return;
        *cur_rgb_color = rgb & 0x00FFFFFFu;
        *cur_hsv_color = rgb2hsv(*cur_rgb_color);
        // Told last, when both forms hold the new colour; listeners told earlier could read an old
        // HSV beside a new RGB.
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
    install_distress();
    install_operation("do_distress", do_distress);
    static const WoodcutServices woodcut = [] {
        WoodcutServices w;
        w.color_set = [](UInt32* out, int max) {
            // No current set gives 0 colours and leaves out untouched. Otherwise at most max are
            // written, so out needs room for max: a set of 300 with a max of 256 gives the first
            // 256 and returns 256.
            if (!current_color_set()) return 0;
            const int n = std::min<int>(colors_in_current_set(), max);
            for (int i = 0; i < n; ++i) out[i] = color_set_color(SInt16(i));
            return n;
        };
        return w;
    }();
    install_woodcut_services(&woodcut);
    install_woodcut();
    install_operation("do_woodcut", do_woodcut);
    install_spot_color();
    install_operation("do_spot_color", do_spot_color);
    install_sketch();
    install_operation("do_sketch", do_sketch);
    install_express_texture();
    install_marbling();
    install_operation("do_marbleize", do_marbleize);
    install_recipe_services(marbling_recipe_services());
    install_operation("do_grain_express", do_grain_express);
    install_blobs();
    install_operation("do_blobs", do_blobs);
    install_operation("do_growth", do_growth);
    install_custom_tile();
    install_operation("do_custom_tile", do_custom_tile);
    install_relief_clone_reader(clone_get);
    install_glass_distortion();
    install_operation("do_glass_distortion", do_glass_distortion);
    install_surface_sphere_renderer(display_emap_preview);
    install_surface_texture();
    install_operation("do_surface_texture", do_surface_texture);
    install_lighting_host();
    install_distortions_host();
    install_element_effects_host();
}

namespace {

// The distortions: the path blur reads its strokes from the point spooler; Auto Brushstroke
// paints through the stroke tools' drawing buffer with the current variant.
void install_distortions_host() {
    // The four callbacks make up one stroke: start with the mouse press, next for each packet
    // while going is true, then end. Each asks for the spooler anew and does without it: start,
    // next and going answer false, and end does nothing.
    PathStrokeSource source;
    source.start = [](Point where, UInt32 when) {
        CSpooler* s = CSpooler::getInstance();
        return s && s->mouseDown(where, when);
    };
    source.next = [](SInt32* x, SInt32* y, SInt32* pressure, SInt32* time) {
        CSpooler* s = CSpooler::getInstance();
        if (!s) return false;
        // The spooler reports eight values a packet and the path blur takes four, so tilt,
        // bearing, wheel and rotation are received here and dropped.
        SInt32 tilt = 0, bearing = 0, wheel = 0, rotation = 0;
        // While the stroke runs, false only means that no packet came this time. Once it is done,
        // next answers true at every call, so a reader must stop by going and not wait for a
        // false.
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
    a.set_drawing_buffer = ready_drawing_buffer_for_dabs;
    a.variant_is_wet = [] { return bool(bdef.wet); };
    install_auto_brushstroke_services(&a);
    install_warps();
    install_operation("perform_scaling", perform_scaling);
    install_operation("field_dialog", field_dialog);
    install_path_blur();
    install_operation("do_path_blur", do_path_blur);
    install_auto_brushstroke();
    install_operation("do_auto_brushstroke", do_auto_brushstroke);
    install_depth_of_field();
    install_operation("do_depth_of_field", do_depth_of_field);
    install_zoomblur();
    install_operation("do_zoomblur", do_zoomblur);
}

}  // namespace
