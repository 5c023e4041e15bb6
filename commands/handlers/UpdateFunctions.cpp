// The update functions of UpdateRules.inc and the few that read more than a rule can say.
#include <cstring>
#include <string>

#include "commands/handlers/CommandHandlers.h"
#include "commands/handlers/HandlerSupport.h"
#include "commands/handlers/LastEffect.h"
#include "commands/labels/CommandLabels.h"
#include "commands/labels/LabelToggles.h"
#include "commands/menus/MenuState.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "commands/update/MenuCategories.h"
#include "color/management/CMDocument.h"
#include "core/KVStringUTF8.h"
#include "document/layers/Cruiser.h"
#include "platform/ui/Menus.h"
#include "tools/selector/ToolSelector.h"

using namespace handlers;

namespace {

// A MODAL rule is skipped while in_modal_menu_state is set, leaving the item as the generic update
// left it; an ANY rule applies then too.
enum Guard { ANY, MODAL };

// The states that rules name with @; a name not here is asked of the subsystem that owns it.
bool state(const std::string& name) {
    // Either pointer can be null, and the tests below check for that before they read a field.
    canvas* doc = document();
    cruiser* layer = current_layer();
    if (name == "current_layer_is_wet")
        return layer && (layer->kind == kCruiserWatercolor || layer->kind == kCruiserLiquidInk);
    if (name == "current_layer_locked") return layer && (layer->flags & kCruiserLocked);
    if (name == "current_layer_sets_own_size") {
        const auto* p = dynamic_cast<const cruiser_plugin*>(layer);
        return p && p->kind == kCruiserPlugin && (p->plugin_flags & kPluginOwnSize);
    }
    if (name == "impasto_shown") return doc && doc->impasto_on;
    if (name == "rulers_shown") return doc && doc->ruler_info && doc->ruler_info->shown;
    if (name == "guides_shown") return doc && doc->guide_info && doc->guide_info->shown;
    if (name == "selection_marquee_shown") return doc && query_operation("selection_marquee_shown", false, doc);
    // Holds without a document as well, unlike the states around it that need one.
    if (name == "no_document_or_tracing") return !doc || get_update_cat_value(86) == 1;
    if (name == "tracing_paper_shown")
        return query_operation("clone_tracing", false) && query_operation("can_use_tracing_paper", false);
    if (name == "perspective_grid_shown")
        return query_operation("grid_tracing", false) && query_operation("grid_is_perspective", false);
    if (name == "plain_grid_shown")
        return query_operation("grid_tracing", false) && !query_operation("grid_is_perspective", false);
    if (name == "document_proofing_on") return doc && doc->getCMDoc() && doc->getCMDoc()->proofing();
    // A layer without a mask counts as enabled, matching the label that
    // reset_enable_disable_layer_mask picks.
    if (name == "layer_mask_enabled")
        return layer && (!layer->mask || query_operation("layer_mask_is_enabled", true, layer));
    return query_operation(name, false);
}

// A term is a category number that must be non-zero, "=" and a number for exactly 1, or "@" and a
// state name; "!" negates what follows. If category 17 reports 2, "17" holds, "=17" does not and
// "!=17" does. What is left after the signs must start with a number, since std::stoi throws
// otherwise.
bool term_holds(const std::string& term) {
    if (term[0] == '@') return state(term.substr(1));
    if (term[0] == '!') return !term_holds(term.substr(1));
    if (term[0] == '=') return get_update_cat_value(short(std::stoi(term.substr(1)))) == 1;
    return get_update_cat_value(short(std::stoi(term))) != 0;
}

// Terms are separated by spaces, and an empty text holds because no term fails.
bool all_hold(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        // The minimum turns "not found" into the end of the text. For "2 7" the first term ends at
        // 1, the second runs from 2 to 3, and at becomes 4, which ends the loop.
        const size_t end = std::min(text.find(' ', at), text.size());
        // Doubled or outer spaces give an empty piece, which is skipped before it can reach
        // term_holds.
        if (end > at && !term_holds(text.substr(at, end - at))) return false;
        at = end + 1;
    }
    return true;
}

