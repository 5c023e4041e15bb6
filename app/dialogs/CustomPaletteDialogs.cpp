// The custom palette organizer (rename, delete, import and export over the list of custom
// palettes) and the tear-off dialog, which adds an item picked from the live menu bar as a text
// button to a new or an existing custom palette.
#include "app/dialogs/CustomPaletteDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/dialogs/DialogPlacement.h"
#include "app/files/FileDialogs.h"
#include "app/resources/ToolboxUtilities.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuState.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/picks/MenuPicks.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/update/MenuCategories.h"
#include "fileio/documents/PathNames.h"
#include "palettes/classic/CustomPalettes.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/PaletteLayouts.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Lists.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "plugins/host/PluginMenus.h"
#include "window/dispatch/MainDispatcher.h"

namespace {

constexpr short kOrganizerDialog = 14700, kTearOffDialog = 14701, kTargetMenu = 14702;
constexpr short kStrings = 14700, kImportPrompt = 2, kExportPrompt = 3, kExportName = 4;
constexpr OSType kPaletteFileType = FOUR_CHAR_CODE("PALF");
constexpr short kPickedMenuIgnored = 185;

ListHandle g_list = nullptr;
Rect g_listRect{0, 0, 0, 0};

void set_enabled(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) HiliteControl(c, on ? 0 : 255);
}

void set_text(DialogRef d, short item, const std::string& text) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    Str255 p{0};
    p[0] = UInt8(std::min<size_t>(text.size(), 255));
    std::memcpy(p + 1, text.data(), p[0]);
    if (h) SetDialogItemText(h, p);
}

std::string pstr(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

void draw_list(DialogRef, DialogItemIndex) {
    if (!g_list) return;
    Rect frame = g_listRect;
    InsetRect(&frame, -1, -1);
    FrameRect(&frame);
    LUpdate(nullptr, g_list);
}

std::vector<score_card_object*> selected_palettes();

// The list made again from the custom palettes; with keep (the palettes are the rows they were)
// the palettes chosen before stay chosen.
void redo_palette_list(DialogRef d, bool keep) {
    const std::vector<score_card_object*> kept = keep ? selected_palettes() : std::vector<score_card_object*>();
    if (g_list) LDispose(g_list);
    Rect r = g_listRect;
    r.right = short(r.right - 15);
    const Rect data{0, 0, 0, 1};
    SetPortDialogPort(d);
    g_list = LNew(&r, &data, Point{16, short(r.right - r.left)}, 0, GetDialogWindow(d), false, false, false, true);
    if (!g_list) return;
    (**g_list).selFlags = lNoNilHilite;
    for (score_card_object* s : CustomPalettes::Palettes()) {
        const short row = LAddRow(1, 32767, g_list);
        LSetCell(s->name + 1, s->name[0], Cell{row, 0}, g_list);
        if (std::find(kept.begin(), kept.end(), s) != kept.end()) LSetSelect(true, Cell{row, 0}, g_list);
    }
    LSetDrawingMode(true, g_list);
}

std::vector<score_card_object*> selected_palettes() {
    std::vector<score_card_object*> out;
    const std::vector<score_card_object*> all = CustomPalettes::Palettes();
    for (size_t row = 0; g_list && row < all.size(); ++row) {
        Cell c{short(row), 0};
        if (LGetSelect(false, &c, g_list)) out.push_back(all[row]);
    }
    return out;
}

void enable_for_selection(DialogRef d) {
    const size_t n = selected_palettes().size();
    set_enabled(d, 5, n == 1);
    set_enabled(d, 6, n >= 1);
    set_enabled(d, 8, n >= 1);
}

Boolean organizer_filter(DialogRef, EventRecord* event, DialogItemIndex* item) {
    if (!event || !g_list || event->what != mouseDown) return false;
    Point local = event->where;
    GlobalToLocal(&local);
    if (!PtInRect(local, &g_listRect)) return false;
    LClick(local, event->modifiers, g_list);
    *item = 4;
    return true;
}

std::string ask_path(bool save) {
    Str255 prompt{0}, name{0};
    GetIndString(prompt, kStrings, save ? kExportPrompt : kImportPrompt);
    FSSpec spec{};
    OSType type = kPaletteFileType;
    if (save) {
        GetIndString(name, kStrings, kExportName);
        if (!PSaveFileDialog(&spec, prompt, name, nullptr, nullptr, kPaletteFileType, nullptr)) return "";
    } else if (!POpenFileDialog(&spec, &type, prompt, 0, nullptr, nullptr, nullptr, nullptr)) {
        return "";
    }
    char path[512] = {0};
    return GetPathFromFSSpec(path, sizeof path, spec) ? std::string(path) : std::string();
}

}  // namespace

