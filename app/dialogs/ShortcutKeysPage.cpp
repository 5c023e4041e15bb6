/*
 * Runs the preferences page that lists commands in a tree and gives them new shortcut keys.
 * Selecting a row opens an edit in item_selected; the next key press reaches capture by way of
 * sck_filter, and accept puts it into CSCKManager's live table, from which item_data fills the key
 * column. The helpers share one Page through g_page, which do_sck_dialog sets before calling them
 * and clears before it returns. Leaving with OK or for another page writes the live table to the
 * chosen set; Cancel reads the settings back over it.
 */
#include "app/dialogs/ShortcutKeysPage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/PrefsDialogs.h"
#include "app/dialogs/PrefsPages.h"
#include "app/files/FileDialogs.h"
#include "app/resources/IndexStrings.h"
#include "app/startup/EventDispatch.h"
#include "app/workspace/FileDialogLocations.h"
#include "commands/labels/CommandLabels.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/shortcuts/ShortcutSets.h"
#include "commands/shortcuts/ShortcutTree.h"
#include "core/KVStringUTF8.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/panels/ShapeDialogs.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/Cursors.h"
#include "platform/ui/DataBrowser.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/system/Sound.h"
#include "platform/ui/Menus.h"

namespace {

enum : short {
    kOK = 1, kCancel = 2, kRevert = 4, kFactory = 5, kAcceptGoTo = 6, kAccept = 7, kUndo = 8,
    kTree = 9, kGroupPopup = 11, kSetPopup = 14, kImport = 15, kDuplicate = 16, kExport = 17,
    kSummary = 18, kDelete = 19, kPagePopup = 21, kConflictText = 24,
    kNothing = 100,  // an event the page took itself
};
constexpr DataBrowserPropertyID kCommandColumn = FOUR_CHAR_CODE("cmnd");
constexpr DataBrowserPropertyID kKeyColumn = FOUR_CHAR_CODE("sckt");
// Bounds both the set menu and import_set, so that an imported set gets a menu item to be chosen
// by.
constexpr size_t kMostSets = 49;
constexpr OSType kSetFileType = FOUR_CHAR_CODE("ZKYS");

// One command's change of key, with 0 for no key. undo takes new_key away and gives old_key back;
// an empty name marks an unused entry.
struct MyUndoItem {
    std::string name;
    uint32_t id = 0;
    uint32_t new_key = 0;
    uint32_t old_key = 0;
    short group = 0;
};

struct Page {
    DialogRef dialog = nullptr;
    ControlRef tree = nullptr;
    bool in_edit = false;
    uint32_t edit_item = 0;
    // While true, the edited row shows edit_key_string, a key typed but not yet accepted, in place
    // of the stored one.
    bool text_valid = false;
    std::wstring edit_key_string;
    // Entry 0 is the command being edited, entry 1 the one that held the typed key before, if
    // there was one.
    MyUndoItem undo[2];
    std::vector<short> res_ids;  // the set of each set menu item
    short set_item = 1;
    MenuRef set_menu = nullptr;
    popup_record group_popup, set_popup, page_popup;
    short page_item = kShortcutKeysPage;
};

Page* g_page = nullptr;
short g_group = kAppMenusGroup;  // kept from one opening to the next

ShortcutItemMap& shown() { return shortcut_group_map(g_group); }

std::string page_string(short index) {
    TKVStringUTF8 text;
    GetIndexString(text, kShortcutStrings, index);
    return std::string(text);
}

void redraw_rows() {
    // The rows take their text from item_data, so an update is enough to show a changed key.
    if (g_page && g_page->tree) UpdateDataBrowserItems(g_page->tree, kDataBrowserNoItem, 0, nullptr, 0, 0);
}

void set_conflict_text(const std::string& text) {
    SetDialogItemString(g_page->dialog, kConflictText, text.empty() ? " " : text);
    invalidate_item(g_page->dialog, kConflictText);
}

// The message's %s in turn; nothing of the arguments is read as a format.
std::string formatted(const std::string& pattern, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            // Arguments are used up in order and cut to 255 bytes; once they run out, %s yields
            // nothing. "%s: %s" with the one argument "A" gives "A: ".
            if (next < args.size()) out += args[next++].substr(0, 255);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string label_of(const std::string& name) {
    std::wstring label;
    return GetUIItemString_NoMnemonic(name, label) ? std::string(TKVStringUTF8(label)) : std::string();
}

OSStatus item_data(ControlRef, DataBrowserItemID id, DataBrowserPropertyID property, DataBrowserItemDataRef data,
                   Boolean set) {
    // The browser may not write cells itself; keys change through capture and accept.
    if (set) return errDataBrowserPropertyNotSupported;
    auto it = shown().find(id);
    if (it == shown().end()) return errDataBrowserItemNotFound;
    const MyDataBrowserItem& item = it->second;
    if (property == kDataBrowserItemIsContainerProperty)
        return SetDataBrowserItemDataBooleanValue(data, item.container);
    if (property == kCommandColumn) {
        std::wstring label;
        if (!GetUIItemString_NoMnemonic(item.name, label)) label.clear();
        if (item.indented && !label.empty()) label = L"    " + label;
        return SetDataBrowserItemDataText(data, TKVStringUTF8(label).GetCFStringRef());
    }
    if (property == kKeyColumn) {
        // The typed key replaces the stored one in the edited row alone, so a conflict can be
        // judged on screen before the table changes.
        const std::wstring text = g_page && g_page->in_edit && g_page->edit_item == id && g_page->text_valid
                                      ? g_page->edit_key_string
                                      : GetKeyString(CSCKManager::GetSCKey(item.name));
        return SetDataBrowserItemDataText(data, TKVStringUTF8(text).GetCFStringRef());
    }
    return errDataBrowserPropertyNotFound;
}

void end_edit() {
    Page& p = *g_page;
    // Makes the call harmless when no row is being edited, as can happen from switch_table or
    // reload. Otherwise a typed key that was not accepted is forgotten; the table needs no repair,
    // since it changes in accept.
    if (!p.in_edit) return;
    p.in_edit = false;
    p.text_valid = false;
    p.edit_key_string.clear();
    enable_item(p.dialog, kAcceptGoTo, false);
    enable_item(p.dialog, kAccept, false);
    redraw_rows();
}

void item_selected(DataBrowserItemID id) {
    Page& p = *g_page;
    auto it = shown().find(id);
    if (it == shown().end()) return;
    // A group heading cannot take a key, so its selection is removed again.
    if (it->second.container) {
        SetDataBrowserSelectedItems(p.tree, 0, nullptr, kDataBrowserItemsAssign);
        redraw_rows();
    }
    end_edit();
    // The former edit is closed by now, even when the new row cannot be edited. For an editable
    // row text_valid is still false, so its present key stays visible until one is typed.
    if (it->second.container || it->second.read_only) return;
    p.in_edit = true;
    p.edit_item = id;
}

void add_children(DataBrowserItemID parent) {
    // Collects direct children; deeper rows follow when their container is opened and
    // item_notification calls this again. Parent 0 stands for the top level.
    std::vector<DataBrowserItemID> ids;
    for (const auto& [id, item] : shown())
        if (item.parent == parent) ids.push_back(id);
    AddDataBrowserItems(g_page->tree, parent, UInt32(ids.size()), ids.data(), 0);
}

void item_notification(ControlRef, DataBrowserItemID id, DataBrowserItemNotification message) {
    if (!g_page) return;
    if (message == kDataBrowserContainerOpened)
        add_children(id);
    else if (message == kDataBrowserItemSelected)
        item_selected(id);
}

void switch_table(short group) {
    // end_edit redraws rows whose ids are looked up in shown(), so it has to run while g_group
    // still names the table on display.
    end_edit();
    // A group outside 1 to 4 falls back to kAppMenusGroup.
    g_group = group >= 1 && group <= 4 ? group : short(kAppMenusGroup);
    RemoveDataBrowserItems(g_page->tree, kDataBrowserNoItem, 0, nullptr, 0);
    add_children(0);
    // In an empty table begin() would point at no row.
    if (!shown().empty()) RevealDataBrowserItem(g_page->tree, shown().begin()->first, kCommandColumn, false);
}

void accept();

void capture(const EventRecord& e) {
    Page& p = *g_page;
    auto it = shown().find(p.edit_item);
    if (it == shown().end()) return;
    const std::string& name = it->second.name;
    const uint32_t new_key = pack_key_code(e);
    const uint32_t old_key = CSCKManager::GetSCKey(name);
    // This overwrites the pair from the previous key press, so undo reaches back one change and no
    // further.
    p.undo[0] = {name, p.edit_item, new_key, old_key, g_group};
    p.undo[1] = MyUndoItem();
    // Typing the key the command already has would otherwise be reported as a conflict with
    // itself.
    const std::string conflict = new_key == old_key ? std::string() : CSCKManager::GetSCKGuid(new_key);
    enable_item(p.dialog, kAccept, true);
    p.edit_key_string = GetKeyString(new_key);
    p.text_valid = true;
    if (!conflict.empty()) {
        const FoundItem found = FindItem(conflict, g_group);
        // The present holder of the key ends up with none, hence new_key 0. Its id and group are
        // noted so that accept_and_go can find its row, even in another table.
        p.undo[1] = {conflict, found.id, 0, new_key, found.group};
        enable_item(p.dialog, kAcceptGoTo, true);
        const std::string label = label_of(conflict);
        set_conflict_text(formatted(page_string(1), {std::string(TKVStringUTF8(p.edit_key_string)), label, label}));
        // The table is still unchanged here: the row shows the typed key, and the user settles the
        // conflict with one of the two accept buttons.
        redraw_rows();
        return;
    }
    // A free key is taken at once.
    accept();
}

void accept() {
    Page& p = *g_page;
    // The old key has to go first. When the same key is typed again, new_key equals old_key, and
    // deleting it last would remove the assignment just made.
    if (p.undo[0].old_key) CSCKManager::DeleteKey(p.undo[0].old_key);
    CSCKManager::UpdateSCK(p.undo[0].new_key, p.undo[0].name);
    // The row now shows its key from the table. in_edit stays true, so a further key press changes
    // the same command again.
    p.text_valid = false;
    enable_item(p.dialog, kAccept, false);
    enable_item(p.dialog, kAcceptGoTo, false);
    enable_item(p.dialog, kUndo, true);
    enable_item(p.dialog, kRevert, true);
    set_conflict_text(" ");
    redraw_rows();
}

void select_row(uint32_t id) {
    Page& p = *g_page;
    std::vector<uint32_t> chain;
    // Gathers the containers from the inside out and opens them in reverse, because a row is added
    // to the tree when its container opens. For a row in B, itself inside A, the chain is B, A and
    // the opening order A, B.
    for (auto it = shown().find(id); it != shown().end() && it->second.parent; it = shown().find(it->second.parent))
        chain.push_back(it->second.parent);
    for (auto c = chain.rbegin(); c != chain.rend(); ++c)
        if (!IsDataBrowserContainerOpen(p.tree, *c)) OpenDataBrowserContainer(p.tree, *c);
    RevealDataBrowserItem(p.tree, id, kCommandColumn, false);
    SetDataBrowserSelectedItems(p.tree, 1, &id, kDataBrowserItemsAssign);
    // Starts the edit directly, without relying on a notification for a selection made by the
    // program.
    item_selected(id);
    redraw_rows();
}

void accept_and_go() {
    Page& p = *g_page;
    const MyUndoItem lost = p.undo[1];
    accept();
    end_edit();
    // The key has been accepted by this point; without a displaced command or its row id there is
    // nowhere to go.
    if (lost.name.empty() || !lost.id) return;
    if (lost.group != g_group) {
        switch_table(lost.group);
        // The group pop-up was installed on g_group, which switch_table has just changed, so its
        // display must be brought up to date.
        recheck_popup(&p.group_popup, true);
    }
    select_row(lost.id);
}

void undo() {
    Page& p = *g_page;
    // Entry 0 must come first. If A went from K1 to K2 and B held K2, entry 0 deletes K2 and
    // returns K1 to A, then entry 1 returns K2 to B. In the other order the deletion would take K2
    // from B again.
    for (const MyUndoItem& u : p.undo) {
        if (u.name.empty()) continue;
        if (u.new_key) CSCKManager::DeleteKey(u.new_key);
        if (u.old_key) CSCKManager::UpdateSCK(u.old_key, u.name);
    }
    enable_item(p.dialog, kUndo, false);
    redraw_rows();
}

void build_set_menu() {
    Page& p = *g_page;
    while (CountMenuItems(p.set_menu) > 0) DeleteMenuItem(p.set_menu, 1);
    p.res_ids.clear();
    for (const StoredSet& s : stored_sets()) {
        if (p.res_ids.size() >= kMostSets) break;
        // AppendMenu reads some characters in its text as commands, so a blank item is added first
        // and the set's name goes in through SetMenuItemText, which takes it literally.
        AppendMenu(p.set_menu, reinterpret_cast<const unsigned char*>("\001 "));
        Str255 text = {};
        text[0] = UInt8(std::min<size_t>(s.name.size(), 255));
        std::memcpy(text + 1, s.name.data(), text[0]);
        SetMenuItemText(p.set_menu, CountMenuItems(p.set_menu), text);
        // Pushed once for each item added, so menu item n belongs to res_ids[n - 1];
        // selected_set_id depends on this.
        p.res_ids.push_back(s.id);
    }
}

short selected_set_id() {
    Page& p = *g_page;
    return p.set_item >= 1 && size_t(p.set_item) <= p.res_ids.size() ? p.res_ids[size_t(p.set_item - 1)] : 0;
}

void select_set_id(short id) {
    Page& p = *g_page;
    // The first item stays chosen when the id is not in the menu.
    p.set_item = 1;
    for (size_t i = 0; i < p.res_ids.size(); ++i)
        if (p.res_ids[i] == id) p.set_item = short(i + 1);
}

void reload() {
    Page& p = *g_page;
    // The id is carried across the rebuild because a set's position in the menu can shift. Reading
    // that set back then replaces changes made in the live table since it was last written.
    const short id = selected_set_id();
    build_set_menu();
    select_set_id(id);
    recheck_popup(&p.set_popup, true);
    CSCKManager::ReadFromSettings(selected_set_id());
    end_edit();
    redraw_rows();
}

std::string file_name_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ask_save(std::string& path, short prompt, short default_name, OSType type) {
    TKVStringUTF8 chosen;
    if (!PSaveFileDialogEx(chosen, TKVStringUTF8(page_string(prompt)), TKVStringUTF8(page_string(default_name)), type,
                           FileLocationMgr::KeySets()))
        return false;
    path = std::string(chosen);
    return true;
}

void import_set(const std::string& path) {
    Page& p = *g_page;
    if (p.res_ids.size() >= kMostSets) {
        SysBeep(1);
        return;
    }
    const short id = CSCKManager::OpenSet(path, file_name_of(path));
    if (id < 0) return;
    build_set_menu();
    select_set_id(id);
    reload();
}

void import() {
    TKVStringUTF8 chosen;
    UInt32 type = 0;
    const UInt32 types[] = {kSetFileType};
    if (!POpenFileDialogEx(chosen, type, TKVStringUTF8(page_string(2)), 1, types, FileLocationMgr::KeySets())) return;
    import_set(std::string(chosen));
}

void duplicate() {
    std::string path;
    // The copy goes by way of a file: the live table is saved at the chosen path and that file is
    // imported, which also makes the copy the chosen set.
    if (!ask_save(path, 38, 39, kSetFileType) || !CSCKManager::SaveSet(path)) return;
    import_set(path);
}

void export_set() {
    std::string path;
    if (ask_save(path, 3, 40, kSetFileType)) CSCKManager::SaveSet(path);
}

void summary() {
    std::string path;
    if (ask_save(path, 4, 4, FOUR_CHAR_CODE("HTML"))) write_shortcut_summary(path);
}

void delete_set() {
    Page& p = *g_page;
    if (p.set_item <= 1) return;  // the first set stays
    if (!delete_stored_set(selected_set_id())) return;
    p.set_item = 1;
    build_set_menu();
    reload();
}

Boolean sck_filter(DialogRef d, EventRecord* e, DialogItemIndex* item) {
    if (!g_page || !e) return false;
    if (e->what == mouseDown) {
        WindowRef w = nullptr;
        if (FindWindow(e->where, &w) != inContent || w != GetDialogWindow(d)) return false;
        GrafPtr saved;
        GetPort(&saved);
        // The click is in global coordinates and the tree's bounds are local to the window, so the
        // dialog's port must be current for the conversion. The former port is put back after the
        // click.
        SetPortDialogPort(d);
        Point p = e->where;
        GlobalToLocal(&p);
        Rect tree = {0, 0, 0, 0};
        GetControlBounds(g_page->tree, &tree);
        const bool inside = g_page->tree && PtInRect(p, &tree);
        // The browser handles the click itself and reports a selection through item_notification;
        // the loop then receives kTree, for which it has nothing left to do.
        if (inside) HandleControlClick(g_page->tree, p, e->modifiers, nullptr);
        SetPort(saved);
        if (!inside) return false;
        *item = kTree;
        return true;
    }
    if (e->what != keyDown && e->what != autoKey) return false;
    const char c = char(e->message & charCodeMask);
    // Tested before capture and without regard to modifiers, so Return, Enter and Escape close the
    // page even during an edit and cannot be assigned here. A repeat from a held key does not
    // count as OK or Cancel.
    if (e->what == keyDown && (c == kReturnCharCode || c == kEnterCharCode)) {
        *item = kOK;
        return true;
    }
    if (e->what == keyDown && c == kEscapeCharCode) {
        *item = kCancel;
        return true;
    }
    // Repeats are never shortcuts, and keys outside an edit go nowhere.
    if (e->what == keyDown && g_page->in_edit) capture(*e);
    *item = kNothing;
    // Claiming the event keeps ModalDialog from handling the key as well; kNothing then falls to
    // the loop's default case.
    return true;
}

bool make_tree(DialogRef d) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, kTree, &type, &h, &box);
    if (CreateDataBrowserControl(GetDialogWindow(d), &box, kDataBrowserListView, &g_page->tree) != noErr || !g_page->tree)
        return false;
    DataBrowserCallbacks callbacks;
    InitDataBrowserCallbacks(&callbacks);
    callbacks.itemDataCallback = item_data;
    callbacks.itemNotificationCallback = item_notification;
    SetDataBrowserCallbacks(g_page->tree, &callbacks);
    const short width = short(box.right - box.left - 16);
    // The widths share the box 6 to 4 within fixed limits. A box 400 wide leaves 384, which gives
    // 230 for the command and 153 for the key.
    const struct {
        DataBrowserPropertyID property;
        short title;
        UInt16 width;
    } columns[] = {{kCommandColumn, 5, UInt16(std::clamp<int>(width * 6 / 10, 220, 260))},
                   {kKeyColumn, 6, UInt16(std::clamp<int>(width * 4 / 10, 150, 200))}};
    for (const auto& c : columns) {
        DataBrowserListViewColumnDesc column{};
        column.propertyDesc = {c.property, kDataBrowserTextType, 0};
        // Equal minimum and maximum widths keep the column from being resized.
        column.headerBtnDesc.minimumWidth = c.width;
        column.headerBtnDesc.maximumWidth = c.width;
        const TKVStringUTF8 title(page_string(c.title));
        column.headerBtnDesc.titleString = title.GetCFStringRef();
        AddDataBrowserListViewColumn(g_page->tree, &column, 0xFFFFFFFFu);
        SetDataBrowserTableViewNamedColumnWidth(g_page->tree, c.property, c.width);
    }
    // A height of 0 hides the headings, though the columns still carry titles.
    SetDataBrowserListViewHeaderBtnHeight(g_page->tree, 0);
    SetDataBrowserListViewDisclosureColumn(g_page->tree, kCommandColumn, false);
    SetDataBrowserSelectionFlags(g_page->tree, kDataBrowserSelectOnlyOne);
    SetDataBrowserHasScrollBars(g_page->tree, false, true);
    return true;
}

}  // namespace

