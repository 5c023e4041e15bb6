/*
 * Carries out the save, copy, delete and restore commands on brush variants. A command brings the
 * shared selection into line with the current selector cell, asks the user through an alert or
 * dialog, computes file paths from library, category and variant, changes the files, and then has
 * selectors, workspace or current brush refreshed as needed. Dialogs run in local modal loops
 * whose filters hand outside events to the installed hooks. Alerts, string lists and hooks are
 * optional, and small helpers supply a default answer where one is absent.
 */
#include "brushes/library/VariantCommands.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "brushes/BrushFileServices.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushDocumentArea.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "brushes/library/VariantFiles.h"
#include "brushes/library/VariantScripts.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "platform/core/MacErrors.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDText.h"
#include "platform/system/Sound.h"
#include "platform/ui/Controls.h"
#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"

namespace fs = std::filesystem;

namespace {

VariantCommandHooks gHooks;

constexpr UInt32 kSaveColors = 2;
constexpr UInt32 kOptionKey = 0x0800;
// A save is refused once the category holds 101 variants, so the last one accepted starts from
// 100. The count is tested before the name is asked, so at the limit even saving under an existing
// name is refused.
constexpr short kMostVariants = 101;
enum : short {
    // Not the restore-all question's alert, whose text and buttons are that question's.
    kTooManyVariantsAlert = 86,
    kNameTooLongAlert = 335,
    kNoSelectionAlert = 623,
    kOnlyVariantAlert = 559,
    kReplaceAlert = 28,
    kReplaceIconAlert = 8,
    kDeleteAlert = 31,
    kRestoreAllAlert = 85,
    kSetDefaultAlert = 529,
    kNoMemoryAlert = 11,
};
enum : short { kVariantNameDialog = 27, kBrushNameDialog = 7, kCopyDialog = 151, kCopyMenu = 186 };
enum : DialogItemIndex { kOK = 1, kCancel = 2, kNameItem = 3, kCopyPopUp = 4, kSaveColorsItem = 6 };

// The source must not be null here. The length byte is copied with the text, hence the one extra
// byte.
void Copy(StringPtr to, ConstStr255Param from) { std::memmove(to, from, size_t(from[0]) + 1); }

short Stop(short alert) {
    auto stop = brush_file_services().stop_alrt;
    return stop ? stop(alert) : short(1);
}

// Without an alert to ask, the default answer is the first button.
short Caution(short alert) {
    auto caution = brush_content_services().caution_alrt;
    return caution ? caution(alert) : short(1);
}

void IndexString(StringPtr out, short list, short index) {
    out[0] = 0;
    if (auto text = brush_file_services().get_index_string) text(out, list, index);
}

// Null arguments become empty Pascal strings, so the installed procedure is handed four valid
// pointers and texts of an earlier alert do not linger.
void Params(ConstStr255Param p0, ConstStr255Param p1 = nullptr, ConstStr255Param p2 = nullptr,
            ConstStr255Param p3 = nullptr) {
    static const unsigned char kEmpty[1] = {0};
    if (auto set = brush_file_services().param_text)
        set(p0 ? p0 : kEmpty, p1 ? p1 : kEmpty, p2 ? p2 : kEmpty, p3 ? p3 : kEmpty);
}

void FirstParamFromList1Item129() {
    Str255 text;
    IndexString(text, 1, 129);
    Params(text);
}

void ResetWorkspaceBrushes() {
    if (gHooks.reset_workspace_brushes) gHooks.reset_workspace_brushes();
}

void Center(DialogRef d) {
    if (gHooks.center_window) gHooks.center_window(GetDialogWindow(d));
}

void ModalMenus(bool modal) {
    if (gHooks.modal_menus) gHooks.modal_menus(modal);
}

std::string Path(const TKVStringUTF8& p) { return std::string(p); }

// The error_code form does not throw on a file system error. A path that cannot be examined counts
// as absent.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void Remove(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// A copy that replaces the target only once the whole source is written beside it.
bool CopyOver(const std::string& from, const std::string& to) {
    // The source is read in full before anything is made at the target, so an unreadable source
    // leaves the target and its folders as they were.
    std::string bytes;
    if (FSReadRegularFile(from.c_str(), bytes) != noErr) return false;
    std::error_code ec;
    fs::create_directories(fs::path(to).parent_path(), ec);
    return FSReplaceFileContents(to, bytes.data(), bytes.size()) == noErr;
}

// variant_index counts from 1. At 0 or -1 there is no current cell, and the selection keeps the
// key and name it had. Commands call this before reading the variant key, so that the key belongs
// to the cell the user sees.
void SelectCurrentCell() {
    if (variant_index >= 1) CurrentBrushSelection::setVariant(variant_index);
}

short VariantCount() { return get_variant_count(); }

void EnableItem(DialogRef d, DialogItemIndex item, bool on) {
    ControlRef c = nullptr;
    // Highlight 0 makes a control active and 255 makes it inactive. An item that is not a control
    // is left alone.
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) HiliteControl(c, on ? 0 : 255);
}

