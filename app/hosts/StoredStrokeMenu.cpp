/*
 * Lists the stroke resources of the presets file in a menu and lets one be picked, saved under a
 * typed name, or deleted after a question. Everything turns on redo_stroke_menu, which refills the
 * menu and strokeKeyLookup together; saving and deleting finish by running it. A displayed name
 * becomes a resource key through that lookup, so the menu has to be filled first. A picked stroke
 * lands in nstroke and stroke_array, and saving takes it from there.
 */
#include "app/hosts/StoredStrokeMenu.h"

#include <cstring>
#include <string>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/SettingsFile.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/picks/MenuPicks.h"
#include "commands/update/MenuCategories.h"
#include "core/KVStringUTF8.h"
#include "document/pictures/ObeyFrisket.h"
#include "platform/qd/Cursors.h"
#include "platform/resources/Resources.h"
#include "platform/ui/DialogTemplates.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tools/stroke/StoredStrokes.h"
#include "tools/stroke/StrokeTokens.h"

using namespace Vexlo::Lumivar::Tools;

MenuRef stroke_resource_menu = nullptr;
// Counted from 1 as menu items are; 0 means that no stroke is checked. Rebuilding the menu sets it
// to 0, because the items it referred to are gone.
short last_checked_stroke_item = 0;
Str255 stroke_name = {0};
// Leads from a name as displayed back to the resource's own name. It is cleared and refilled with
// the menu, so its entries match the items on show.
CReverseLookup strokeKeyLookup;

namespace {

constexpr short kUseStrokeDataCategory = 106;
constexpr short kMessages = 1, kDefaultNameIndex = 6;
constexpr short kStrokeTexts = 33, kDeleteQuestion = 6;
enum : short { kOK = 1, kCancel = 2, kStrokeNameField = 4 };

std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void copy_pascal(unsigned char* to, const std::string& from) {
    // A Pascal string keeps its length in one byte, so longer text is cut: 300 bytes in, 255
    // stored.
    const size_t n = from.size() > 255 ? 255 : from.size();
    to[0] = UInt8(n);
    std::memcpy(to + 1, from.data(), n);
}

// The presets file current for one operation, the file before it current again after; the
// presets file stays open.
class PresetsFile {
public:
    PresetsFile() : file_(open_presets_file(&previous_)) {
        if (file_ != -1) UseResFile(file_);
    }
    ~PresetsFile() {
        // A file that could not be opened (-1) was never made current, so there is nothing to
        // release.
        if (file_ != -1) release_presets_file(file_, previous_);
    }
    // A copy would release the same file a second time when it was destroyed.
    PresetsFile(const PresetsFile&) = delete;
    PresetsFile& operator=(const PresetsFile&) = delete;
    short file() const { return file_; }

private:
    // Must stay declared before file_. Members are initialised in declaration order, and
    // open_presets_file receives this one's address while file_ is initialised; in the other order
    // the -1 would overwrite what was stored there.
    short previous_ = -1;
    short file_;
};

// A resource of the current file found by name without loading its data.
Handle find_unloaded(ResType type, const unsigned char* name) {
    SetResLoad(false);
    Handle h = Get1NamedResource(type, name);
    SetResLoad(true);
    return h;
}

MenuRef strokes_menu() { return GetMenuInfo("MenuBrushPalette|Strokes").menu; }

// The Delete Stroke command: the checked stroke, after asking.
void delete_checked_stroke() {
    const short item = last_checked_stroke_item;
    if (!stroke_resource_menu || item < 1) return;
    // The answer 2 means the user declined, so the stroke is still there and its check mark stays
    // valid.
    if (delete_stroke_resource(stroke_resource_menu, item) != 2) last_checked_stroke_item = 0;
}

}  // namespace

void init_stroke_menu() {
    redo_stroke_menu();
    // Emptied first, so the name is a valid empty string even if the lookup writes nothing.
    stroke_name[0] = 0;
    GetIndexString(stroke_name, kMessages, kDefaultNameIndex);
}

