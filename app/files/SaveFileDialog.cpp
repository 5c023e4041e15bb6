/*
 * Runs the Save As dialog and turns what the user leaves in it into the reply of the caller's
 * options. get_save_file loads the shared state gState, opens the dialog with popup_events as its
 * event procedure, and reads gState back once the dialog is accepted. While the dialog is up,
 * popup_events fills the type pop-up at the start and passes its events on to area_events, which
 * sets up the boxes, handles clicks and type changes, and clears up at the end. The boxes and the
 * name are changed through gState first and then shown, so gState is the one source for both.
 */
#include "app/files/SaveFileDialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/files/FileCommands.h"
#include "app/files/FileDialogs.h"
#include "app/workspace/FileDialogLocations.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "fileio/documents/ExtraFormats.h"
#include "fileio/documents/FileKinds.h"
#include "framework/data/DataSourceSerializer.h"
#include "framework/strings/StringTable.h"
#include "platform/cf/CFString.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/DialogTemplates.h"

namespace {

// The area's items in order: uncompressed, save alpha, append extension, lower case, embed
// profile.
enum : short { kUncompressedItem, kAlphaItem, kAppendItem, kLowerCaseItem, kProfileItem, kItemCount };
constexpr short kAreaWidth = 420, kAreaHeight = 60;

// Outlives a single dialog: a later round called without `initialise` carries on from it, and
// save_dialog_state hands it out after the dialog has closed.
SaveDialogState gState;
// The embed-profile box's label naming the profile; empty keeps the area's own.
std::string gProfileLabel;

// Puts the profile's name in place of the "{1}" of the string table's text: "Embed {1}" with the
// profile "Wide" would give "Embed Wide". No profile, or a text without the placeholder, gives an
// empty label.
std::string profile_label(const std::wstring& profile) {
    if (profile.empty()) return std::string();
    std::wstring text = Vexlo::Lumivar::Framework::String::Table::instance().getString(
        "SaveOpen Dialog|Embed Profile");
    const size_t at = text.find(L"{1}");
    if (at == std::wstring::npos) return std::string();
    text.replace(at, 3, profile);
    return w_to_utf8(text);
}

// What the dialog's custom area holds between its start and terminate events. `first` is the
// dialog's number for the first added item; the others follow in the enum's order, so the profile
// box is first + 4.
struct Area {
    Handle items = nullptr;
    short first = 0;  // 0 when the area has no items
} gArea;

const wchar_t* const kAppendKey = L"Dialog-FileSave-AppendExtension";
const wchar_t* const kLowerCaseKey = L"Dialog-FileSave-LowerCase";

// Shared by the two remembered boxes. The store is read once, on the first call; a missing or
// empty value keeps the cache's starting value, and a text other than "0" counts as on. The cache
// is written to the store only with `save`. The pointer returned is to the caller's static cache,
// so writing through it changes the value for later calls without storing it.
bool* remembered(bool* cache, bool* loaded, const wchar_t* key, bool save) {
    using Vexlo::Lumivar::Framework::DataSourceSerializer;
    DataSourceSerializer* store = DataSourceSerializer::Instance(std::wstring());
    if (!*loaded) {
        *loaded = true;
        std::wstring text;
        if (store->Read(std::wstring(key), text) && !text.empty()) *cache = text != L"0";
    }
    if (save) store->Write(std::wstring(key), std::wstring(*cache ? L"1" : L"0"));
    return cache;
}

// The name as the dialog shows it now, in UTF-8; empty when the dialog has none.
std::string dialog_name(NavDialogRef dialog) {
    CFStringRef name = NavDialogGetSaveFileName(dialog);
    return name ? TKVStringUTF8(CFStringGetWideString(name)).StrGet() : std::string();
}

// The string is created here, so it is released here once the dialog has been given it.
void set_dialog_name(NavDialogRef dialog, const std::string& name) {
    CFStringRef text = CFStringCreateWithWideString(utf8_to_w(name));
    NavDialogSetSaveFileName(dialog, text);
    CFRelease(text);
}

// Copies the enabled and checked states of gState to the dialog's items. Without an area it does
// nothing.
void show_boxes(NavDialogRef dialog) {
    if (!gArea.first) return;
    // In the order of the item enum, since the index is added to gArea.first to reach the item.
    const SaveBox* boxes[kItemCount] = {&gState.uncompressed_box, &gState.alpha_box,
                                        &gState.append_box, &gState.lowercase_box,
                                        &gState.profile_box};
    for (short i = 0; i < kItemCount; ++i)
        NavSetCustomItemState(dialog, short(gArea.first + i), boxes[i]->enabled,
                              boxes[i]->checked ? 1 : 0);
}

// A name the dialog shows never grows past what a name may hold.
void keep_name_short(NavDialogRef dialog) {
    // The name is set only when the limit changed it, so an ordinary event leaves the user's
    // typing alone.
    const std::string name = dialog_name(dialog);
    const std::string kept = limit_save_dialog_name(gState, name);
    if (kept != name) set_dialog_name(dialog, kept);
}

// Adds the boxes to the dialog. gArea.first stays 0 until both calls to the dialog have succeeded,
// and that 0 makes show_boxes and pressed do nothing, so the dialog still works without its area.
void start_area(NavCBRecPtr parms) {
    gArea.items = GetResource(FOUR_CHAR_CODE("DITL"), kSaveAreaItems);
    gArea.first = 0;
    // An item list starts with a two-byte count, so a shorter resource can't be one.
    if (!gArea.items || !*gArea.items || GetHandleSize(gArea.items) < 2 ||
        NavCustomControl(parms->context, kNavCtlAddControlList, gArea.items) != noErr)
        return;
    SInt16 first = 0;
    if (NavCustomControl(parms->context, kNavCtlGetFirstControlID, &first) != noErr) return;
    gArea.first = first;
    if (!gProfileLabel.empty())
        NavSetCustomItemText(parms->context, short(first + kProfileItem), gProfileLabel);
    // The boxes are worked out in gState first; show_boxes only copies them.
    show_start_boxes(gState);
    show_boxes(parms->context);
}

// Finds the box under the mouse and toggles it. A disabled item is passed over like one that was
// not hit. The append and lower case toggles take the name shown and return the one to show
// instead, while the other three change gState alone.
void pressed(NavDialogRef dialog, Point where) {
    for (short i = 0; gArea.first && i < kItemCount; ++i) {
        const short item = short(gArea.first + i);
        Rect box;
        if (NavGetCustomItemBounds(dialog, item, &box) != noErr || !PtInRect(where, &box) ||
            (NavGetCustomItemType(dialog, item) & itemDisable))
            continue;
        const std::string name = dialog_name(dialog);
        switch (i) {
            case kUncompressedItem: toggle_save_box(gState, 'u'); break;
            case kAlphaItem: toggle_save_box(gState, 'a'); break;
            case kProfileItem: toggle_save_box(gState, 'p'); break;
            case kAppendItem: set_dialog_name(dialog, toggle_append_extension(gState, name)); break;
            case kLowerCaseItem: set_dialog_name(dialog, toggle_lower_case(gState, name)); break;
            default: break;
        }
        // One toggle can alter more than its own box in gState, so the whole set is shown again.
        show_boxes(dialog);
        return;
    }
}

// The area's part of the event procedure. The name's length is checked at each event but the last,
// before the event itself is handled.
void area_events(NavEventCallbackMessage selector, NavCBRecPtr parms, void*) {
    if (!parms) return;
    if (selector != kNavCBTerminate) keep_name_short(parms->context);
    switch (selector) {
        case kNavCBCustomize:
            // The offered rectangle is only ever widened or deepened to the area's size: one 300
            // wide becomes 420, one 500 wide stays as it is.
            if (parms->customRect.right - parms->customRect.left < kAreaWidth)
                parms->customRect.right = short(parms->customRect.left + kAreaWidth);
            if (parms->customRect.bottom - parms->customRect.top < kAreaHeight)
                parms->customRect.bottom = short(parms->customRect.top + kAreaHeight);
            break;
        case kNavCBStart:
            start_area(parms);
            break;
        case kNavCBEvent:
            if (parms->eventData.event && parms->eventData.event->what == mouseDown)
                pressed(parms->context, parms->eventData.event->where);
            break;
        case kNavCBPopupMenuSelect: {
            const auto* spec = static_cast<const NavMenuItemSpec*>(parms->eventData.param);
            // The new type goes to gState and the name comes back with it, so the boxes are shown
            // afterwards from the updated state.
            if (!spec) break;
            set_dialog_name(parms->context,
                            pick_save_type(gState, short(spec->menuType), dialog_name(parms->context)));
            show_boxes(parms->context);
            break;
        }
        case kNavCBTerminate:
            if (gArea.items) ReleaseResource(gArea.items);
            // Back to first = 0, so that the next dialog starts without item numbers from this
            // one.
            gArea = Area{};
            break;
        default:
            break;
    }
}

// Set while get_save_file runs: the dialog's pop-up goes in at its start.
short gPopupSelected = 0;

// The event procedure given to the dialog: it fills the type pop-up at the start, then lets
// area_events handle the same event.
void popup_events(NavEventCallbackMessage selector, NavCBRecPtr parms, void* data) {
    if (selector == kNavCBStart && parms) {
        // The program's own types, then the extra formats available now that write files.
        const std::vector<ExtraFormat> extras = extra_formats();
        // The order counts: gPopupSelected is a place in this list, found by save_type_index, so
        // the program's own types come first and the extra ones after them.
        std::vector<CFStringRef> names;
        for (short i = 0; i < kSaveTypeListCount; ++i) {
            const std::string key = "File Type Names|" + std::to_string(kSaveTypeList[i].type);
            std::wstring name = Vexlo::Lumivar::Framework::String::Table::instance().getString(key);
            // A type without a name in the string table is listed by its extension.
            if (name.empty()) name = utf8_to_w(LmvrFileType::sot2ext(kSaveTypeList[i].save_type));
            names.push_back(CFStringCreateWithWideString(name));
        }
        // Extra types are numbered from kFirstExtraSaveType, so the difference is the format's
        // place in `extras`.
        for (short type : extra_save_types())
            names.push_back(CFStringCreateWithWideString(
                utf8_to_w(extras[size_t(type - kFirstExtraSaveType)].name)));
        NavDialogSetPopupTypes(parms->context, names.data(), short(names.size()), gPopupSelected);
        for (CFStringRef n : names) CFRelease(n);
    }
    area_events(selector, parms, data);
}

}  // namespace