ControlRef shortcut_page_tree() { return g_page ? g_page->tree : nullptr; }
short get_current_table() { return g_group; }

bool write_shortcut_summary(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string html = shortcut_summary_html();
    out.write(html.data(), std::streamsize(html.size()));
    return bool(out);
}

short do_sck_dialog() {
    DialogRef d = open_page(kShortcutKeysDialog, {3, 12, 20});
    if (!d) return kPrefsCancel;
    Page page;
    // The page lives in this function's frame, so both ways out below reset g_page before it goes.
    g_page = &page;
    page.dialog = d;
    page.set_menu = NewMenu(kShortcutSetMenu, reinterpret_cast<const unsigned char*>("\003Set"));
    build_set_menu();
    select_set_id(current_set_id());
    GrafPtr saved;
    GetPort(&saved);
    SetPortDialogPort(d);
    if (!make_tree(d)) {
        SetPort(saved);
        // No pop-up has been installed yet, so the menu still has to be disposed of here.
        DisposeMenu(page.set_menu);
        g_page = nullptr;
        stop_alrt(11);
        return close_page(d, kPrefsCancel);
    }
    // add_children walks the group's map, so the maps have to be set up first.
    init_shortcut_maps();
    add_children(0);
    popup_initialize(d);
    install_page_popup(page.page_popup, d, kPagePopup, &page.page_item);
    popup_install(&page.group_popup, CurResFile(), d, 0, kGroupPopup, -1, kShortcutGroupMenu, nullptr, &g_group, nullptr,
                  true, false);
    popup_install(&page.set_popup, CurResFile(), d, 0, kSetPopup, -1, kShortcutSetMenu, page.set_menu, &page.set_item,
                  nullptr, true, false);
    SetPort(saved);
    show_page(d);
    modal_menu_state(true);
    for (short item : {kRevert, kAcceptGoTo, kAccept, kUndo}) enable_item(d, item, false);

    short result = 0;
    while (!result) {
        DialogItemIndex hit = 0;
        // The pop-ups write a new choice straight into page.set_item and g_group; the former
        // values are needed to close the old set or table properly.
        const short before_set = page.set_item;
        const short before_group = g_group;
        ModalDialog(sck_filter, &hit);
        switch (hit) {
            case 0:
            case kCancel: result = kPrefsCancel; break;
            case kOK: result = kPrefsApply; break;
            case kPagePopup:
                if (popup_respond(&page.page_popup) && page.page_item != kShortcutKeysPage) result = page.page_item;
                break;
            case kAccept: accept(); break;
            case kAcceptGoTo: accept_and_go(); break;
            case kUndo: undo(); break;
            case kGroupPopup:
                if (popup_respond(&page.group_popup) && g_group != before_group) {
                    const short group = g_group;
                    // Puts the old group back for a moment, so that switch_table ends the edit
                    // against the table still on display and then changes the group itself.
                    g_group = before_group;
                    switch_table(group);
                }
                break;
            case kSetPopup:
                if (popup_respond(&page.set_popup) && page.set_item != before_set) {
                    const short chosen = page.set_item;
                    // selected_set_id goes by set_item, so the former item is restored while the
                    // live table is written to the set being left. The chosen one is then put back
                    // for reload to read.
                    page.set_item = before_set;
                    CSCKManager::WriteToSettings(selected_set_id());
                    page.set_item = chosen;
                    reload();
                }
                break;
            case kImport: import(); break;
            case kDuplicate: duplicate(); break;
            case kExport: export_set(); break;
            case kSummary: summary(); break;
            case kDelete: delete_set(); break;
            case kRevert:
                if (caution_alrt(kRevertShortcutsAlert) == 1) {
                    // Stays off until accept turns it on again.
                    enable_item(d, kRevert, false);
                    reload();
                }
                break;
            case kFactory:
                if (caution_alrt(kFactoryShortcutsAlert) == 1) {
                    CSCKManager::ResetToFactoryDefault();
                    end_edit();
                    redraw_rows();
                }
                break;
            default: break;
        }
    }
    if (result == kPrefsCancel) {
        CSCKManager::ReadFromSettings();
    } else {
        // With no set in the menu selected_set_id gives 0, and the table is then written as set 1.
        // A move to another page comes this way too, so its edits are kept.
        const short id = selected_set_id() ? selected_set_id() : 1;
        set_current_set_id(id);
        CSCKManager::WriteToSettings(id);
    }
    // g_page is cleared after the disposal, so a notification sent in the meantime still finds a
    // live page.
    if (page.tree) DisposeControl(page.tree);
    g_page = nullptr;
    modal_menu_state(false);
    // The pop-ups own their menus from their install on.
    return close_page(d, result);
}
