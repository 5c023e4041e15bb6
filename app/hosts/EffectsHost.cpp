#include "app/hosts/EffectsHost.h"

#include <map>
#include <vector>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/hosts/LayerCommit.h"
#include "app/startup/StartUp.h"
#include "brushes/engine/BrushStateRec.h"
#include "brushes/engine/CloneSampling.h"
#include "commands/menus/WindowMenu.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "effects/colour/ColourEffects.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "effects/tonal/PixelEffects.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/LegacyPopup.h"
#include "window/dispatch/MainDispatcher.h"

namespace {

// One pop-up a dialog item; the effect dialogs are modal, so at most one dialog holds them.
std::map<short, popup_record> popups;

}  // namespace

void install_effects_host() {
    EffectServices s;
    s.centered_dialog = [](short id) { return GetCenterDialogNoShow(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
    s.modal_menus = modal_menu_state;
    s.modal_event = [](EventRecord* e, DialogRef d) { return process_modal_event(e, d, false, nullptr); };
    s.menu_update = menu_update;
    s.stop_alert = [](short list, short index) { return stop_alert(list, index, nullptr); };
    s.popup_install = [](DialogRef d, short item, short label, short menu, short* value) -> void* {
        if (popups.empty()) popup_initialize(d);
        popup_record& r = popups[item];
        r = popup_record{};
        popup_install(&r, main_rsrcid, d, 0, item, label, menu, nullptr, value, nullptr, true, false);
        resize_popup(&r);
        return &r;
    };
    s.popup_respond = [](void* p) { return popup_respond(static_cast<popup_record*>(p)); };
    s.popup_terminate = [](DialogRef d) {
        if (popups.empty()) return;
        popup_terminate(d);
        popups.clear();
    };
    // Effects change pixels, so a shape, text, reference or wet layer becomes an image layer first.
    s.commit_layer = [](cruiser* layer, bool ask) { return ask ? commit_layer_asking(layer) : commit_layer(layer); };
    install_effect_services(&s);
    install_pixel_effects();
    install_operation("do_posterize", do_posterize);
    install_operation("do_negative", do_negative);
    install_operation("do_video_legal", do_video_legal);

    VariationServices v;
    v.grain = [](SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
        std::vector<UInt32> words(size_t(count > 0 ? count : 0));
        grain_get_expanded(row, column, count, words.data());
        for (SInt16 i = 0; i < count; ++i) out[i] = UInt8(words[size_t(i)]);
    };
    v.clone_source_exists = [] { return clone_source != nullptr; };
    v.clone_lum = clone_get_lum;
    v.main_colour = [] { return pBSR ? pBSR->cur_color & 0x00FFFFFFu : 0u; };
    install_variation_services(&v);
    install_colour_effects();
    install_operation("do_hue_shift", do_hue_shift);
    install_operation("do_adjust_dye", do_adjust_dye);
    install_operation("do_color_overlay", do_color_overlay);
    install_operation("do_fade", do_fade);
}
