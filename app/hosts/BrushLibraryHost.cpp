/*
 * Binds the brush variant, library and look code to dialogs, preferences and content folders. The
 * small functions in the unnamed namespace are adapters: some go into static hook tables that the
 * brush code calls back through, others are installed as operations found by name. The file
 * choosers turn a dialog's answer into a path string, and a cancelled dialog answers false. The
 * shared state is the preference records: the library and looks callbacks write the last choice
 * into them, and the automatic dab building switch is read from them and pushed to the brush code.
 */
#include "app/hosts/BrushLibraryHost.h"

#include <cctype>
#include <cstring>
#include <string>

#include "BrushLab/views/BLCommonTab.h"
#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/ScriptValueDialogs.h"
#include "app/files/FileDialogs.h"
#include "app/resources/IndexStrings.h"
#include "app/startup/MainLoop.h"
#include "app/workspace/FileDialogLocations.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/WorkspaceCommands.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushLooks.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/VariantCommands.h"
#include "commands/legacy/LegacyOperations.h"
#include "materials/GradSelector.h"
#include "materials/PatternSelector.h"
#include "materials/LibraryBrowser.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/update/MenuCategories.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "platform/core/PascalStrings.h"
#include "platform/system/LaunchServices.h"
#include "window/dispatch/MainDispatcher.h"

