/*
 * Supplies the context menus of the layer, layer mask, channel, script and tracker lists.
 * palette_context_click makes a manager, which picks a CContextMenu subclass by palette type and
 * hands it to run_context_menu. In each subclass GetCMenu fetches the menu and greys its items,
 * and Dispatch acts on the picked item number. The numbers in the enabling functions and in the
 * Dispatch switches refer to the same items, so they must change together.
 */
#include "commands/menus/PaletteContextMenu.h"

#include <memory>
#include <new>
#include <string>

#include "commands/labels/LabelToggles.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/table/CommandTable.h"
#include "commands/update/MenuCategories.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "platform/qd/QDPorts.h"
#include "scripts/list/ScriptList.h"

namespace {

bool c(short category) { return get_update_cat_value(category) != 0; }

// Only greys: items not in the list keep the state they came with.
void disable(MenuRef menu, std::initializer_list<short> items) {
    for (short item : items) DisableMenuItem(menu, MenuItemIndex(item));
}

bool document_with_layers() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    CruiserIterator it(&doc->children, true, true);
    // The first layer found settles the answer, so the walk goes no further.
    return it.next_item() != nullptr;
}

cruiser* current_layer() {
    canvas* doc = canvas::main_buffer;
    return doc ? doc->floating_picture : nullptr;
}

// Before the menu of a row: the clicked layer becomes the one selected and current, as a click
// would make it, so that the pick acts on it.
void make_current(cruiser* layer) {
    canvas* doc = canvas::main_buffer;
    // A layer that is already selected leaves everything as it is, so opening the menu on one of
    // several selected layers keeps them all selected.
    if (!doc || !layer || layer->selected || layer->is_document) return;
    // The others are deselected first, so that the clicked layer ends up as the only selected one
    // of this walk.
    CruiserIterator it(&doc->children, true, true);
    while (cruiser* o = it.next_item()) o->selected = 0;
    layer->selected = 1;
    set_floating_picture(doc, layer);
    // Called last, when the selected flags and the current layer already agree.
    call_operation("flo_reset", false);
}

// Acts on the current layer, which Dispatch first sets to the clicked one. The clicked layer may
// be null, and the current layer then stays.
class CLayerListPContextMenu : public CContextMenu {
public:
    explicit CLayerListPContextMenu(cruiser* layer) : layer_(layer) {}
    MenuRef GetCMenu(EventRecord*) override {
        menu_ = inserted_context_menu(kLayerListContextMenu);
        layer_menu_enables(menu_);
        return menu_;
    }
    short GetMenuNumber() override { return kLayerListContextMenu; }
    void Dispatch(EventRecord*, long item) override {
        // Item 0 means nothing was picked and must not change the selection. This comes before the
        // switch because the cases read floating_picture, which make_current may replace.
        if (item) make_current(layer_);
        canvas* doc = canvas::main_buffer;
        switch (item) {
            case 1:
                if (doc && doc->floating_picture) call_operation("do_floater_options", doc->floating_picture);
                break;
            case 3:
                // The adjuster's option-click copy of the current layer, in place.
                if (doc && doc->floating_picture) execute_command("MenuLayers|Duplicate_Layer", CMDParams{});
                break;
            case 4: call_operation("delete_btn_proc", true); break;
            case 5: call_operation("general_commit"); break;
            case 6: call_operation("pf_revert_to_original"); break;
            case 8:
                if (doc && doc->floating_picture && is_floating(doc))
                    query_operation("select_layer_transparency", false, doc, doc->floating_picture, short(0));
                break;
            default: break;
        }
    }

private:
    cruiser* layer_;
    MenuRef menu_ = nullptr;
};

class CLayerListPLayerMaskContextMenu : public CContextMenu {
public:
    explicit CLayerListPLayerMaskContextMenu(cruiser* layer) : layer_(layer) {}
    MenuRef GetCMenu(EventRecord*) override {
        MenuRef menu = inserted_context_menu(kLayerMaskContextMenu);
        layer_mask_menu_enables(menu);
        return menu;
    }
    short GetMenuNumber() override { return kLayerMaskContextMenu; }
    void Dispatch(EventRecord*, long item) override {
        if (item) make_current(layer_);
        // Read after make_current, so the mask test below looks at the clicked layer and not at
        // the one that was current before.
        cruiser* layer = current_layer();
        if (!layer || !layer->mask) return;
        switch (item) {
            case 1: layer_mask_to_selection(); break;
            case 3: layer_mask_enable(); break;
            case 4: layer_mask_delete(); break;
            case 5: layer_mask_apply(); break;
            default: break;
        }
    }

private:
    cruiser* layer_;
};