void redo_stroke_menu() {
    stroke_resource_menu = strokes_menu();
    if (!stroke_resource_menu) return;
    // The old items go before the presets file is opened, so if it cannot be opened the menu is
    // left empty instead of offering strokes that cannot be read.
    DeleteMenuItems(stroke_resource_menu, 1, CountMenuItems(stroke_resource_menu));
    last_checked_stroke_item = 0;
    strokeKeyLookup.clear();
    PresetsFile presets;
    if (presets.file() == -1) return;
    const ResourceCount count = Count1Resources(kStrokeResourceType);
    for (int i = 1; i <= count; ++i) {
        resume_mem_with_mainbuf();
        Handle h = Get1IndResource(kStrokeResourceType, ResourceIndex(i));
        // A resource that cannot be fetched ends the listing; the strokes already added stay in
        // the menu.
        if (!h) break;
        ResID id = 0;
        ResType type = 0;
        Str255 name = {0};
        GetResInfo(h, &id, &type, name);
        // Only the name is needed here. It has been copied out by GetResInfo, which must come
        // first because the handle is no longer valid after the release.
        ReleaseResource(h);
        // Appended as a placeholder and then named: the name's characters are never read as
        // the menu's item syntax.
        const unsigned char placeholder[] = {2, 'X', 'X'};
        AppendMenu(stroke_resource_menu, placeholder);
        Str255 display = {0};
        CStringSubstitution::getInstance()->getDisplayString(name, display, strokeKeyLookup);
        SetMenuItemText(stroke_resource_menu, CountMenuItems(stroke_resource_menu), display);
    }
    // Auto-painting's stroke shapes and style menu follow the Strokes menu.
    call_operation("AutoPainting::redo_stroke_menu");
}

void open_stroke_resource(short item, bool check) {
    if (!stroke_resource_menu || item < 1 || item > CountMenuItems(stroke_resource_menu)) return;
    Str255 text = {0};
    GetMenuItemText(stroke_resource_menu, MenuItemIndex(item), text);
    set_stroke(text);
    if (!check) return;
    menu_update();
    // The old mark is removed before the new one is set. If item 3 is picked while 3 is checked,
    // it is unchecked and then checked again; the other order would leave it unmarked.
    if (last_checked_stroke_item) CheckMenuItem(stroke_resource_menu, MenuItemIndex(last_checked_stroke_item), false);
    CheckMenuItem(stroke_resource_menu, MenuItemIndex(item), true);
    last_checked_stroke_item = item;
}

void set_stroke(const unsigned char* display) {
    if (!display) return;
    PresetsFile presets;
    if (presets.file() == -1) return;
    Str255 key = {0};
    strokeKeyLookup.getKey(display, key);
    Handle h = Get1NamedResource(kStrokeResourceType, key);
    if (!h) return;
    // The result is kept so that the resource is released on both outcomes before the alert comes
    // up.
    const bool taken = set_stroke_array(h, &nstroke, stroke_array);
    ReleaseResource(h);
    if (!taken) stop_alrt(kStrokeDamagedAlert);
}

void save_stroke_resource() {
    if (nstroke < 1) return;
    // A stroke longer than the stored form allows is saved as its first kSavedStrokeCapacity
    // points.
    const short n = nstroke > kSavedStrokeCapacity ? kSavedStrokeCapacity : nstroke;
    if (!RIP_memory_prep(UInt64(n) * kStoredPointSize + 2)) return;
    Handle h = stored_stroke_handle(stroke_array, n);
    if (!h) return;
    {
        // The inner block ends before the menu is rebuilt: the presets file is released and the
        // earlier file current again by the time redo_stroke_menu opens the presets for itself.
        PresetsFile presets;
        if (presets.file() != -1)
            save_handle_to_resource(h, presets.file(), kStrokeResourceType, stroke_name, kStrokeNameDialog,
                                    kStrokeReplaceAlert);
    }
    DisposeHandle(h);
    redo_stroke_menu();
    // The rebuild has dropped the check mark, so the stroke is found again by name, the one typed
    // in the dialog if the user confirmed. The result is 0 if no item matches.
    last_checked_stroke_item = recheck_resource_menu(stroke_resource_menu, kStrokeResourceType, stroke_name);
}