// A rule holds when all the terms of one of its '|'-separated alternatives hold.
bool holds(const char* rule) {
    const std::string text = rule;
    size_t at = 0;
    for (;;) {
        // Bars split before spaces do, so "2 7|@rulers_shown" means 2 and 7 together, or the
        // rulers alone. A trailing bar adds an empty alternative, so "2|" holds whatever category
        // 2 reports.
        const size_t end = std::min(text.find('|', at), text.size());
        if (all_hold(text.substr(at, end - at))) return true;
        if (end >= text.size()) return false;
        at = end + 1;
    }
}

// The generic update, then whether the function's own rule applies now.
MenuRef begin(const CMDUpdateParams& p, Guard guard) {
    // The generic update runs even when the null result below tells the caller to add nothing of
    // its own.
    CMDGenericUpdate(p);
    if (!p.apply || (guard == MODAL && in_modal_menu_state)) return nullptr;
    return GetMenuHandle(p.menu);
}

void enable(MenuRef menu, const CMDUpdateParams& p, bool on) {
    if (on)
        EnableMenuItem(menu, p.item);
    else
        DisableMenuItem(menu, p.item);
}

void set_text(MenuRef menu, const CMDUpdateParams& p, const std::wstring& text) {
    // general_label gives an empty text for a missing entry, and the item then keeps the wording
    // it has.
    if (text.empty()) return;
    TKVStringUTF8 utf8(text);
    SetMenuItemTextWithCFString(menu, p.item, utf8.GetCFStringRef());
}

void enable_rule(const CMDUpdateParams& p, Guard guard, const char* rule) {
    if (MenuRef menu = begin(p, guard)) enable(menu, p, holds(rule));
}

// The two rules are judged apart, so an item can be disabled and still show its check mark.
void enable_check_rule(const CMDUpdateParams& p, Guard guard, const char* on, const char* checked) {
    if (MenuRef menu = begin(p, guard)) {
        enable(menu, p, holds(on));
        CheckMenuItem(menu, p.item, holds(checked));
    }
}

void check_rule(const CMDUpdateParams& p, Guard guard, const char* checked) {
    if (MenuRef menu = begin(p, guard)) CheckMenuItem(menu, p.item, holds(checked));
}

// A section's item: checked while it shows, and reading what a pick does (Hide … while shown).
void palette_check(const CMDUpdateParams& p, short key) {
    std::wstring label;
    if (MenuRef menu = begin(p, ANY)) {
        // One query gives both the check state and the label, so the text is set after it.
        CheckMenuItem(menu, p.item, query_operation("reset_show_hide_score_card", false, key, &label));
        set_text(menu, p, label);
    }
}

void label_rule(const CMDUpdateParams& p, Guard guard, const char* on, const char* state_rule,
                const char* when_holds, const char* otherwise) {
    MenuRef menu = begin(p, guard);
    if (!menu) return;
    // An empty rule leaves the enabling to the generic update. Without this test it would enable
    // the item every time, because holds("") is true.
    if (*on) enable(menu, p, holds(on));
    set_text(menu, p, general_label(holds(state_rule) ? when_holds : otherwise));
}

// An item labelled by a toggle of another subsystem.
void toggle_label(const CMDUpdateParams& p, const char* toggle) {
    MenuRef menu = begin(p, ANY);
    if (!menu) return;
    std::wstring label;
    // The label starts empty, so a toggle that writes nothing leaves the item's text alone.
    call_operation(toggle, &label);
    set_text(menu, p, label);
}