size_t CharacterCount(const std::string& text) { return TKVStringUTF8(text).Length(); }

bool FolderNameCompliant(const std::string& text) {
    return TKVStringUTF8(text).IsFolderNameCompliant();
}

// Without a hook the answer is true, which keeps the dialog open; false is a request to close it.
bool PassOn(EventRecord* e, DialogRef d) { return gHooks.modal_event ? gHooks.modal_event(e, d) : true; }

// The other windows' waiting updates are drawn behind the dialog.
void DrawOtherWindows(DialogRef d) { DrawWaitingUpdates(d, PassOn); }

// Returning false leaves the event to ModalDialog. Returning true makes ModalDialog return with
// the item in hit: cancel ends the caller's loop, while 0 matches no item and merely starts
// another round after the program has handled the event.
Boolean VariantDialogFilter(DialogRef d, EventRecord* e, DialogItemIndex* hit, bool pressesOutside) {
    WindowRef own = GetDialogWindow(d);
    switch (e->what) {
        case keyDown:
        case autoKey:
            // Character 27 is Escape. Other keys go on to the dialog, or nothing could be typed in
            // the name field.
            if (char(e->message & charCodeMask) != 27) return false;
            *hit = kCancel;
            return true;
        case nullEvent:
        case osEvt:
            // Idle and system events are the moment to repaint the windows behind, which would
            // otherwise stay blank while the dialog is up. They are also where the program can ask
            // for the dialog to close.
            DrawOtherWindows(d);
            if (PassOn(e, d)) return false;
            *hit = kCancel;
            return true;
        case updateEvt:
        case activateEvt:
            // For update and activate events the message field holds the window concerned. The
            // dialog's own are left to ModalDialog, the others go to the program.
            if (reinterpret_cast<WindowRef>(e->message) == own) return false;
            PassOn(e, d);
            *hit = 0;
            return true;
        case mouseDown: {
            WindowRef w = nullptr;
            FindWindow(e->where, &w);
            // The name dialogs pass presses outside to the program; the copy dialog leaves them to
            // ModalDialog.
            if (w == own || !pressesOutside) return false;
            PassOn(e, d);
            *hit = 0;
            return true;
        }
        default:
            return false;
    }
}