// Asks for a name, offering the one passed in. The buffer is overwritten only when OK is hit with
// some text in the field, so after Cancel the caller still has the old name; it must have room for
// 256 bytes.
bool get_resource_name(unsigned char* name, short dialog) {
    // The dialog is the program's, looked for from the top of the chain: the presets file made
    // current for the save may stand below the program's resources once a library is open.
    const ResFileRefNum current = CurResFile();
    UseResFile(GetTopResourceFile());
    DialogRef d = GetNewDialog(dialog, nullptr, reinterpret_cast<WindowRef>(-1));
    UseResFile(current);
    if (!d) return false;
    CenterWindow(GetDialogWindow(d));
    // The name is the dialog's first edit item: the stroke dialog's fourth, the preset one's third.
    short name_field = kStrokeNameField;
    for (DialogItemIndex i = CountDITL(d); i >= 1; --i) {
        DialogItemType type = 0;
        Handle h = nullptr;
        Rect box{0, 0, 0, 0};
        GetDialogItem(d, i, &type, &h, &box);
        // Going from the last item to the first, the final assignment is the lowest-numbered edit
        // item: with edit items 6 and 4, the field is 6 and then 4. The mask drops the bit that
        // marks an item as disabled, leaving the plain type.
        if ((type & 0x7F) == editText) name_field = short(i);
    }
    SetDialogItemString(d, name_field, text_of(name));
    SelectDialogItemText(d, name_field, 0, 32767);
    begin_modal_dialog(d, kOK, kCancel);
    bool confirmed = false;
    auto ok_state = [&] {
        ControlRef c = nullptr;
        // A control part code of 255 dims the button and 0 makes it active, so OK is dimmed while
        // the name is empty.
        if (GetDialogItemAsControl(d, kOK, &c) == noErr && c)
            HiliteControl(c, GetDialogItemString(d, name_field).empty() ? 255 : 0);
    };
    ok_state();
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kCancel) break;
        if (hit == name_field) ok_state();
        if (hit != kOK) continue;
        const std::string typed = GetDialogItemString(d, name_field);
        // An OK without text keeps the dialog open, so a confirmed name has at least one byte.
        if (typed.empty()) continue;
        copy_pascal(name, typed);
        confirmed = true;
        break;
    }
    end_modal_dialog(d);
    return confirmed;
}

bool save_handle_to_resource(Handle h, short file, ResType type, unsigned char* name, short dialog,
                             short replace) {
    if (!h || file == -1 || !name) return false;
    if (!get_resource_name(name, dialog)) return false;
    Str255 key = {0};
    strokeKeyLookup.getKey(name, key);
    const short previous = CurResFile();
    UseResFile(file);
    bool stored = false;
    // Unique1ID looks in the current file, so the target file has to be made current first. The
    // number is taken while a resource of the same name may still be there, so it differs from
    // that one's.
    const ResID id = Unique1ID(type);
    if (Handle old = find_unloaded(type, key)) {
        ParamText(name, nullptr, nullptr, nullptr);
        // The answer 2 declines the replacement: the existing resource stays, the earlier file
        // becomes current again and nothing is stored.
        if (caution_alrt(replace) == 2) {
            ReleaseResource(old);
            UseResFile(previous);
            return false;
        }
        RemoveResource(old);
        // RemoveResource takes the resource out of the file's map but leaves its handle allocated,
        // so the handle is disposed of separately.
        DisposeHandle(old);
    }
    AddResource(h, type, id, key);
    // ResError reports on the latest Resource Manager call, so it has to be read directly after
    // AddResource. The write detaches the handle, which leaves the caller to dispose of it.
    if (ResError() == noErr) stored = WriteAndDetachResource(h) == noErr;
    UpdateResFile(file);
    UseResFile(previous);
    return stored;
}