// Starts on when nothing is stored. get_save_file changes the value through the pointer; storing
// it takes a call with `save`.
bool* so_appendextension(bool save) {
    static bool cache = true, loaded = false;
    return remembered(&cache, &loaded, kAppendKey, save);
}

bool* so_lowercase(bool save) {
    static bool cache = true, loaded = false;
    return remembered(&cache, &loaded, kLowerCaseKey, save);
}

const SaveDialogState& save_dialog_state() { return gState; }

// Returns false, with the reply untouched, when the dialog is cancelled. The two remembered values
// are also left alone then.
bool get_save_file(bool initialise, SaveDlgOptions& options) {
    if (initialise)
        start_save_dialog(gState, options.reply.save_type, options.reply.uncompressed,
                          options.can_save_alpha, options.reply.embed_profile);
    // Taken from the caches in each round, so box changes made in a cancelled dialog do not carry
    // over.
    gState.append_pref = *so_appendextension(false);
    gState.lowercase_pref = *so_lowercase(false);
    // The pop-up's selection and the profile label have to be ready before the dialog opens, since
    // its start event reads them.
    gPopupSelected = save_type_index(gState.sot);
    gProfileLabel = profile_label(options.profile_name);
    Str255 prompt{}, name{};
    const bool titled = options.title.ToPPtr(prompt);
    const std::string file(options.reply.file_name.StrGet());
    // A Pascal string: the length in byte 0, at most 255, and the text after it.
    name[0] = UInt8(std::min<size_t>(file.size(), 255));
    std::memcpy(name + 1, file.data(), name[0]);
    FSSpec spec{};
    const short type_index = save_type_index(gState.sot);
    if (!PSaveFileDialog(&spec, titled ? prompt : nullptr, name, save_type_entry(type_index).type,
                         FileLocationMgr::FileSaveAs(), nullptr, 0, nullptr, popup_events))
        return false;
    // What the user left in the two remembered boxes is their value from now on.
    *so_appendextension(false) = gState.append_pref;
    *so_lowercase(false) = gState.lowercase_pref;
    std::string folder = spec.parentPath;
    // The folder ends in a slash, so that the name can be put straight behind it: "/home/pics"
    // becomes "/home/pics/". An empty folder stays empty.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    options.reply.folder = TKVStringUTF8(folder);
    std::string chosen(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
    // A name typed without the extension of a kind written here takes the type's, as the
    // append box says.
    if (gState.append_pref && get_file_type(TKVStringUTF8(chosen)) < 0) {
        chosen = append_extension(chosen, gState.sot, gState.lowercase_pref);
        gState.appended = true;
        // The dialog asked about replacing the name typed, not this one.
        const FileCommandServices& files = file_command_services();
        // Answer 2 gives up the save. The name and the type are put into the reply only after this
        // question.
        if (files.file_exists && files.file_exists(folder + chosen) && confirm_replace(chosen) == 2)
            return false;
    }
    options.setFileName(TKVStringUTF8(chosen));
    options.reply.uncompressed = gState.uncompressed;
    options.reply.save_type = gState.sot;
    // The choice is worked out from the box's state and the setting the options started with, not
    // from the reply.
    options.reply.embed_profile = chosen_embed_profile(gState, options.initial.embed_profile);
    return true;
}