// Takes no clicked row: both the greying and the pick go by the document's selected mask.
class CMaskListPContextMenu : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override {
        MenuRef menu = inserted_context_menu(kChannelListContextMenu);
        canvas* doc = canvas::main_buffer;
        // The kind -1 stands for no document or no selected mask, which greys each item that
        // Dispatch handles.
        channel_menu_enables(menu, doc && doc->selected_mask ? short(doc->selected_mask->kind) : short(-1));
        return menu;
    }
    short GetMenuNumber() override { return kChannelListContextMenu; }
    void Dispatch(EventRecord*, long item) override {
        canvas* doc = canvas::main_buffer;
        if (!doc || !doc->selected_mask) return;
        switch (item) {
            case 1: call_operation("do_copy_mask"); break;
            case 2: do_delete_mask(); break;
            case 4: clear_the_mask(false); break;
            case 5: invert_the_mask(false); break;
            case 7: feather_mask(false, false); break;
            case 9: call_operation("do_mask_options"); break;
            default: break;
        }
    }
};

// Carries no clicked row either; the picks call the script list's own procedures, which take no
// arguments.
class CScriptListPContextMenu : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override {
        MenuRef menu = inserted_context_menu(kScriptListContextMenu);
        script_menu_enables(menu);
        return menu;
    }
    short GetMenuNumber() override { return kScriptListContextMenu; }
    void Dispatch(EventRecord*, long item) override {
        switch (item) {
            case 1: cut_script_btn_proc(); break;
            case 2: copy_script_btn_proc(); break;
            case 3: paste_script_btn_proc(); break;
            case 4: clear_script_btn_proc(); break;
            case 6: select_all_script_proc(); break;
            case 7: deselect_script_proc(); break;
            default: break;
        }
    }
};

void* main_tracker() { return query_operation("get_tracker_buddy", static_cast<void*>(nullptr), "main"); }

class CTrackerListPContextMenu : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override {
        MenuRef menu = inserted_context_menu(kTrackerListContextMenu);
        // The tracker is looked up here and again in Dispatch instead of being stored, so a pick
        // made when there is none simply does nothing.
        void* tracker = main_tracker();
        if (menu && tracker) {
            // Without a selection, the three items handled by Dispatch are greyed. The 3 passed on
            // the next line is the item that toggles the lock.
            if (!query_operation("BLTrackerBuddy::HasSelection", false, tracker)) disable(menu, {1, 3, 4});
            call_operation("BLTrackerBuddy::AdjustLockVariantWording", tracker, menu, short(3));
        }
        return menu;
    }
    short GetMenuNumber() override { return kTrackerListContextMenu; }
    void Dispatch(EventRecord*, long item) override {
        void* tracker = main_tracker();
        if (!tracker) return;
        switch (item) {
            case 1: call_operation("BLTrackerBuddy::clearSelected", tracker); break;
            case 3: call_operation("BLTrackerBuddy::SelectedToggleLock", tracker); break;
            case 4: call_operation("BLTrackerBuddy::saveVariant", tracker); break;
            default: break;
        }
    }
};

}  // namespace

void layer_menu_enables(MenuRef menu) {
    if (!menu) return;
    // Without layers the categories are not consulted at all: each item that acts is greyed.
    if (!document_with_layers()) {
        disable(menu, {1, 3, 4, 5, 6, 8});
        return;
    }
    // Each line greys its item unless all the categories it needs are on. If only category 4 is
    // off, it greys items 1 and 4 but leaves item 3 alone.
    if (!c(4) || !c(32)) disable(menu, {1});
    // Category 182 works the other way round: item 3 needs it off. The same holds for 46, 39, 33
    // and 182 at item 8.
    if (!c(32) || !c(120) || c(182)) disable(menu, {3});
    if (!c(4) || !c(32) || !c(120)) disable(menu, {4});
    if (!c(40) || !c(3)) disable(menu, {5});
    if (!c(2) || !c(32) || !c(38) || !c(41) || !c(78)) disable(menu, {6});
    if (!c(2) || !c(32) || !c(119) || c(46) || c(39) || c(33) || c(182)) disable(menu, {8});
}

void layer_mask_menu_enables(MenuRef menu) {
    if (!menu) return;
    cruiser* layer = current_layer();
    if (!document_with_layers() || !layer || !layer->mask) {
        disable(menu, {1, 3, 4, 5});
        return;
    }
    std::wstring label;
    reset_enable_disable_layer_mask(&label, nullptr);
    // Item 3 switches the mask on or off, so its text is set each time the menu is prepared. An
    // empty label keeps the text already there.
    if (!label.empty()) SetMenuItemTextWithCFString(menu, 3, TKVStringUTF8(label).GetCFStringRef());
    // Enabled explicitly, because an earlier call for a layer without a mask may have greyed these
    // same items.
    for (short item : {1, 3, 4, 5}) EnableMenuItem(menu, MenuItemIndex(item));
}