// Returns 2 only when the user declines; an item out of range and a finished deletion both give 0.
short delete_stroke_resource(MenuRef menu, short item) {
    if (!menu || item < 1 || item > CountMenuItems(menu)) return 0;
    Str255 text = {0};
    GetMenuItemText(menu, MenuItemIndex(item), text);
    // The question's text is the program's; the stroke's name goes in where it says, as text.
    std::string question;
    {
        TKVStringUTF8 format;
        GetIndexString(format, kStrokeTexts, kDeleteQuestion);
        question = format.StrGet();
    }
    // With the text "Delete %s?" and a stroke named Wave, the question is "Delete Wave?". Without
    // the marker, the name is added at the end after a space. Plain replacement means a percent
    // sign in the name has no special effect.
    const size_t at = question.find("%s");
    if (at == std::string::npos)
        question += " " + text_of(text);
    else
        question.replace(at, 2, text_of(text));
    Str255 message = {0};
    copy_pascal(message, question);
    ParamText(message, nullptr, nullptr, nullptr);
    if (caution_alrt(kStrokeDeleteAlert) == 2) return 2;
    Str255 key = {0};
    // The key has to be looked up before redo_stroke_menu below, which clears the lookup.
    strokeKeyLookup.getKey(text, key);
    {
        PresetsFile presets;
        if (presets.file() != -1) {
            if (Handle h = find_unloaded(kStrokeResourceType, key)) {
                RemoveResource(h);
                DisposeHandle(h);
                UpdateResFile(presets.file());
            }
        }
    }
    redo_stroke_menu();
    return 0;
}

short recheck_resource_menu(MenuRef menu, ResType type, const unsigned char* name) {
    if (!menu || !name) return 0;
    PresetsFile presets;
    if (presets.file() == -1) return 0;
    const ResourceCount count = Count1Resources(type);
    short found = 0;
    // Bounded by both counts, so a menu with fewer items than the file has resources is not read
    // past its end. Each item visited is marked or unmarked, which also clears an older mark; if
    // several items bear the name, all are checked and the last is returned.
    for (int i = 1; i <= count && i <= CountMenuItems(menu); ++i) {
        Str255 text = {0};
        GetMenuItemText(menu, MenuItemIndex(i), text);
        // Lengths are compared first, then the bytes, so upper and lower case differ: "Wave" does
        // not match "wave".
        const bool same = text[0] == name[0] && std::memcmp(text + 1, name + 1, name[0]) == 0;
        CheckMenuItem(menu, MenuItemIndex(i), same);
        if (same) found = short(i);
    }
    return found;
}

void toggle_use_stroke_data() {
    use_stroke_data = !use_stroke_data;
    // Passes on the value just flipped, so the flip has to come first for the menu to show the new
    // state.
    update_menu_category(kUseStrokeDataCategory, use_stroke_data);
}

void install_stored_stroke_menu() {
    g_menu_pick_services.open_stroke_resource = open_stroke_resource;
    install_operation("save_stroke_resource", save_stroke_resource);
    install_operation("toggle_use_stroke_data", toggle_use_stroke_data);
    install_operation("use_stroke_data", +[] { return use_stroke_data != 0; });
    // The menu is looked at on each call, so the answer follows later rebuilds; without a menu it
    // is false.
    install_operation("stroke_resource_menu_has_items",
                      +[] { return stroke_resource_menu && CountMenuItems(stroke_resource_menu) > 0; });
    install_operation("AutoPainting::DeleteStroke", delete_checked_stroke);
}
