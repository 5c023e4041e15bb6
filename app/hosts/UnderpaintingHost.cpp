/*
 * Joins the underpainting manager to the palette, the menus and the services of other parts of the
 * program. The sliders are bound straight to the manager's fields: a stuffer hands a slider the
 * field's address, a change procedure shows the field's value, and a respond procedure reports the
 * new value to the manager. The manager in turn reaches effects and controls through a service
 * table filled here. Hooks placed in the undo, selection, source image and tool tables apply,
 * rerun or refresh the underpainting from outside. The list of open documents is shared by the
 * colour-scheme menu, the manager and Match Color, so its order must stay the same for all of
 * them.
 */
#include "app/hosts/UnderpaintingHost.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/legacy/FunctionDispatcher.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuState.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/EmbeddedCloneSource.h"
#include "document/undo/UndoServices.h"
#include "editing/selection/SelectionState.h"
#include "effects/colour/ColourEffects.h"
#include "effects/colour/MatchColor.h"
#include "effects/tonal/CorrectionCurves.h"
#include "painting-aids/autopainting/AutoPainting.h"
#include "painting-aids/underpainting/UnderpaintingControls.h"
#include "painting-aids/underpainting/UnderpaintingMgr.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/ui/Menus.h"
#include "tools/selector/Tool.h"
#include "window/document/EditArea.h"

using underpainting::CUnderpaintingMgr;