void channel_menu_enables(MenuRef menu, short kind) {
    if (!menu) return;
    // The two channel kinds keep all items and a layer mask loses only item 9. A kind not listed
    // loses item 2 as well, so it cannot be deleted from here.
    switch (kind) {
        case kMaskCanvasChannel:
        case kMaskLayerChannel: break;
        case kMaskLayerMask: disable(menu, {9}); break;
        case kMaskCanvas:
        case -1: disable(menu, {1, 2, 4, 5, 7, 9}); break;
        default: disable(menu, {2, 9}); break;
    }
}

void script_menu_enables(MenuRef menu) {
    if (!menu) return;
    // Cut, copy, clear and deselect depend on category 56, paste on 57 and select all on 55.
    if (!c(56)) disable(menu, {1, 2, 4, 7});
    if (!c(57)) disable(menu, {3});
    if (!c(55)) disable(menu, {6});
}

CPaletteContextMMngr* CPaletteContextMMngr::Create(mask_entry* entry) {
    CPaletteContextMMngr* m = Create();
    if (m) m->entry = entry;
    return m;
}

CPaletteContextMMngr* CPaletteContextMMngr::Create(cruiser* layer) {
    CPaletteContextMMngr* m = Create();
    if (m) m->layer = layer;
    return m;
}

// A failed allocation gives null instead of throwing, which is why the other two overloads and
// palette_context_click test the result.
CPaletteContextMMngr* CPaletteContextMMngr::Create() { return new (std::nothrow) CPaletteContextMMngr(); }

// Clearing the pointer lets Release be called twice and makes the next DoSelect build a new menu.
// The layer and the entry are not deleted here.
void CPaletteContextMMngr::Release() {
    delete context_menu;
    context_menu = nullptr;
}

// The caller owns the result. The layer matters only to the two layer menus, and a type without a
// menu gives null, which DoSelect turns into 0.
CContextMenu* CPaletteContextMMngr::CreateCMenu(EPaletteType type, cruiser* layer) {
    switch (type) {
        case kLayerListPalette: return new (std::nothrow) CLayerListPContextMenu(layer);
        case kChannelListPalette: return new (std::nothrow) CMaskListPContextMenu();
        case kScriptListPalette: return new (std::nothrow) CScriptListPContextMenu();
        case kLayerMaskPalette: return new (std::nothrow) CLayerListPLayerMaskContextMenu(layer);
        case kTrackerListPalette: return new (std::nothrow) CTrackerListPContextMenu();
        default: return nullptr;
    }
}

short CPaletteContextMMngr::DoSelect(EventRecord* event, EPaletteType type, bool pop_up, bool local) {
    // The menu is built on first use and kept, so the type counts only while there is none. Call
    // Release before asking for another type.
    if (!context_menu) context_menu = CreateCMenu(type, layer);
    if (!context_menu) return 0;
    return run_context_menu(*context_menu, event, last_item, pop_up, local);
}

short palette_context_click(WindowRef window, Point where, EPaletteType type, cruiser* layer, bool pop_up) {
    std::unique_ptr<CPaletteContextMMngr> manager(layer ? CPaletteContextMMngr::Create(layer)
                                                        : CPaletteContextMMngr::Create());
    if (!manager) return 0;
    GrafPtr saved = nullptr;
    // The port is saved before the window's port is set, and put back once the menu has been
    // released.
    GetPort(&saved);
    if (window) SetPortWindowPort(window);
    EventRecord event{};
    event.where = where;
    // The event is zero apart from the point, and the local flag is set exactly when a window was
    // given.
    const short used = manager->DoSelect(&event, type, pop_up, window != nullptr);
    manager->Release();
    SetPort(saved);
    return used;
}

void install_palette_context_menus() {
    // The plus sign turns the lambda, which captures nothing, into a plain function pointer. The
    // result of the click is dropped.
    install_operation("channel_list_context_menu", +[](WindowRef window, Point where) {
        palette_context_click(window, where, kChannelListPalette, nullptr, true);
    });
    install_operation("layer_list_context_menu", +[](cruiser* layer, WindowRef window, Point where, short type) {
        // Any type other than the layer mask one opens the layer menu.
        palette_context_click(window, where, type == kLayerMaskPalette ? kLayerMaskPalette : kLayerListPalette,
                              layer, true);
    });
}