// The name dialogs' loop: OK goes dim while the field cannot be a name.
bool RunNameDialog(short id, StringPtr name, bool* saveColors) {
    // The window value -1 puts the dialog in front of all others. If it cannot be made the result
    // is the same as a cancel.
    DialogRef d = GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    Center(d);
    SetDialogItemString(d, kNameItem, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    SelectDialogItemText(d, kNameItem, 0, 32767);
    ControlRef box = nullptr;
    if (saveColors && GetDialogItemAsControl(d, kSaveColorsItem, &box) == noErr && box)
        SetControlValue(box, *saveColors ? 1 : 0);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    // Every way out of the loop below is a break, so the matching call with false is always
    // reached and the menus do not stay in their modal state.
    ModalMenus(true);
    bool confirmed = false;
    for (;;) {
        EnableItem(d, kOK, CharacterCount(GetDialogItemString(d, kNameItem)) <= kLongestVariantName);
        DialogItemIndex hit = 0;
        ModalDialog(variant_name_filter, &hit);
        if (hit == kCancel) break;
        if (hit == kNameItem) {
            EnableItem(d, kOK, FolderNameCompliant(GetDialogItemString(d, kNameItem)));
            continue;
        }
        if (saveColors && hit == kSaveColorsItem) {
            *saveColors = !*saveColors;
            if (box) SetControlValue(box, *saveColors ? 1 : 0);
            continue;
        }
        if (hit != kOK) continue;
        const std::string typed = GetDialogItemString(d, kNameItem);
        if (CharacterCount(typed) > kLongestVariantName) {
            Stop(kNameTooLongAlert);
            SetPortDialogPort(d);
            continue;
        }
        // make_variant_name has the last word on OK. If it refuses the text, the dialog stays open
        // for another try.
        if (make_variant_name(typed, name)) {
            confirmed = true;
            break;
        }
        EnableItem(d, kOK, false);
    }
    ModalMenus(false);
    DisposeDialog(d);
    return confirmed;
}

// The display names of the category selector, for the copy dialog's menu.
std::vector<std::pair<std::string, std::string>> Categories() {
    std::vector<std::pair<std::string, std::string>> out;
    if (!CBrushCategorySelector::valid()) return out;
    CBrushCategorySelector* c = CBrushCategorySelector::getInstance();
    for (short i = 0; i < c->GetCount(); ++i) {
        Str255 key, name;
        if (!c->GetKey(i, key)) continue;
        if (!c->GetDisplayName(i, name)) Copy(name, key);
        out.emplace_back(std::string(reinterpret_cast<const char*>(key + 1), key[0]),
                         std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    }
    return out;
}

void DrawPopUp(DialogRef d, DialogItemIndex item);
// The drawing procedure receives only the dialog and item number, so the menu and the chosen item
// reach it through these two variables. The choice counts from 1, like menu items.
MenuRef gCopyMenu = nullptr;
short gCopyChoice = 0;

void DrawPopUp(DialogRef d, DialogItemIndex item) {
    DialogItemType type;
    Handle h;
    Rect box;
    GetDialogItem(d, item, &type, &h, &box);
    FrameRect(&box);
    if (!gCopyMenu || gCopyChoice < 1) return;
    Str255 text;
    GetMenuItemText(gCopyMenu, MenuItemIndex(gCopyChoice), text);
    MoveTo(short(box.left + 6), short(box.bottom - 5));
    DrawString(text);
}

// The copy dialog: the chosen category's display name, or false when cancelled.
bool RunCopyDialog(const std::vector<std::pair<std::string, std::string>>& categories,
                   short current, std::string& chosen) {
    MenuRef menu = NewMenu(kCopyMenu, reinterpret_cast<const unsigned char*>("\0"));
    if (!menu) return false;
    for (const auto& c : categories) {
        Str255 text;
        CopyCStringToPascal(c.second.c_str(), text, sizeof text);
        // AppendMenuItemText takes the text literally, whereas AppendMenu would read characters
        // such as a semicolon or slash as item formatting.
        AppendMenuItemText(menu, text);
    }
    if (current >= 0) DisableMenuItem(menu, MenuItemIndex(current + 1));
    // Position -1 adds the menu to the list without a title in the menu bar, as PopUpMenuSelect
    // needs.
    InsertMenu(menu, -1);
    gCopyMenu = menu;
    // The first choice must not be the disabled item. With current 0, item 1 is disabled and the
    // choice starts at 2; with current 3, item 4 is disabled and it starts at 1.
    gCopyChoice = current == 0 ? 2 : 1;
    DialogRef d = GetNewDialog(kCopyDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    bool confirmed = false;
    if (d) {
        Center(d);
        DialogItemType type;
        Handle h;
        Rect box;
        GetDialogItem(d, kCopyPopUp, &type, &h, &box);
        // For a user item the drawing procedure is stored where other items keep their handle. It
        // is set before the window is shown, so the first update already draws the choice.
        SetDialogItem(d, kCopyPopUp, type, reinterpret_cast<Handle>(NewUserItemUPP(DrawPopUp)), &box);
        ShowWindow(GetDialogWindow(d));
        SetDialogDefaultItem(d, kOK);
        SetDialogCancelItem(d, kCancel);
        ModalMenus(true);
        for (;;) {
            DialogItemIndex hit = 0;
            ModalDialog(variant_copy_filter, &hit);
            if (hit == kCancel) break;
            if (hit == kCopyPopUp) {
                // The item's box is in the dialog's coordinates but the pop-up wants screen
                // coordinates. The dialog's port must be current for the conversion, and a Point
                // takes the vertical value first.
                Point corner{box.top, box.left};
                SetPortDialogPort(d);
                LocalToGlobal(&corner);
                const long pick = PopUpMenuSelect(menu, corner.v, corner.h, gCopyChoice);
                // The low word of the result is the item and the high word the menu. A result of 0
                // means nothing was picked, and the former choice stays.
                const short item = short(pick & 0xFFFF);
                if (pick && item >= 1 && item <= short(categories.size()) && item != current + 1)
                    gCopyChoice = item;
                InvalWindowRect(GetDialogWindow(d), &box);
                continue;
            }
            if (hit == kOK) {
                if (gCopyChoice >= 1 && size_t(gCopyChoice) <= categories.size()) {
                    chosen = categories[size_t(gCopyChoice - 1)].second;
                    confirmed = true;
                }
                break;
            }
        }
        ModalMenus(false);
        DisposeDialog(d);
    }
    // The menu leaves the menu list before it is disposed, or the list would keep a dead handle.
    // This cleanup also runs when the dialog could not be made.
    DeleteMenu(kCopyMenu);
    DisposeMenu(menu);
    gCopyMenu = nullptr;
    return confirmed;
}

}  // namespace

// The table is copied, so the caller's struct need not outlive the call. Null puts back the state
// with no hooks.
void install_variant_command_hooks(const VariantCommandHooks* hooks) {
    gHooks = hooks ? *hooks : VariantCommandHooks{};
}

const VariantCommandHooks& variant_command_hooks() { return gHooks; }

Boolean variant_name_filter(DialogRef d, EventRecord* e, DialogItemIndex* hit) {
    return VariantDialogFilter(d, e, hit, true);
}

Boolean variant_copy_filter(DialogRef d, EventRecord* e, DialogItemIndex* hit) {
    return VariantDialogFilter(d, e, hit, false);
}

// For example "a/b" becomes "a-b" with length byte 3. The byte size has its own limit of 255
// because a Pascal string keeps its length in one byte, and a character can take several bytes in
// UTF-8. The name is written before the last test, so its contents count only when the result is
// true.
bool make_variant_name(const std::string& typed, StringPtr name) {
    if (CharacterCount(typed) > kLongestVariantName || typed.size() > 255) return false;
    std::string text = typed;
    for (char& c : text)
        if (c == '/') c = '-';
    if (!FolderNameCompliant(text)) return false;
    name[0] = UInt8(text.size());
    std::memcpy(name + 1, text.data(), text.size());
    return brush_name_is_safe(name);
}

bool get_variant_name(StringPtr name, bool& saveColors) {
    return RunNameDialog(kVariantNameDialog, name, &saveColors);
}

bool get_brush_name(StringPtr name) { return RunNameDialog(kBrushNameDialog, name, nullptr); }

void do_save_variant() {
    if (VariantCount() >= kMostVariants) {
        Stop(kTooManyVariantsAlert);
        return;
    }
    bool saveColors = false;
    // With no variant to take the setting from, the box starts unchecked. Otherwise it starts from
    // the current brush's own flag.
    if (VariantCount() > 0) {
        SelectCurrentCell();
        saveColors = (bdef.pen_control_flags & kSaveColors) != 0;
    }
    Str255 shown, name;
    Copy(shown, CurrentBrushSelection::getVariantDisplayName());
    // The name shown is kept apart from the one being edited, so that the save can be told whether
    // the user typed a different one.
    Copy(name, shown);
    if (!get_variant_name(name, saveColors)) return;
    save_variant(brush_library_name, name, saveColors, true, PLstrcmp(name, shown) != 0);
    SelectorDataCache::finalize();
    ResetWorkspaceBrushes();
    update_variant_selector();
}

bool save_brush_style(ConstStr255Param category) {
    canvas* doc = canvas::main_buffer;
    Rect area;
    // The selection is tested here as well as in do_save_brush, since this function can be called
    // by itself.
    if (!brush_name_is_safe(category) || !brush_selection_area(doc, area)) return false;
    TKVStringUTF8 icon;
    compute_category_icon_path(category, icon, 3);
    if (file_exists(icon)) {
        FirstParamFromList1Item129();
        // Only button 2 declines. Without an installed alert the answer is 1 and the old icon is
        // replaced.
        if (Caution(kReplaceIconAlert) == 2) return false;
    }
    const std::vector<UInt32> pixels = brush_area_picture(doc, area, 30, 30);
    if (pixels.empty()) {
        Stop(kNoMemoryAlert);
        return false;
    }
    save_JPEG_icon_from_memory(30, 30, pixels.data(), icon);
    TKVStringUTF8 folder;
    compute_category_path(category, folder, 3);
    std::error_code ec;
    fs::create_directories(Path(folder), ec);
    return true;
}

void do_save_brush() {
    Rect area;
    if (!brush_selection_area(canvas::main_buffer, area)) {
        Stop(kNoSelectionAlert);
        return;
    }
    Str255 name;
    // The getter returns the shared string itself, so the dialog edits a copy and a cancel leaves
    // the selection unchanged.
    Copy(name, CurrentBrushSelection::getCategoryDisplayName());
    if (!get_brush_name(name)) return;
    save_brush_style(name);
    // The new category's folder exists even when the old icon was kept.
    TKVStringUTF8 folder;
    compute_category_path(name, folder, 3);
    std::error_code ec;
    fs::create_directories(Path(folder), ec);
    // The first variant of a new category takes the category's name. The selection is switched
    // before save_variant, which is passed the variant name but no category.
    CurrentBrushSelection::setCategory(name);
    CurrentBrushSelection::setVariant(name);
    SelectorDataCache::finalize();
    save_variant(brush_library_name, name, false, true, true);
    ResetWorkspaceBrushes();
    update_brush_selector();
    goto_brush_by_key(name, nullptr);
    update_variant_selector();
}

void do_copy_variant() {
    const auto categories = Categories();
    // With fewer than two categories there is nowhere else to copy to.
    if (categories.size() < 2) return;
    short current = -1;
    for (size_t i = 0; i < categories.size(); ++i) {
        const std::string& key = categories[i].first;
        ConstStringPtr now = CurrentBrushSelection::getCategoryKey();
        // The Pascal length is compared first, so memcmp reads only bytes that both keys have.
        // Without a match current stays -1 and no menu item is disabled.
        if (key.size() == now[0] && std::memcmp(key.data(), now + 1, key.size()) == 0)
            current = short(i);
    }
    std::string chosen;
    if (!RunCopyDialog(categories, current, chosen)) return;
    Str255 text, key;
    CopyCStringToPascal(chosen.c_str(), text, sizeof text);
    if (!gHooks.category_key || !gHooks.category_key(text, key)) {
        // Without the name table a display name of the list stands for its own key.
        Copy(key, text);
        for (const auto& c : categories)
            if (c.second == chosen) CopyCStringToPascal(c.first.c_str(), key, sizeof key);
    }
    if (key[0]) copy_variant(key);
}

void copy_variant(ConstStr255Param target) {
    if (VariantCount() == 0 || !brush_name_is_safe(target)) return;
    SelectCurrentCell();
    // These point into the shared selection rather than to copies, so all paths are worked out
    // before the refresh calls at the end, which could change it.
    ConstStringPtr category = CurrentBrushSelection::getCategoryKey();
    ConstStringPtr variant = CurrentBrushSelection::getVariantKey();
    if (!brush_name_is_safe(category) || !brush_name_is_safe(variant)) return;
    // The source is read from the domain where the variant is found, while the base and picture
    // copies go to domain 3.
    const short domain = GetBrushDomain(brush_library_name, category, variant, false);
    TKVStringUTF8 base, cached, picture, toBase, toCached, toPicture;
    compute_library_base_variant_path(brush_library_name, category, variant, base, domain);
    compute_library_cached_variant_path(brush_library_name, category, variant, cached);
    compute_library_pen_picture_path(brush_library_name, category, variant, picture, domain);
    compute_library_base_variant_path(brush_library_name, target, variant, toBase, 3);
    compute_library_cached_variant_path(brush_library_name, target, variant, toCached);
    compute_library_pen_picture_path(brush_library_name, target, variant, toPicture, 3);
    if (Exists(Path(toBase))) {
        FirstParamFromList1Item129();
        if (Caution(kReplaceAlert) == 2) return;
    }
    // Each target file is replaced only by a whole copy; one the source lacks is stale then.
    if (!CopyOver(Path(base), Path(toBase))) return;
    if (Exists(Path(cached))) CopyOver(Path(cached), Path(toCached));
    else Remove(Path(toCached));
    if (Exists(Path(picture))) CopyOver(Path(picture), Path(toPicture));
    else Remove(Path(toPicture));
    SelectorDataCache::finalize();
    update_brush_selector();
    ResetWorkspaceBrushes();
}

void do_delete_variant() {
    const short n = VariantCount();
    if (n == 0) return;
    // The rule that a category keeps its last variant is enforced here; delete_current_variant
    // itself refuses only an empty category.
    if (n == 1) {
        Stop(kOnlyVariantAlert);
        return;
    }
    delete_current_variant(false);
    ResetWorkspaceBrushes();
    update_variant_selector();
}

bool delete_current_variant(bool) {
    if (VariantCount() == 0) return false;
    SelectCurrentCell();
    Str255 category, variant;
    // Copies are needed because installing another variant further down changes the selection,
    // while the category is still used after that.
    Copy(category, CurrentBrushSelection::getCategoryKey());
    Copy(variant, CurrentBrushSelection::getVariantKey());
    if (!brush_name_is_safe(category) || !brush_name_is_safe(variant)) return false;
    TKVStringUTF8 base, installed;
    compute_library_base_variant_path(brush_library_name, category, variant, base, 3);
    compute_library_base_variant_path(brush_library_name, category, variant, installed, 0);
    // The question is asked only when there is a file in domain 3 to lose. Its last parameter is
    // filled in only if domain 0 has the variant too.
    if (Exists(Path(base))) {
        Str255 general, also = {0};
        IndexString(general, 1, 129);
        if (Exists(Path(installed))) IndexString(also, 400, 225);
        Params(general, variant, category, also);
        if (Caution(kDeleteAlert) != 1) return false;
    }
    std::error_code ec;
    // fs::remove returns false without an error when the file did not exist. The result therefore
    // tells whether a base file really went, even though the other files are cleared either way.
    const bool removed = fs::remove(Path(base), ec) && !ec;
    TKVStringUTF8 path;
    compute_library_cached_variant_path(brush_library_name, category, variant, path);
    Remove(Path(path));
    compute_library_variant_nib_path(brush_library_name, category, variant, path, 3);
    Remove(Path(path));
    compute_library_variant_stroke_path(brush_library_name, category, variant, path, 3);
    Remove(Path(path));
    // This looks at the brush still loaded, so it has to come before the first variant is
    // installed below.
    if (bdef.dab_type == 3 && !penpic_body.empty()) {
        compute_library_pen_picture_path(brush_library_name, category, variant, path, 3);
        Remove(Path(path));
    }
    SelectorDataCache::finalize();
    if (VariantCount() > 0) {
        // The deleted variant's state must not be written back into its working copy.
        variant_index = -1;
        // The first remaining variant becomes current, and its key is recorded in the category's
        // data file.
        if (install_current_variant(1)) {
            TKVStringUTF8 data;
            compute_category_data_path(category, data);
            save_category_data_file(CurrentBrushSelection::getVariantKey(), data);
        }
    }
    update_variant_selector();
    return removed;
}

void remove_user_variant(UInt32 modifiers) {
    if (modifiers & kOptionKey) {
        if (Caution(kRestoreAllAlert) != 1) return;
        TKVStringUTF8 library;
        compute_library_path(brush_library_name, library, 3);
        std::error_code ec;
        // The error_code forms keep an unreadable folder from throwing: a failure in the outer
        // walk ends it, and one in an inner walk ends only that category.
        for (fs::directory_iterator it(Path(library), ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            if (!it->is_directory(kind)) continue;
            std::error_code inner;
            // Paths are gathered first and removed after the walk, because deleting entries from a
            // directory while iterating over it may or may not affect what the iterator returns.
            std::vector<fs::path> cached;
            for (fs::directory_iterator f(it->path(), inner), e; !inner && f != e; f.increment(inner)) {
                const std::string file = f->path().filename().string();
                // The prefix and extension take 6 characters, so at least one must stand between
                // them: "c_a.xml" with 7 matches, "c_.xml" does not. Testing the size first also
                // keeps the subtraction from wrapping below zero on short names.
                if (file.size() > 6 && file.compare(0, 2, "c_") == 0 &&
                    file.compare(file.size() - 4, 4, ".xml") == 0)
                    cached.push_back(f->path());
            }
            for (const fs::path& p : cached) Remove(p.string());
        }
    } else {
        if (VariantCount() == 0) return;
        // Cell 0 means none is current, and the first is taken so that the selection names a real
        // variant.
        if (variant_index == 0) variant_index = 1;
        SelectCurrentCell();
        TKVStringUTF8 cached;
        compute_cached_variant_path(CurrentBrushSelection::getCategoryKey(),
                                    CurrentBrushSelection::getVariantKey(), cached);
        Remove(Path(cached));
    }
    // The current brush is restored only after the cached files are gone, so that the discarded
    // changes are not there to be read again.
    restore_current_variant();
    rec_restore_current_variant();
}

void set_default_variant() {
    if (VariantCount() == 0) return;
    Str255 text;
    // The wording depends on whether the brush is the application's own: entry 226 if so,
    // otherwise 227.
    IndexString(text, 400, is_application_brush() ? 226 : 227);
    Params(text);
    if (Caution(kSetDefaultAlert) != 1) return;
    update_brush_cache();
    if (variant_index == 0) variant_index = 1;
    SelectCurrentCell();
    ConstStringPtr category = CurrentBrushSelection::getCategoryKey();
    ConstStringPtr variant = CurrentBrushSelection::getVariantKey();
    if (!brush_name_is_safe(category) || !brush_name_is_safe(variant)) return;
    TKVStringUTF8 base, cached;
    compute_library_base_variant_path(brush_library_name, category, variant, base, 3);
    compute_library_cached_variant_path(brush_library_name, category, variant, cached);
    std::error_code ec;
    fs::create_directories(fs::path(Path(base)).parent_path(), ec);
    // The saved version is replaced whole before the working copy it supersedes goes.
    if (!save_variant_file(bdef, base)) return;
    Remove(Path(cached));
    // The picture is written only for a brush with dab type 3 that has picture data in memory, the
    // same condition under which a delete removes it.
    if (bdef.dab_type == 3 && !penpic_body.empty()) {
        TKVStringUTF8 picture;
        compute_pen_picture_path(category, variant, picture, 3);
        save_JPEG_pen_picture_from_memory(penpic_nrows, penpic_ncols, penpic_body.data(), picture);
    }
}