namespace {

CUnderpaintingMgr& mgr() { return CUnderpaintingMgr::Instance(); }

// The colour-scheme menu keeps its first eight items; the documents follow a separator.
constexpr MenuItemIndex kSchemeItems = 8;

// The documents the colour-scheme menu lists, in its order.
std::vector<canvas*> scheme_documents() {
    // The list is built afresh on each call, so an index into it holds only until the windows
    // change. Brush lab canvases and areas without a canvas are skipped, and the positions close
    // up over them.
    std::vector<canvas*> out;
    for (LmvrEditArea* area : windows_on_menu) {
        canvas* c = area ? area->GetCanvas() : nullptr;
        if (c && !c->brush_lab_canvas) out.push_back(c);
    }
    return out;
}

// Null when the colour-scheme pop-up does not exist, which callers have to allow for.
MenuRef scheme_menu() {
    auto* p = static_cast<popup_object*>(get_popup_object(underpainting::kCatColorScheme));
    return p ? p->record.menu : nullptr;
}

// Rebuilds the part of the menu after the fixed items. With eight fixed items the separator
// becomes item 9 and the first document item 10, in the order of scheme_documents.
void redo_match_color_menu() {
    MenuRef menu = scheme_menu();
    if (!menu) return;
    const MenuItemIndex count = CountMenuItems(menu);
    // Removes what an earlier call added, or the documents would pile up. With 11 items, three are
    // deleted starting at item 9.
    if (count > kSchemeItems) DeleteMenuItems(menu, kSchemeItems + 1, count - kSchemeItems);
    const std::vector<canvas*> docs = scheme_documents();
    // Leaving before the separator is added keeps it from hanging at the end of a menu without
    // documents.
    if (docs.empty()) return;
    // A Pascal string of two characters; the Menu Manager reads "(-" as a disabled dividing line.
    AppendMenu(menu, reinterpret_cast<const unsigned char*>("\002(-"));
    for (canvas* c : docs) {
        const std::string name(c->getFileName().StrGet());
        unsigned char title[256];
        // The length must fit the title's first byte, so a name of 300 bytes is cut to 255, which
        // with the length byte exactly fills the 256-byte buffer.
        const size_t n = std::min<size_t>(name.size(), 255);
        title[0] = UInt8(n);
        std::memcpy(title + 1, name.data(), n);
        AppendMenu(menu, reinterpret_cast<const unsigned char*>("\001 "));
        // Set literally: a title holding menu metacharacters stays as it is.
        SetMenuItemText(menu, CountMenuItems(menu), title);
    }
}

// Gives the slider the address of the manager's own field, so both work on one value and nothing
// has to be copied between them. The field is a template argument because the operation is a plain
// function that can carry no data of its own.
template <SInt32 CUnderpaintingMgr::*Field>
void stuffer(slider* s) {
    if (s) s->value_ptr = &(mgr().*Field);
}

// Sends the field's present value to the controls of its category; the manager itself is not
// called, that being left to the respond procedure.
template <SInt32 CUnderpaintingMgr::*Field, short Category>
void changeproc() {
    update_fixed_dispatcher(Category, mgr().*Field, true);
}

// The smart blur belongs to the auto-painting style too: moving it makes the style custom and
// carries the amount into it.
void smart_blur_changeproc() {
    update_fixed_dispatcher(underpainting::kCatSmartBlur, mgr().smart_blur_slider, true);
    autopainting::AutoPainting& painting = autopainting::AutoPainting::instance();
    // The custom style has to exist before the amount is put into it by the call below.
    if (!painting.IsCustomAPStyle()) painting.CreateCustomAPStyle(true);
    painting.UpdateSmartBlurCustomAPStyle();
}

// The manager is given the field's address along with the value and category, so one SliderChanged
// can serve several sliders.
template <SInt32 CUnderpaintingMgr::*Field, short Category>
void respond(long value) {
    mgr().SliderChanged(&(mgr().*Field), SInt32(value), Category);
}

// Each slider has three operations, named by a shared prefix and ending in stuffer, changeproc and
// respond_proc. The field and category must match across a slider's entries, or moving it would
// show or change another one's value.
void install_sliders() {
    using M = CUnderpaintingMgr;
    using namespace underpainting;
    install_operation("Hue_stuffer", stuffer<&M::hue_slider>);
    install_operation("Saturation_stuffer", stuffer<&M::saturation_slider>);
    install_operation("Value_stuffer", stuffer<&M::value_slider>);
    install_operation("Contrast_stuffer", stuffer<&M::contrast_slider>);
    install_operation("Brightness_stuffer", stuffer<&M::brightness_slider>);
    install_operation("SmartBlur_stuffer", stuffer<&M::smart_blur_slider>);
    install_operation("EdgeAmount_stuffer", stuffer<&M::edge_slider>);
    install_operation("Hue_changeproc", changeproc<&M::hue_slider, kCatHue>);
    install_operation("Saturation_changeproc", changeproc<&M::saturation_slider, kCatSaturation>);
    install_operation("Value_changeproc", changeproc<&M::value_slider, kCatValue>);
    install_operation("Contrast_changeproc", changeproc<&M::contrast_slider, kCatContrast>);
    install_operation("Brightness_changeproc", changeproc<&M::brightness_slider, kCatBrightness>);
    // Not the template, since this slider also has to update the auto-painting style.
    install_operation("SmartBlur_changeproc", smart_blur_changeproc);
    install_operation("EdgeAmount_changeproc", changeproc<&M::edge_slider, kCatEdgeSlider>);
    install_operation("Hue_respond_proc", respond<&M::hue_slider, kCatHue>);
    install_operation("Saturation_respond_proc", respond<&M::saturation_slider, kCatSaturation>);
    install_operation("Value_respond_proc", respond<&M::value_slider, kCatValue>);
    install_operation("Contrast_respond_proc", respond<&M::contrast_slider, kCatContrast>);
    install_operation("Brightness_respond_proc", respond<&M::brightness_slider, kCatBrightness>);
    install_operation("SmartBlur_respond_proc", respond<&M::smart_blur_slider, kCatSmartBlur>);
    // The edge amount goes to a manager method of its own instead of SliderChanged.
    install_operation("EdgeAmount_respond_proc", +[](long v) { mgr().EdgeAmountChanged(SInt32(v)); });
}

void install_popups_and_buttons() {
    install_operation("SetEdgeEffectType", +[](short v) { mgr().SetEdgeEffectType(v); });
    install_operation("SelectColorScheme", +[](short v) { mgr().SelectColorScheme(v); });
    install_operation("SetUnderpaintingStyle",
                      +[](short item, unsigned char* name, bool apply) { mgr().SetUnderpaintingStyle(item, name, apply); });
    install_operation("AddUnderpaintingStyle", +[] { mgr().AddUnderpaintingStyle(); });
    install_operation("RemoveUnderpaintingStyle", +[] { mgr().RemoveUnderpaintingStyle(); });
    // The pop-ups show the values last chosen (their records count items from 1).
    install_operation("stuff_edge_type_menu", +[](popup_record* r) {
        // The manager counts from 0 and the record from 1, so edge type 0 selects item 1.
        if (r && r->value_ptr) *r->value_ptr = short(mgr().edge_type + 1);
    });
    install_operation("stuff_match_color_menu", +[](popup_record* r) {
        if (r && r->value_ptr) *r->value_ptr = short(mgr().colour_scheme + 1);
    });
    install_operation("redo_match_color_menu", redo_match_color_menu);
    install_operation("DoUnderpainting", +[] { DoUnderpainting(); });
    install_operation("ApplyUnderpainting", +[] { ApplyUnderpainting(); });
    install_operation("ResetUnderpainting", +[] { ResetUnderpainting(); });
    install_operation("UpdateUnderpaintingControls", +[] { UpdateUnderpaintingControls(); });
}

// Each service table is fetched, changed in a few slots and installed again, which keeps the
// entries other hosts have put in the remaining slots. Installing a fresh table instead would
// clear them.
void install_hooks() {
    UndoServices u = undo_services();
    u.apply_underpainting = [] { ApplyUnderpainting(); };
    // Undo takes a pending preview as one step: committed first, it is the record undone.
    u.reset_underpainting = [] { ApplyUnderpainting(); };
    install_undo_services(&u);
    SelectionServices s = selection_services();
    s.apply_underpainting = [] { ApplyUnderpainting(); };
    install_selection_services(&s);
    EmbeddedSourceServices e = embedded_source_services();
    // The source image hook reruns the underpainting, where the undo and selection hooks apply it.
    e.underpainting = [] { DoUnderpainting(); };
    install_embedded_source_services(&e);
    Vexlo::Lumivar::Tools::ToolServices t = Vexlo::Lumivar::Tools::tool_services();
    t.update_underpainting_controls = UpdateUnderpaintingControls;
    Vexlo::Lumivar::Tools::install_tool_services(&t);
    // This is a direct assignment and not a table, so it replaces whatever handler was set before.
    canvas::document_destroyed = [](canvas* doc) { mgr().Forget(doc); };
}

}  // namespace