void do_cust_pal_organizer() {
    DialogRef d = GetNewDialog(kOrganizerDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    CenterWindow(GetDialogWindow(d));
    DialogItemType type = 0;
    Handle h = nullptr;
    GetDialogItem(d, 4, &type, &h, &g_listRect);
    const Rect box = g_listRect;
    redo_palette_list(d, false);
    SetDialogItem(d, 4, type, reinterpret_cast<Handle>(draw_list), &box);
    SetDialogDefaultItem(d, 1);
    ShowWindow(GetDialogWindow(d));
    modal_menu_state(true);
    enable_for_selection(d);
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(organizer_filter, &hit);
        if (hit == 1) break;
        const std::vector<score_card_object*> chosen = selected_palettes();
        if (hit == 5 && chosen.size() == 1) {
            Str255 name{0};
            std::memcpy(name, chosen[0]->name, size_t(chosen[0]->name[0]) + 1);
            if (do_palette_name_dlog(name, 0) && name[0] > 0) {
                std::memcpy(chosen[0]->name, name, size_t(std::min<UInt8>(name[0], 32)) + 1);
                chosen[0]->name[0] = std::min<UInt8>(name[0], 32);
                CustomPalettes::RebuildCustomPalettesMenu();
                chosen[0]->Update(false);
                redo_palette_list(d, true);
            }
        } else if (hit == 6 && !chosen.empty()) {
            std::vector<score_card_object*> cards(chosen.begin(), chosen.begin() + long(std::min<size_t>(chosen.size(), 256)));
            CustomPalettes::DeleteCustomPalettes(cards.data(), long(cards.size()));
            redo_palette_list(d, false);
        } else if (hit == 7) {
            const std::string path = ask_path(false);
            if (!path.empty()) {
                CustomPalettes::LoadCustomPalettes(path.c_str());
                redo_palette_list(d, false);
            }
        } else if (hit == 8 && !chosen.empty()) {
            const std::string path = ask_path(true);
            if (!path.empty()) CustomPalettes::SaveCustomPalettes(path.c_str(), chosen.data(), long(std::min<size_t>(chosen.size(), 256)));
        }
        enable_for_selection(d);
    }
    if (g_list) LDispose(g_list);
    g_list = nullptr;
    DisposeDialog(d);
    modal_menu_state(false);
}

// ---- the tear-off dialog

namespace {

MenuRef g_target = nullptr;
short g_targetValue = 1;
Rect g_targetRect{0, 0, 0, 0};

void draw_target(DialogRef, DialogItemIndex) {
    FrameRect(&g_targetRect);
    Str255 text{0};
    if (g_target) GetMenuItemText(g_target, MenuItemIndex(g_targetValue), text);
    MoveTo(short(g_targetRect.left + 6), short(g_targetRect.bottom - 6));
    DrawString(text);
}

// The menus whose items cannot become buttons, greyed as a whole while the dialog lets every
// other item be picked: Help, the clone sources (documents open now) and the menus plug-ins
// fill (sources, exports, filters).
std::vector<MenuRef> unaddable_menus() {
    std::vector<MenuRef> out;
    if (MenuRef help = help_menu ? help_menu : GetMenuInfo("MenuHelp|Help").menu) out.push_back(help);
    if (MenuRef clones = GetMenuInfo("MenuFile|Clone_Source").menu) out.push_back(clones);
    for (MenuRef m : {acquire_menuH, export_menuH})
        if (m) out.push_back(m);
    for (short id = kFirstFilterMenuID; id <= max_filter_menu_id; ++id)
        if (MenuRef m = GetMenuHandle(id)) out.push_back(m);
    return out;
}

void hold_back_unaddable_menus(bool held) {
    for (MenuRef m : unaddable_menus()) {
        if (held)
            DisableMenuItem(m, 0);
        else
            EnableMenuItem(m, 0);
    }
}

std::string item_text(long pick) {
    MenuRef menu = GetMenuHandle(MenuID(pick >> 16));
    Str255 text{0};
    if (menu) GetMenuItemText(menu, MenuItemIndex(pick & 0xFFFF), text);
    return pstr(text);
}

}  // namespace

void tear_off_menu(long pick, score_card_object* palette) {
    if (!palette) palette = CustomPalettes::Create(Rect{100, 100, 200, 200}, -1, nullptr, CustomPalettes::kNewPaletteHeight, true);
    if (!palette) return;
    MenuRef menu = GetMenuHandle(MenuID(pick >> 16));
    const MenuItemIndex item = MenuItemIndex(pick & 0xFFFF);
    ItemData* data = menu ? GetMenuItemData(menu, item) : nullptr;
    if (!data || data->name.empty()) return;
    std::string label = item_text(pick);
    if (label.size() > 31) label.resize(31);
    Str255 name{0}, command{0};
    name[0] = UInt8(label.size());
    std::memcpy(name + 1, label.data(), label.size());
    command[0] = UInt8(std::min<size_t>(data->name.size(), 255));
    std::memcpy(command + 1, data->name.data(), command[0]);
    palette_obj* button = CustomPalettes::AddMenuCommand(palette, name, name, command);
    if (!button) return;
    if (auto* b = dynamic_cast<push_btn_object*>(button)) {
        b->disabled = UInt8(!IsMenuItemEnabled(menu, 0) || !IsMenuItemEnabled(menu, item) ? 1 : 0);
        b->carried[0] = b->carried[1] = b->carried[2] = -1;
    }
}