namespace {

constexpr short kLooksContent = 6;
constexpr short kAutoBuildCategory = 71;
// Index of the looks library's slot in prefs_libraries.paths.
constexpr size_t kLooksEntry = 2;
enum : short {
    kLibraryPrompt = 137, kImportLookPrompt = 240, kExportLookPrompt = 500
};

// The name in an FSSpec is a Pascal string: byte 0 holds the length and the text starts at byte 1
// with no terminator, so the length must be passed explicitly. A parent "/a/b" with the name
// "look" (length byte 4) gives "/a/b/look"; a parent already ending in a slash gets no second one,
// and an empty parent gives the bare name.
std::string spec_path(const FSSpec& spec) {
    std::string p = spec.parentPath;
    if (!p.empty() && p.back() != '/') p += '/';
    return p + std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

// The length byte is cleared first, so the prompt is a valid empty Pascal string even if the
// lookup writes nothing.
void prompt(short list, short item, Str255 out) {
    out[0] = 0;
    GetIndexString(out, list, item);
}

// Asks for one existing file. The path is written only when a file was chosen, so the caller's
// string survives a cancel.
bool open_file(short list, short item, OSType type, IFileDialogLocations& folder,
               std::string& path) {
    FSSpec spec{};
    OSType chosen = 0;
    Str255 text;
    prompt(list, item, text);
    // A zero type means no filter: the count passed is then 0, otherwise 1 with the single type.
    if (!POpenFileDialog(&spec, &chosen, text, type ? 1 : 0, &type, folder))
        return false;
    path = spec_path(spec);
    return true;
}

// Starts in the folder a library was last imported from, kept in the workspace's preferences.
bool choose_library_file(std::string& path) {
    Str255 text;
    prompt(400, kLibraryPrompt, text);
    const UInt32 types[] = {FOUR_CHAR_CODE("FSPB")};
    TKVStringUTF8 chosen;
    UInt32 type = 0;
    if (!POpenFileDialogEx(chosen, type, TKVStringUTF8(text), 1, types,
                           FileLocationMgr::BrushLibrary()))
        return false;
    // This dialog answers with a UTF-8 path of its own, so no FSSpec has to be joined as in
    // open_file.
    path = chosen.StrGet();
    return true;
}

// Import and export of looks use the same BrushLooks location.
bool choose_text_file(std::string& path) {
    return open_file(1, kImportLookPrompt, FOUR_CHAR_CODE("TEXT"), FileLocationMgr::BrushLooks(),
                     path);
}

// Through the library browser, which previews each looks library's looks.
bool choose_looks_library(std::string& path) { return library_browser(kLooksLibrary, path); }

// The suggested name is a Pascal string handed to the save dialog; the path is set only after the
// user confirms. Nothing is written to disk here.
bool choose_export_file(ConstStr255Param suggested, std::string& path) {
    FSSpec spec{};
    Str255 text;
    prompt(1, kExportLookPrompt, text);
    if (!PSaveFileDialog(&spec, text, suggested, FOUR_CHAR_CODE("TEXT"),
                         FileLocationMgr::BrushLooks()))
        return false;
    path = spec_path(spec);
    return true;
}

// A path as a file URL, each byte outside the unreserved ones escaped.
bool open_in_default_application(const std::string& path) {
    std::string url = "file://";
    static const char kHex[] = "0123456789ABCDEF";
    // The byte is taken as unsigned because isalnum needs a non-negative value and the shift below
    // must give an index from 0 to 15. A signed char would turn UTF-8 bytes above 127 negative.
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    // Both Core Foundation objects come from Create functions, so they are owned here. The text is
    // released once the URL has been made from it, before the null test, so that the failing path
    // does not leak it.
    CFStringRef text = CFStringCreateWithCString(nullptr, url.c_str(), kCFStringEncodingUTF8);
    if (!text) return false;
    CFURLRef ref = CFURLCreateWithString(nullptr, text, nullptr);
    CFRelease(text);
    if (!ref) return false;
    const bool opened = LSOpenCFURLRef(ref, nullptr) == noErr;
    CFRelease(ref);
    return opened;
}

// A null path is stored as an empty entry. Only the record in memory changes here; this function
// does not write it out.
void remember_looks_library(const char* path) {
    char* entry = prefs_libraries.paths[kLooksEntry];
    // The size is taken from the array in the record, since entry is only a pointer and its sizeof
    // would be the pointer's. strncpy adds no terminator when the source fills the space, so the
    // last byte is set by hand and a longer path is cut.
    std::strncpy(entry, path ? path : "", sizeof prefs_libraries.paths[kLooksEntry] - 1);
    entry[sizeof prefs_libraries.paths[kLooksEntry] - 1] = 0;
}

// Domain 0 maps to folder 0 and every other domain to folder 3. With no default file name the
// answer is empty, so that a bare folder is not taken for a file.
std::string default_looks_path(short domain) {
    const std::string name = ContentsManager::GetDefaultFileName(kLooksContent);
    if (name.empty()) return {};
    return ContentsManager::GetInstance().GetFolder(domain == 0 ? 0 : 3) + "/" + name;
}

// Unlike remember_looks_library, this needs a name that is not null. A name too long for the field
// is cut and still terminated.
void library_opened(const char* name) {
    std::strncpy(prefs.brush_library, name, sizeof prefs.brush_library - 1);
    prefs.brush_library[sizeof prefs.brush_library - 1] = 0;
}

// A new look's name: the look name dialog, its OK answered.
bool ask_look_name(StringPtr name) {
    // The answer starts at 2, not 1, so a dialog that leaves it unset does not count as OK.
    short answer = 2;
    return look_name_dialog(name, &answer) && answer == 1;
}

// Answers false for every category and leaves the output string untouched.
bool category_key(ConstStr255Param, StringPtr) { return false; }

void reset_brush_selectors() {
    CBrushCategorySelector::Reset();
    CVariantSelector::Reset();
}

// Fixes the second argument at null, so that the operation takes the library's name alone.
bool import_brush_library(unsigned char* name) { return ImportBrushLibrary(name, nullptr); }

void open_library(unsigned char* name, bool update, bool alerts) {
    open_brush_library(name, update, alerts);
}

void open_looks_library() { brush_looks_library_btn_proc(); }
void open_default_looks_library() { brush_looks_library_default_proc(); }

// Tests the length byte of the Pascal name: zero means that no look is current. Installed as
// cur_brush_look_name, the operation therefore answers yes or no, not the name.
bool look_is_current() { return current_brush_look_name()[0] != 0; }

bool auto_build_on() { return prefs.auto_build_brushes != 0; }

// A cloner chosen by name: category and variant keys are entries of a localised string list.
void select_cloner_variant(short list, short category_item, short variant_item) {
    // Both keys are looked up in the same list, and both start as empty strings in case an entry
    // is not found.
    Str255 category = {0}, variant = {0};
    GetIndexString(category, list, category_item);
    GetIndexString(variant, list, variant_item);
    goto_brush_by_key(category, variant);
}

}  // namespace

// The flag is flipped first because the three steps after it read the new value: the brush code,
// the menu category and the stored record. Any nonzero value becomes 0, and 0 becomes 1.
void toggle_auto_build_brush() {
    prefs.auto_build_brushes = prefs.auto_build_brushes ? 0 : 1;
    set_auto_build_brush(prefs.auto_build_brushes != 0);
    update_menu_category(kAutoBuildCategory, prefs.auto_build_brushes);
    write_generic_prefs_record(kPrefsType, &prefs);
}

// Only passes the loaded switch on; unlike the toggle, it neither updates the menu nor writes the
// record.
void brush_preferences_loaded() { set_auto_build_brush(prefs.auto_build_brushes != 0); }

void install_brush_library_host() {
    // The hook tables are static so that the addresses handed over stay valid for the rest of the
    // run. Their entries are matched by position, so their order must follow the struct's fields.
    // The lambda captures nothing and so converts to a plain function pointer, fixing the last two
    // arguments of process_modal_event.
    static const VariantCommandHooks variants{
        nullptr, category_key, modal_menu_state, CenterWindow,
        [](EventRecord* e, DialogRef d) { return process_modal_event(e, d, false, nullptr); }};
    install_variant_command_hooks(&variants);
    install_creator_selector_refresh(BLCommonTab::updateCurrentBrushSelectors);
    static const BrushLibraryHooks libraries{library_opened, choose_library_file, CenterWindow,
                                             RunAfterFirstInput, FirstInputWorkDone};
    install_brush_library_hooks(&libraries);
    static const BrushLookHooks looks{ask_look_name,        choose_text_file,
                                      choose_export_file,   choose_looks_library,
                                      open_in_default_application, remember_looks_library,
                                      default_looks_path};
    install_brush_look_hooks(&looks);

    // Callers find these by the exact string, so a renamed function must keep its old key. Several
    // keys lead to the adapters above and not to a function of the same name, such as
    // prefs_auto_build_brush to auto_build_on and open_brush_library to open_library.
    install_operation("do_save_variant", do_save_variant);
    install_operation("do_save_brush", do_save_brush);
    install_operation("do_copy_variant", do_copy_variant);
    install_operation("do_delete_variant", do_delete_variant);
    install_operation("remove_user_variant", remove_user_variant);
    install_operation("set_default_variant", set_default_variant);
    install_operation("select_cloner_variant", select_cloner_variant);
    install_operation("toggle_auto_build_brush", toggle_auto_build_brush);
    install_operation("prefs_auto_build_brush", auto_build_on);
    install_operation("is_application_brush", is_application_brush);
    install_operation("do_brush_library", do_brush_library);
    install_operation("ImportBrushLibrary", import_brush_library);
    install_operation("open_brush_library", open_library);
    install_operation("reset_brush_selectors", reset_brush_selectors);
    install_operation("cur_brush_look_name", look_is_current);
    install_operation("new_look", new_look);
    install_operation("import_look", import_look);
    install_operation("export_look", export_look);
    install_operation("edit_look", edit_look);
    install_operation("brush_looks_library_btn_proc", open_looks_library);
    install_operation("brush_looks_library_default_proc", open_default_looks_library);
    install_workspace_reloads();
}