// Fills the manager's service table, then publishes the operations and hooks that call the
// manager.
void install_underpainting_host() {
    underpainting::UnderpaintingServices s;
    s.hue_sat_val = [](double h, double sat, double v) { do_hue_sat_val(h, sat, v, false, false); };
    s.brightness_contrast = do_brightness_contrast;
    s.send_fixed = [](short category, long value) { update_fixed_dispatcher(category, value, true); };
    s.send_short = [](short category, short value) { update_short_dispatcher(category, value, true); };
    s.enable = [](short category, bool on) { enable_disable_objects_in_updt_cat(on, category, true); };
    // The palette counts as unusable while the menus are in their modal state.
    s.palette_usable = [] { return !in_modal_menu_state; };
    s.drop_focus = deactivate_obj_with_focus;
    // Here n counts documents from 0, not menu items: with two documents open, 1 gives the second,
    // while -1 and 2 give null.
    s.scheme_document = [](int n) -> canvas* {
        const std::vector<canvas*> docs = scheme_documents();
        return n >= 0 && size_t(n) < docs.size() ? docs[size_t(n)] : nullptr;
    };
    underpainting::install_underpainting_services(s);
    install_sliders();
    install_popups_and_buttons();
    install_hooks();
    // Match Color takes its source from the same documents, titled as the Windows menu shows them.
    install_match_color_sources([] {
        // Gathered when Match Color asks, so documents opened or closed after installation are
        // taken into account.
        std::vector<MatchColorSource> out;
        for (canvas* c : scheme_documents()) out.push_back({c, std::string(c->getFileName().StrGet())});
        return out;
    });
    install_operation("do_match_color", do_match_color);
}