void do_tear_off_menu_dlog(short start) {
    tearing_off_menu = true;
    tear_off_menu_result = 0;
    g_target = GetMenu(kTargetMenu);
    const std::vector<score_card_object*> palettes = CustomPalettes::Palettes();
    if (g_target && !palettes.empty()) {
        const unsigned char separator[3] = {2, '(', '-'};
        AppendMenuItemText(g_target, separator);
        for (score_card_object* s : palettes) {
            const unsigned char blank[3] = {2, 'X', 'X'};
            AppendMenuItemText(g_target, blank);
            SetMenuItemText(g_target, CountMenuItems(g_target), s->name);
        }
    }
    DialogRef d = GetNewDialog(kTearOffDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        tearing_off_menu = false;
        if (g_target) DisposeMenu(g_target);
        g_target = nullptr;
        return;
    }
    CenterWindow(GetDialogWindow(d));
    g_targetValue = 1;
    DialogItemType type = 0;
    Handle h = nullptr;
    GetDialogItem(d, 7, &type, &h, &g_targetRect);
    const Rect box = g_targetRect;
    SetDialogItem(d, 7, type, reinterpret_cast<Handle>(draw_target), &box);
    long result = start;
    set_text(d, 5, result ? item_text(result) : "");
    disable_enable_all_menu_items(true);
    hold_back_unaddable_menus(true);
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    ShowWindow(GetDialogWindow(d));
    set_enabled(d, 1, result != 0);
    bool added = false;
    for (;;) {
        EventRecord event{};
        if (!GetModalEvent(everyEvent, &event, 6)) continue;
        WindowRef window = nullptr;
        if (event.what == mouseDown) {
            const WindowPartCode part = FindWindow(event.where, &window);
            if (part == inMenuBar) {
                const long pick = MenuSelect(event.where);
                result = (pick >> 16) == kPickedMenuIgnored ? 0 : pick;
                set_enabled(d, 1, result != 0);
                set_text(d, 5, result ? item_text(result) : "");
                HiliteMenu(0);
                continue;
            }
            if (window != GetDialogWindow(d)) {
                process_modal_event(&event, d, true, nullptr);
                // A palette's own menu stores its pick for the dialog.
                if (tear_off_menu_result) {
                    result = tear_off_menu_result;
                    tear_off_menu_result = 0;
                    set_enabled(d, 1, true);
                    set_text(d, 5, item_text(result));
                }
                continue;
            }
            Point local = event.where;
            SetPortDialogPort(d);
            GlobalToLocal(&local);
            if (PtInRect(local, &g_targetRect) && g_target) {
                Point at{g_targetRect.top, g_targetRect.left};
                LocalToGlobal(&at);
                const long chosen = PopUpMenuSelect(g_target, at.v, at.h, g_targetValue);
                if (chosen & 0xFFFF) g_targetValue = short(chosen & 0xFFFF);
                DrawDialog(d);
                continue;
            }
        }
        if (!IsDialogEvent(&event)) {
            process_modal_event(&event, d, true, nullptr);
            continue;
        }
        short item = 0;
        if (!modal_event_filter(&event, d, &item)) {
            DialogRef which = nullptr;
            DialogItemIndex hit = 0;
            if (DialogSelect(&event, &which, &hit)) item = short(hit);
        }
        if (item == 1 && result != 0) {
            added = true;
            break;
        }
        if (item == 2) break;
    }
    DisposeDialog(d);
    if (g_target) DisposeMenu(g_target);
    g_target = nullptr;
    hold_back_unaddable_menus(false);
    tearing_off_menu = false;
    if (!added) {
        complete_menu_update();
        return;
    }
    menu_update();
    score_card_object* target = nullptr;
    if (g_targetValue >= 3 && size_t(g_targetValue - 3) < palettes.size()) {
        const std::vector<score_card_object*> now = CustomPalettes::Palettes();
        if (size_t(g_targetValue - 3) < now.size()) target = now[size_t(g_targetValue - 3)];
    }
    tear_off_menu(result, target);
}

void install_custom_palette_dialogs() {
    install_operation("do_tear_off_menu_dlog", do_tear_off_menu_dlog);
    install_operation("do_cust_pal_organizer", do_cust_pal_organizer);
}