// The last-effect items take the label and enabling of the effect they repeat.
void last_effect_update(const CMDUpdateParams& p, const std::string& name) {
    CMDGenericUpdate(p);
    if (!p.apply || name.empty()) return;
    std::wstring label;
    ItemData* remembered = CSCKManager::GetItem(name);
    // Without a label or a remembered item the generic result stands.
    if (!GetUIItemString(name, label) || !remembered) return;
    MenuRef menu = GetMenuHandle(p.menu);
    if (!menu) return;
    // The copy keeps this menu and item but carries the effect's data, so the effect's own update
    // function acts on the last-effect item.
    CMDUpdateParams as_effect = p;
    as_effect.item_data = remembered;
    update_command(as_effect);
    // The label and shortcut go on after update_command, so they stand whatever that update wrote.
    // The shortcut is the one assigned to the last-effect command itself, not to the effect it
    // repeats.
    set_text(menu, p, label);
    if (p.item_data) update_menu_sck(menu, short(p.item), p.item_data->name);
}

}  // namespace

// UpdateRules.inc, included below, uses these macros to define one update function per entry.
#define ENABLE(function, guard, rule) \
    void function(const CMDUpdateParams& p) { enable_rule(p, guard, rule); }
#define ENABLE_CHECK(function, guard, rule, checked) \
    void function(const CMDUpdateParams& p) { enable_check_rule(p, guard, rule, checked); }
#define CHECK(function, guard, checked) \
    void function(const CMDUpdateParams& p) { check_rule(p, guard, checked); }
#define PALETTE_CHECK(function, key) \
    void function(const CMDUpdateParams& p) { palette_check(p, key); }
#define LABEL(function, guard, rule, state_rule, when_holds, otherwise) \
    void function(const CMDUpdateParams& p) { label_rule(p, guard, rule, state_rule, when_holds, otherwise); }
#include "commands/handlers/UpdateRules.inc"

// The names here must match those that install_label_toggles registers.
void CMDToggleSketchPadPaletteUpdate(const CMDUpdateParams& p) { toggle_label(p, "reset_show_hide_sketch_pad"); }
void CMDToggleHSVRGBSquareUpdate(const CMDUpdateParams& p) { toggle_label(p, "reset_display_hsv_rgb"); }

void CMDLastEffectUpdate(const CMDUpdateParams& p) { last_effect_update(p, last_effect()); }
void CMD2ndLastEffectUpdate(const CMDUpdateParams& p) { last_effect_update(p, second_last_effect()); }

// While a frame stack is being processed the numbered save is never offered.
void CMDIterativeSaveUpdate(const CMDUpdateParams& p) {
    if (query_operation("doing_frame_stack", false)) {
        // This path returns without the generic update, so it has to check p.apply itself.
        if (MenuRef menu = p.apply ? GetMenuHandle(p.menu) : nullptr) DisableMenuItem(menu, p.item);
        return;
    }
    CMDSaveUpdate(p);
}

// Outside frame-stack processing (category 117 reports 2) the check mark stays as it was.
void CMDToggleClearNewFramesUpdate(const CMDUpdateParams& p) {
    MenuRef menu = begin(p, MODAL);
    if (!menu) return;
    // Both categories must be non-zero.
    enable(menu, p, holds("2 7"));
    const short clear_new = get_update_cat_value(117);
    // A value of 1 sets the mark and 0 clears it.
    if (clear_new != 2) CheckMenuItem(menu, p.item, clear_new == 1);
}

void CMDTrackerLockSelectedUpdate(const CMDUpdateParams& p) {
    MenuRef menu = begin(p, ANY);
    if (!menu) return;
    // Without a buddy for "main" the item keeps what the generic update gave it.
    if (void* buddy = query_operation<void*>("get_tracker_buddy", nullptr, "main"))
        call_operation("BLTrackerBuddy::AdjustLockVariantWording", buddy, menu, short(p.item));
}

void CMDPageRemoveUpdate(const CMDUpdateParams& p) { CMDGenericUpdate(p); }

void CMDCloneSourceUpdate(const CMDUpdateParams& p) {
    // No generic update runs here: the item's enabling rests on the current tool alone, and tool
    // 27 disables it.
    if (!p.apply || in_modal_menu_state) return;
    if (MenuRef menu = GetMenuHandle(p.menu))
        enable(menu, p, Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() != 27);
}
