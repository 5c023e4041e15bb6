/*
 * Supplies the material libraries (papers, gradients, weaves, patterns, nozzles and the image
 * portfolio) with the dialogs, paths and alerts they need, and opens those libraries at start-up.
 * install_material_services fills static service tables, passes their addresses to the library
 * modules and registers named operations for menus and palettes. The open_start_up functions try
 * the library remembered in prefs_libraries.paths and otherwise turn to a default or to the kind's
 * own folders. Showing a selector can change fill_with, so the start-up code for gradients, weaves
 * and patterns saves that value and puts it back. The paper library differs in working through a
 * copy in the user's folder.
 */
#include "app/hosts/MaterialsHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/hosts/BrushEngineHost.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FillState.h"
#include "app/files/FileDialogs.h"
#include "app/files/FileTypes.h"
#include "app/resources/StringSubstitution.h"
#include "app/workspace/FileDialogLocations.h"
#include "core/KVStringUTF8.h"
#include "app/dialogs/FieldDialog.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/files/FileReplacement.h"
#include "platform/ui/Dialogs.h"
#include "app/workspace/PreferenceRecords.h"
#include "materials/FillPreview.h"
#include "materials/GradSelector.h"
#include "materials/GradientEditor.h"
#include "materials/GradientExpress.h"
#include "materials/GradientControls.h"
#include "materials/FloatingItems.h"
#include "window/document/DocumentCreation.h"
#include "materials/GradientLibrary.h"
#include "materials/ImagePortfolio.h"
#include "materials/GradientScripts.h"
#include "materials/LibraryBrowser.h"
#include "materials/LibraryKinds.h"
#include "materials/LibraryMover.h"
#include "palettes/panels/ImageList.h"
#include "window/document/EditArea.h"
#include "window/document/SavePortHelper.h"
#include "brushes/library/BrushLooks.h"
#include "editing/selection/PathLibrary.h"
#include "palettes/panels/SelectionList.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "materials/Gradient.h"
#include "materials/PaperButton.h"
#include "materials/PaperControls.h"
#include "materials/PaperState.h"
#include "materials/PaperSelector.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperScripts.h"
#include "materials/PaperTexture.h"
#include "materials/CurrentPattern.h"
#include "materials/LibraryCheckout.h"
#include "app/dialogs/NumericFields.h"
#include "app/files/FileCommands.h"
#include "app/files/FilesPaths.h"
#include "materials/CurrentWeave.h"
#include "materials/PatternPaletteObjects.h"
#include "materials/PatternBodies.h"
#include "materials/PatternCapture.h"
#include "tools/selector/ToolSelection.h"
#include "materials/PortfolioScripts.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternSelector.h"
#include "materials/WeaveEditor.h"
#include "materials/WeaveLanguage.h"
#include "materials/WeaveLibrary.h"
#include "materials/WeaveScripts.h"
#include "materials/WeaveSelector.h"
#include "materials/Weaving.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "fileio/documents/PathNames.h"
#include "platform/system/LaunchServices.h"
#include "tools/fill/BucketScripts.h"

namespace {

// A plain function taking one short, so that the service tables below can share a single entry for
// stop alerts.
short material_stop_alert(short n) { return stop_alert(n); }

// The key the display-name substitution gives a legacy name in the table; empty for none.
std::string legacy_substitution_key(const std::string& name, short table) {
    // Both name and key are Pascal strings: byte 0 holds the length and the text follows. A name
    // longer than 255 bytes is cut, since the length has to fit in that byte. The key is read back
    // by its length byte and needs no terminating zero.
    CStringSubstitution* names = CStringSubstitution::getInstance();
    unsigned char key[256] = {0};
    Str255 legacy;
    legacy[0] = UInt8(std::min<size_t>(name.size(), 255));
    std::memcpy(legacy + 1, name.data(), legacy[0]);
    if (!names || !names->getKeyFromLegacyString(legacy, table, key)) return std::string();
    return std::string(reinterpret_cast<const char*>(key + 1), key[0]);
}

// The image's size in the portfolio's record; false when the record cannot be read.
bool portfolio_item_size(const CImageListItem& item, short& height, short& width) {
    // The record handle belongs to this function and is disposed of whether or not its type
    // matches. height and width are written only for a record of type kRecordItem, so a caller
    // must not use them after false.
    OSType type = 0;
    Handle record = read_attr(current_image_portfolio(), attr_pointer{item.tile, item.offset}, &type);
    if (!record) return false;
    const bool found = type == kRecordItem;
    if (found) {
        const UInt8* b = reinterpret_cast<const UInt8*>(*record);
        // The fields are read as unsigned 16-bit values and then taken as signed ones.
        height = SInt16(item_u16(b, kItemHeight));
        width = SInt16(item_u16(b, kItemWidth));
    }
    DisposeHandle(record);
    return found;
}

// The item placed as a new layer whose middle lies under the point of the area's window (local).
void place_portfolio_item_under(LmvrEditArea* area, Point local, const CImageListItem& item) {
    // Half the image's size is taken off to turn the middle into the top left corner. For an image
    // 200 high and 100 wide released at v 300, h 400, the layer goes to v 200, h 350. If the size
    // cannot be read, the point is passed on unshifted.
    Point at{0, 0};
    area->window_point_to_picture_point(&local, &at);
    short height = 0, width = 0;
    if (portfolio_item_size(item, height, width)) {
        at.v = short(at.v - height / 2);
        at.h = short(at.h - width / 2);
    }
    place_portfolio_item(at, item.key, attr_pointer{item.tile, item.offset});
}

// An item dragged out of the portfolio panel onto a document's window: that document comes
// forward and takes the item as a new layer centred where it was released, one undo step there.
void portfolio_item_dropped(const CImageListItem& item, Point global) {
    // Placing works on the current document, so the one under the pointer becomes it.
    Point local{0, 0};
    // Released where no document view lies under the pointer, the item is dropped without effect.
    if (LmvrEditArea* area = document_view_under(global, &local)) place_portfolio_item_under(area, local, item);
}

// The outline dragged out of the panel: the image as the current document's view shows it.
bool portfolio_item_outline(const CImageListItem& item, short* height, short* width) {
    canvas* doc = canvas::main_buffer;
    short h = 0, w = 0;
    if (!doc || !doc->edit_area || !portfolio_item_size(item, h, w)) return false;
    // view_scale is a 16.16 fixed-point number, and 0 counts as full size. With 0x8000 the zoom is
    // 0.5, so a height of 300 gives an outline of 150. The limits that follow keep a tiny image at
    // least one pixel big and hold a huge one to 4000, well within a short.
    const double zoom = double(doc->view_scale ? doc->view_scale : 0x10000) / 65536.0;
    *height = short(std::clamp(std::lround(h * zoom), 1L, 4000L));
    *width = short(std::clamp(std::lround(w * zoom), 1L, 4000L));
    // The two results are set just before this point; on the false return above they are left as
    // the caller had them.
    return true;
}

// A double-clicked item goes into the middle of the current document's view.
void portfolio_item_placed_in_view(const CImageListItem& item) {
    // Needs a current document with an edit area and a window; without one of them the
    // double-click does nothing. The middle is worked out in the window's own coordinates, which
    // is what place_portfolio_item_under expects.
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->edit_area || !doc->edit_area->GetWindow()) return;
    Rect port{0, 0, 0, 0};
    GetWindowPortBounds(doc->edit_area->GetWindow(), &port);
    const Point middle{short((port.top + port.bottom) / 2), short((port.left + port.right) / 2)};
    place_portfolio_item_under(doc->edit_area, middle, item);
}

using IEventResponderKeeper = const Vexlo::Lumivar::Framework::IEventResponder*;

// The open resource file of that path, or -1.
short open_file_at(const std::string& path) {
    // Walks the chain of open resource files from the top one down and returns the first whose
    // path is equal, character for character. It opens nothing, so a file that exists on disk but
    // is not open gives -1.
    for (short f = GetTopResourceFile(); f != kResFileNotOpened; f = GetNextResourceFile(f))
        if (GetResFilePath(f) == path) return f;
    return kResFileNotOpened;
}

// Finds the program's own resource file by its path in the program data folder; -1 when it is not
// open.
short program_resources() {
    return open_file_at(ProgramDataFolderPath() + "/" + kProgramResourceFileName);
}

// The presets file comes before the settings file, and one that is not open is left out, so the
// list can hold two, one or no entries.
std::vector<short> content_files() {
    ContentsManager& contents = ContentsManager::GetInstance();
    std::vector<short> files;
    for (const std::string& path : {contents.GetLumivarPresetsPath(), contents.GetLumivarSettingsPath()})
        if (short f = open_file_at(path); f != kResFileNotOpened) files.push_back(f);
    return files;
}

// The file dialogs keep their folders as wide strings while the library code works in UTF-8, so
// the folder is converted here and converted back in the browser's setter below.
std::string kind_folder(short kind) {
    const std::wstring folder = FileLocationMgr::GetDefaultFolder(kind).get();
    return TKVStringUTF8(folder).StrGet();
}

// Three tables are installed here: general library services, those of the library browser and
// those of the mover. Their entries are matched by position, so a new entry must go in the same
// place as in the struct. They are static because the installers receive their addresses.
void install_library_hosts() {
    static const LibraryServices library{
        content_files,
        program_resources,
        [] {
            std::vector<short> files = content_files();
            files.push_back(program_resources());
            return files;
        },
        [] { return open_file_at(ContentsManager::GetInstance().GetLumivarSettingsPath()); },
        [](short alert) { return stop_alert(alert); },
        [](const std::string& key) {
            // The key itself is returned when no display text is found, so an item without a
            // substitution still has a name.
            std::string shown;
            CStringSubstitution* names = CStringSubstitution::getInstance();
            return names && names->getDisplayString(key, shown) ? shown : key;
        },
        [](OSType type, std::string& first, std::string& second) {
            // The map ends with an entry whose type is 0, which stops the loop. The first entry of
            // the wanted type supplies both extensions; for an unknown type the two strings are
            // not touched.
            for (const FileTypeEntry* e = wp_mac_map; e->type; ++e)
                if (e->type == type) {
                    first = e->ext;
                    second = e->ext2;
                    return true;
                }
            return false;
        },
        [](const std::string& name) {
            // Starts at 0 so that the value is defined whatever the lookup finds for the
            // extension.
            OSType type = 0;
            GetFileTypeFromExt(TKVStringUTF8(name.c_str()), &type);
            return type;
        }};
    install_library_services(&library);
    static const LibraryBrowserServices browser{
        [](const std::string& prompt, const std::string& name, OSType type, short kind,
           std::string& path) {
            // The save dialog takes Pascal strings, so prompt and name are cut to 255 bytes and
            // given a length byte in front. The browser's strings stay unchanged.
            Str255 p, n;
            p[0] = UInt8(std::min<size_t>(prompt.size(), 255));
            std::memcpy(p + 1, prompt.data(), p[0]);
            n[0] = UInt8(std::min<size_t>(name.size(), 255));
            std::memcpy(n + 1, name.data(), n[0]);
            FSSpec spec{};
            if (!PSaveFileDialog(&spec, p, n, type, FileLocationMgr::GetDefaultFolder(kind))) return false;
            path = spec.parentPath;
            // The slash is added only when the parent path lacks one, so both "/a" and "/a/" with
            // the name "b" give "/a/b".
            if (!path.empty() && path.back() != '/') path += '/';
            path += std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
            return true;
        },
        kind_folder,
        [](short kind, const std::string& folder) {
            FileLocationMgr::GetDefaultFolder(kind).set(std::wstring(TKVStringUTF8(folder.c_str())));
        },
        [](const std::string& address) {
            // Both objects come from Create functions and are therefore owned here and released
            // here. Text that does not form a URL gives a null one; then nothing is opened, and
            // the string is still released.
            CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
            if (!text) return;
            if (CFURLRef url = CFURLCreateWithString(nullptr, text, nullptr)) {
                LSOpenCFURLRef(url, nullptr);
                CFRelease(url);
            }
            CFRelease(text);
        },
        "Lumivar"};
    install_library_browser_services(&browser);
    static const MoverServices mover{
        [](short kind, const std::string& prompt, const std::vector<OSType>& types, std::string& path) {
            Str255 p;
            p[0] = UInt8(std::min<size_t>(prompt.size(), 255));
            std::memcpy(p + 1, prompt.data(), p[0]);
            FSSpec spec{};
            OSType type = 0;
            // The types in the vector limit what can be chosen, and the kind picks the folder
            // where the dialog starts. When the dialog returns false, path keeps its earlier
            // value.
            if (!POpenFileDialog(&spec, &type, p, short(types.size()), types.data(), FileLocationMgr::GetDefaultFolder(kind)))
                return false;
            path = spec.parentPath;
            if (!path.empty() && path.back() != '/') path += '/';
            path += std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
            return true;
        },
        [](short alert) { stop_alrt(alert); }};
    install_mover_services(&mover);
    // The plus sign turns the lambda into an ordinary function pointer, which gives the registered
    // operation a definite signature. The same form is used for the other lambdas registered as
    // operations.
    install_operation("mv_dialog", +[](short kind, void* first, void* second) { return mv_dialog(kind, first, second); });
    // The kinds the mover serves, each named for its menu command's need.
    static const MoverOwner paths{path_library_file, path_library_path, redo_friskets};
    install_mover_owner(kPathLibrary, &paths);
    static const MoverOwner looks{GetBrushLooksRsrcid, GetBrushLooksFilePath, nullptr};
    install_mover_owner(kLooksLibrary, &looks);
    install_operation("mv_dialog_paper", +[] { return mv_dialog(kPaperLibrary, nullptr, nullptr); });
    install_operation("mv_dialog_path", +[] { return mv_dialog(kPathLibrary, nullptr, nullptr); });
    install_operation("mv_dialog_look", +[] { return mv_dialog(kLooksLibrary, nullptr, nullptr); });
    // The session script file, the current portfolio and the pattern and nozzle folders are looked
    // up when the command runs, not when it is installed. The mover therefore gets the ones in use
    // at that moment.
    install_operation("mv_dialog_script", +[] { return mv_dialog(kScriptLibrary, GetSessionScriptFile(), nullptr); });
    install_operation("mv_dialog_image_portfolio",
                      +[] { return mv_dialog(kImagePortfolioLibrary, current_image_portfolio(), nullptr); });
    install_operation("mv_dialog_gradient", +[] { return mv_dialog(kGradientLibrary, nullptr, nullptr); });
    install_operation("mv_dialog_weave", +[] { return mv_dialog(kWeaveLibrary, nullptr, nullptr); });
    install_operation("mv_dialog_lighting", +[] { return mv_dialog(kLightingLibrary, nullptr, nullptr); });
    install_operation("mv_dialog_pattern", +[] {
        return mv_dialog(kPatternLibrary, pattern_folders().PeekUserPort(), pattern_folders().PeekApplicationPort());
    });
    install_operation("mv_dialog_nozzle", +[] {
        return mv_dialog(kNozzleLibrary, nozzle_folders().PeekUserPort(), nozzle_folders().PeekApplicationPort());
    });
    // These two hand their file over as an untyped pointer, so callers by name must ask for a
    // void* result.
    install_operation("GetImagePortfolioPort", +[] { return static_cast<void*>(current_image_portfolio()); });
    install_operation("GetSessionScriptFile", +[] { return static_cast<void*>(GetSessionScriptFile()); });
}

// The user's working copy of the paper library: the file the library in use always is.
std::string paper_working_copy() {
    // An empty result means there is no user folder; open_default_materials then goes straight to
    // the shipped library.
    const std::string user = ContentsManager::GetInstance().GetUserFolder();
    if (user.empty()) return std::string();
    std::string name = ContentsManager::GetDefaultFileName(7);
    // With no default name in the content names, the last part of the shipped library's path is
    // used, so the copy carries the same file name as its source.
    if (name.empty()) name = kDefaultPaperLibrary + std::string(kDefaultPaperLibrary).find_last_of('/') + 1;
    return user + "/" + name;
}

std::string shipped_paper_library() { return ContentsManager::GetInstance().GetInstallFolder() + "/" + kDefaultPaperLibrary; }

// Another paper library, chosen in the library browser, made current through the working copy.
// A library with papers added is offered to the Paper Mover first.
bool do_paper_library() {
    // With unsaved changes the alert decides: answer 2 stops with false, answer 3 opens the Paper
    // Mover and leaves the library as it is, and other answers go on to the browser.
    if (grain_modified) {
        Str255 kind{0};
        GetIndString(kind, 22, 8);
        ParamText(kind, grain_file_name, nullptr, nullptr);
        const short answer = caution_alrt(kPaperLibraryModifiedAlert);
        if (answer == 2) return false;
        if (answer == 3) {
            execute_command("MenuPapersPal|Paper_Mover", CMDParams(0, 0, true));
            return true;
        }
    }
    std::string path;
    if (!library_browser(kPaperLibrary, path)) return false;
    // change_paper_lib and the selector follow only a successful opening. True from this function
    // says that the user went ahead, not that the library opened, so a caller who needs to know
    // must look at the library itself.
    if (open_grain_file(path)) {
        change_paper_lib();
        update_paper_selector();
    }
    return true;
}

// Goes back to the shipped library without asking about added papers, unlike do_paper_library. The
// selector is refreshed only if the file opened.
bool paper_library_default_proc() {
    const bool opened = open_grain_file(shipped_paper_library());
    if (opened) {
        change_paper_lib();
        update_paper_selector();
    }
    return opened;
}

}  // namespace

int ask_capture(unsigned char* name, short* crossfade) {
    // Returns 1 for OK, 0 for a cancelled dialog and -1 when the dialog or its slider could not be
    // made. name and *crossfade are changed only for 1. Item 3 is the name field, item 4 the
    // slider's box and item 1 the OK button.
    DialogRef d = open_field_dialog(kCapturePaperDialog, nullptr, 3,
                                    std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    if (!d) return -1;
    // The slider works in 16.16 fixed point, so 25 percent becomes 25 times 65536, or 1638400. The
    // clamp comes first to keep a wrong starting value within the slider's 0 to 100.
    SInt32 value = SInt32(std::clamp<short>(*crossfade, 0, 100)) << 16;
    Str255 label{0};
    GetIndString(label, 2, 66);
    char title[64] = {0};
    // At most 63 bytes are copied into the zeroed 64-byte buffer, which leaves the final zero in
    // place. An empty label is passed to the slider as null.
    std::memcpy(title, label + 1, std::min<size_t>(label[0], 63));
    const Rect box = dialog_item_box(d, 4);
    slider* s = make_slider(&box, 0, 100L << 16, &value, d, nullptr, title[0] ? title : nullptr, nullptr, 1L << 16);
    if (!s) {
        // run_field_dialog is not reached on this path, so the dialog has to be ended here before
        // the alert is shown.
        end_modal_dialog(d);
        stop_alrt(kPaperNoMemoryAlert);
        return -1;
    }
    draw_slider(s);
    // OK stays dimmed while the name is empty.
    const auto follow_name = [d] { set_item_choosable(d, 1, !GetDialogItemString(d, 3).empty()); };
    follow_name();
    Str255 typed{0};
    const bool ok = run_field_dialog(
        d,
        [&] {
            const std::string text = GetDialogItemString(d, 3);
            // The copy is cut to 255 bytes for its length byte, but the limit of 31 is tested on
            // the full text. A name of 300 bytes is therefore refused, not shortened. An empty
            // name is refused as well, without an alert.
            typed[0] = UInt8(std::min<size_t>(text.size(), 255));
            std::memcpy(typed + 1, text.data(), typed[0]);
            if (text.size() > 31) {
                stop_alrt(kPaperNameTooLongAlert);
                return false;
            }
            return typed[0] > 0;
        },
        [&](short item) {
            if (item == 3) follow_name();
            if (item != 4) return;
            // The port is set to the dialog before GetMouse, because GetMouse reports the pointer
            // in the coordinates of the current port and the slider's box is in the dialog's.
            SetPortDialogPort(d);
            Point p{0, 0};
            GetMouse(&p);
            if (pt_in_slider(p, s)) track_slider(s, &p);
        });
    // The slider is used by the dialog's item handler, so it may be disposed of only after the
    // dialog has finished running.
    dispose_slider(s);
    if (!ok) return 0;
    // Copies the length byte together with the text. Adding 0x8000 below rounds the slider's value
    // to the nearest percent: 25.6 is held as 1677722 and comes back as 26, where a plain shift
    // would give 25.
    std::memcpy(name, typed, size_t(typed[0]) + 1);
    *crossfade = short((value + 0x8000) >> 16);
    return 1;
}

namespace {

// The user's copy of a default library, made from the program's when missing (or, with fresh,
// again from it unless it is the one open): a library is always there to open.
std::string default_library_copy(const std::string& name, const char* shipped_path, bool fresh, const std::string& open) {
    ContentsManager& contents = ContentsManager::GetInstance();
    if (name.empty()) return std::string();
    const std::string shipped = contents.GetInstallFolder() + "/" + shipped_path;
    const std::string user = contents.GetUserFolder();
    // Without a user folder no copy can be made, so the shipped file itself is used if it exists.
    if (user.empty()) return std::filesystem::exists(shipped) ? shipped : std::string();
    const std::string own = user + "/" + name;
    std::error_code e;
    // The library now open is not removed even when a fresh copy is asked for, since its file is
    // in use. In that case the existing file is kept and its path returned.
    if (fresh && open != own) std::filesystem::remove(own, e);
    FSForgetLostInstall(own);
    if (!std::filesystem::exists(own)) {
        FSBeginFreshInstall(own);
        // The error code form does not throw. A failed copy shows itself in the test below, which
        // returns an empty path when the file is still missing, and callers take that as no
        // library.
        std::filesystem::copy_file(shipped, own, e);
    }
    return std::filesystem::exists(own) ? own : std::string();
}

// Passes the path of the gradient library now open, so a fresh copy cannot delete it from under
// the program.
std::string default_gradient_library(bool fresh) {
    return default_library_copy(ContentsManager::GetDefaultFileName(4), kDefaultGradientLibrary, fresh, GetRampFilePath());
}

// The default weave library is the Weaves entry of the content names.
std::string default_weave_library(bool fresh) {
    Str255 name{0};
    GetIndString(name, 3, 7);
    return default_library_copy(std::string(reinterpret_cast<const char*>(name + 1), name[0]), kDefaultWeaveLibrary, fresh,
                                GetWeavingFilePath());
}

void remember_weave_library(const std::string& path) {
    // Slot 4 of the remembered paths is for weaves, 0 for the portfolio, 3 for gradients, 5 for
    // nozzles and 6 for patterns. The slot has a fixed size, and snprintf cuts a longer path and
    // still ends it with a zero.
    std::snprintf(prefs_libraries.paths[4], sizeof prefs_libraries.paths[4], "%s", path.c_str());
}

// The same buffer gives the dialog its first text and receives the typed name, which may have up
// to 31 characters.
int ask_weave_name(unsigned char* name) {
    return run_name_dialog(kWeaveNameDialog, 3, name, 31, kWeaveNameTooLongAlert, name);
}

std::string weave_display_name(const std::string& key) {
    const LibraryServices& s = library_services();
    return s.display_name ? s.display_name(key) : key;
}

// Another weave library, chosen in the library browser, opened and remembered.
bool weaving_library_btn_proc() {
    std::string path;
    const bool chosen = library_browser(kWeaveLibrary, path);
    // The path is remembered and the icons rebuilt only if the file opened. The selector is
    // refreshed after a cancel too, and the result tells whether a library was chosen, not whether
    // it opened.
    if (chosen && open_weaving_file(path)) {
        remember_weave_library(path);
        build_weaving_icons();
    }
    update_weave_selector();
    call_operation("CWorkspaceManager::ReloadSelector", "CWeaveSelector", true);
    return chosen;
}

// Errors of the pattern language: note alert 128 with the context and the message.
void pattern_alert(short context, short message, char bad_char) {
    Str255 what{0}, text{0};
    GetIndString(what, 1, context);
    // An unknown character is shown as itself, in a Pascal string of length 1; for other errors
    // the message text comes from the same string list as the context.
    if (message == kPatUnknownChar) {
        text[0] = 1;
        text[1] = UInt8(bad_char);
    } else {
        GetIndString(text, 1, message);
    }
    ParamText(what, text, nullptr, nullptr);
    NoteAlert(kWeavePatternAlert, nullptr);
}

void install_weave_hosts() {
    static const WeaveLibraryServices library{ask_weave_name,         caution_alrt,
                                              material_stop_alert,    default_weave_library,
                                              remember_weave_library, weave_display_name,
                                              tell_work_not_kept};
    install_weave_library_services(&library);
    install_weave_selector_operations();
    install_weaving_fill_source();
    install_weave_colour_set_services(&weave_colour_set_exchange());
    // The Weaves menu's exchange of the weave's colours with the current colour set.
    install_operation("get_weaving_color_set", get_weaving_color_set);
    install_operation("put_weaving_color_set", put_weaving_color_set);
    // Gives the fill code the three weave callbacks for starting, reading and ending a fill.
    fill_weave.start = weave_start;
    fill_weave.get = weave_get;
    fill_weave.end = weave_end;
    install_pattern_alert(pattern_alert);
    install_weave_controls();
    install_operation("save_weaving_btn", save_weaving_btn);
    install_operation("weaving_library_btn_proc", +[] { weaving_library_btn_proc(); });
    install_operation("weaving_library_default_proc", +[] {
        weaving_library_default_proc();
        call_operation("CWorkspaceManager::ReloadSelector", "CWeaveSelector", true);
    });
    install_operation("build_weaving_icons", build_weaving_icons);
    // A negative index becomes 0. Converted directly to unsigned long, -1 would turn into a huge
    // number.
    install_operation("set_weave_by_index", +[](short i) { set_weave_by_index(i < 0 ? 0UL : static_cast<unsigned long>(i)); });
}

int ask_gradient_name(unsigned char* name) {
    return run_name_dialog(kGradNameDialog, 3, name, 31, kGradNameTooLongAlert, name);
}

// Another gradient library, chosen in the library browser, opened and remembered.
bool ramp_library_btn_proc() {
    std::string path;
    const bool chosen = library_browser(kGradientLibrary, path);
    // Slot 3 and the icons change only when the chosen file opens. The selector is refreshed in
    // any case, and the result says whether a library was chosen.
    if (chosen && open_ramp_file(path)) {
        std::snprintf(prefs_libraries.paths[3], sizeof prefs_libraries.paths[3], "%s", path.c_str());
        build_ramp_icons();
    }
    update_grad_selector();
    return chosen;
}

void install_gradient_hosts() {
    static const GradientLibraryServices library{
        ask_gradient_name, caution_alrt, material_stop_alert, default_gradient_library,
        [](const std::string& path) {
            std::snprintf(prefs_libraries.paths[3], sizeof prefs_libraries.paths[3], "%s", path.c_str());
        }};
    install_gradient_library_services(&library);
    static const GradientScriptServices scripts{
        [] { return default_gradient_library(false); },
        [] { return ContentsManager::GetDefaultFileName(1); },
        [] {
            const std::string path = ContentsManager::GetInstance().GetLumivarPresetsPath();
            // Keeps what follows the last slash, so "/a/b/c" gives "c". For a path without a
            // slash, npos plus 1 wraps to 0 and the whole text is returned.
            return path.substr(path.find_last_of('/') + 1);
        },
        [](const std::string& name) { return legacy_substitution_key(name, 17503); },
        [](short alert, const std::string& first, const std::string& second) {
            // ParamText takes Pascal strings, so both texts are cut to 255 bytes. It must be
            // called before the alert, which shows the texts that were set last.
            Str255 a, b;
            a[0] = UInt8(std::min<size_t>(first.size(), 255));
            std::memcpy(a + 1, first.data(), a[0]);
            b[0] = UInt8(std::min<size_t>(second.size(), 255));
            std::memcpy(b + 1, second.data(), b[0]);
            ParamText(a, b, nullptr, nullptr);
            stop_alrt(alert);
        },
        material_stop_alert};
    install_gradient_script_services(&scripts);
    install_grad_selector_operations();
    install_gradient_controls();
    install_operation("do_capture_ramp", do_capture_ramp);
    install_operation("save_grad_btn", save_grad_btn);
    install_operation("ramp_library_btn_proc", +[] { ramp_library_btn_proc(); });
    install_operation("ramp_library_default_proc", +[] { ramp_library_default_proc(); });
    install_operation("build_ramp_icons", build_ramp_icons);
    install_operation("set_ramp_by_index", +[](short i) { set_ramp_by_index(i < 0 ? 0UL : static_cast<unsigned long>(i)); });
    // The palette's type and order buttons: the change is recorded with the other options.
    install_operation("external_set_ramp_type", +[](short t) {
        // Types run from 0 to 3 and a value outside that range becomes 0, so 4 or -1 selects type
        // 0. Recording comes after the change so that the new value is what gets recorded.
        external_set_ramp_type(t >= 0 && t <= 3 ? t : 0);
        rec_gradation_options();
    });
    install_operation("external_set_ramp_grad_order", +[](short o) {
        // Orders run from 0 to 5; as with the type, a value outside the range becomes 0.
        external_set_ramp_grad_order(o >= 0 && o <= 5 ? o : 0);
        rec_gradation_options();
    });
    install_operation("init_grads", init_grads);
    install_operation("edit_gradation", edit_gradation);
    install_operation("do_grad_express", +[](short from_script) { do_grad_express(from_script != 0); });
    install_operation("express_image_in_ramp", express_image_in_ramp);
    // A colour picked while the editor is open recolours its selected point.
    color_road_hooks().ramp_editor_update = ramp_editor_update;
}

}  // namespace

void open_start_up_gradients() {
    // strnlen stops at the end of the slot, so a path that fills it without a closing zero is not
    // read past its end.
    const std::string remembered(prefs_libraries.paths[3], strnlen(prefs_libraries.paths[3], sizeof prefs_libraries.paths[3]));
    // The tests run from left to right and stop at the first failure, so opening is tried only for
    // a path that is set and exists. A failure leads to the user's default copy below.
    bool opened = !remembered.empty() && std::filesystem::exists(remembered) && open_ramp_file(remembered);
    if (!opened) {
        const std::string own = default_gradient_library(false);
        opened = !own.empty() && open_ramp_file(own);
    }
    if (!opened) return;
    // The selector's gradient becomes current; the fill keeps the source it starts with.
    const SInt16 source = fill_with;
    build_ramp_icons();
    update_grad_selector();
    fill_with = source;
    update_short_dispatcher(kFillWithCategory, fill_with, false);
    init_grads();
}

bool open_start_up_weaves() {
    // Follows the same order as the gradients: remembered library first, then the default copy.
    // False here leaves fill_with and the selector untouched.
    const std::string remembered(prefs_libraries.paths[4], strnlen(prefs_libraries.paths[4], sizeof prefs_libraries.paths[4]));
    bool opened = !remembered.empty() && std::filesystem::exists(remembered) && open_weaving_file(remembered);
    if (!opened) {
        const std::string own = default_weave_library(false);
        opened = !own.empty() && open_weaving_file(own);
    }
    if (!opened) return false;
    // The selector's weave becomes current; the fill keeps the source it starts with.
    const SInt16 source = fill_with;
    build_weaving_icons();
    update_weave_selector();
    fill_with = source;
    // The selector showed its own source in the bar; the bar shows what the bucket does.
    update_short_dispatcher(kFillWithCategory, fill_with, false);
    // An opened library is not enough for success; a current weave must have come out of it.
    return global_weaving != nullptr;
}

namespace {

// The library folders of a kind: the installation's and the user's.
struct LibraryFolders {
    // user is empty when there is no user folder; app is always filled in, whether or not the
    // folder exists on disk.
    std::string app, user;
};
LibraryFolders library_folders(bool patterns) {
    ContentsManager& contents = ContentsManager::GetInstance();
    const std::string& user = contents.GetUserFolder();
    const char* own = patterns ? kUserPatternLibraryFolder : kUserNozzleLibraryFolder;
    return {contents.GetInstallFolder() + "/" + (patterns ? kPatternLibraryFolder : kNozzleLibraryFolder),
            user.empty() ? std::string() : user + "/" + own};
}

// The file name of a remembered library in the user folder; a remembered path elsewhere is not
// taken, as the user library is the user folder's own.
std::string remembered_file(const char* slot, size_t size, const std::string& folder) {
    // For the folder "/u/P", the path "/u/P/x" gives "x", while "/v/x" and "/u/P/q/x" give an
    // empty string because their parent folder differs. The comparison is of the path text and
    // does not look at the disk.
    const std::string path(slot, strnlen(slot, size));
    const std::filesystem::path p(path);
    return !path.empty() && p.parent_path() == std::filesystem::path(folder) ? p.filename().string() : std::string();
}

// The shipped and user libraries of patterns or nozzles opened again, no other library
// remembered, and the kind's selector shown afresh.
bool pattern_or_nozzle_library_default(bool patterns) {
    const LibraryFolders f = library_folders(patterns);
    const bool ok = patterns ? open_all_pattern_libraries(f.app, f.user) : open_all_nozzle_libraries(f.app, f.user);
    // The remembered library is forgotten by making its slot an empty string, and only after the
    // libraries have opened. If opening fails, the next start-up can still try the old one.
    if (ok) prefs_libraries.paths[patterns ? 6 : 5][0] = 0;
    if (patterns)
        update_pattern_selector();
    else
        update_nozzle_selector();
    return ok;
}

// The check-out scale dialog over checkout_scale, in percent.
int ask_checkout_scale() {
    DialogRef d = open_field_dialog(kCheckOutScaleDialog, nullptr, kCheckOutScaleField,
                                    std::to_string(checkout_percent(checkout_scale)));
    // Results are -1 when the dialog cannot be made, 1 for OK and 0 otherwise.
    if (!d) return -1;
    return run_field_dialog(d, [d] {
        short percent = 0;
        // A number that is missing or outside the allowed percentages makes the check fail, and
        // checkout_scale is set only after it has passed.
        if (!GetShortIText(d, kCheckOutScaleField, &percent, kSmallestCheckOutPercent, kLargestCheckOutPercent))
            return false;
        checkout_scale = checkout_scale_of(percent);
        return true;
    }) ? 1 : 0;
}

// The naming dialogs of items added to the user libraries; the pattern's shows its prompt.
int ask_library_item_name(short dialog, ConstStr255Param initial, Str255 name) {
    // The prompt stays empty for dialogs other than the pattern one, and the prompt item is then
    // passed as 0.
    Str255 prompt{0};
    if (dialog == kAddPatternDialog) GetIndString(prompt, 1, 525);
    return run_name_dialog(dialog, kAddNameField, initial, 31, kItemNameTooLongAlert, name,
                           prompt[0] ? kAddPatternPrompt : short(0), prompt);
}

// A checked-out item's document name: its display text, made a file name.
std::string checked_out_file_name(ConstStr255Param item) {
    Str255 display{0}, file{0};
    // The item's own name is copied first and replaced only by display text that is found and not
    // empty, so the file name is always built from one of the two.
    std::memcpy(display, item, size_t(item[0]) + 1);
    if (CStringSubstitution* names = CStringSubstitution::getInstance()) {
        Str255 shown{0};
        if (names->getDisplayString(item, shown) && shown[0]) std::memcpy(display, shown, size_t(shown[0]) + 1);
    }
    mac2filename(display, file);
    return std::string(reinterpret_cast<const char*>(file + 1), file[0]);
}

// Gives a checked-out document the resolution, units and paper colour set for new pictures. Both
// resolution unit fields receive the same value.
void checked_out_defaults(canvas* doc) {
    doc->resolution = float(new_picture_dpu);
    doc->resolution_unit = doc->resolution_unit_2 = new_picture_resol_unit;
    doc->width_unit = new_picture_width_unit;
    doc->height_unit = new_picture_height_unit;
    doc->paper_color = new_picture_paper_color;
}

}  // namespace

bool open_start_up_patterns() {
    const LibraryFolders f = library_folders(true);
    // The remembered file is looked for only in the user's pattern folder. When the libraries
    // cannot be opened, the selector and the fill source stay as they are.
    if (!open_all_pattern_libraries(f.app, f.user, remembered_file(prefs_libraries.paths[6], sizeof prefs_libraries.paths[6], f.user)))
        return false;
    // The selector's item becomes current; the fill keeps the source it starts with.
    const SInt16 source = fill_with;
    update_pattern_selector();
    fill_with = source;
    update_short_dispatcher(kFillWithCategory, fill_with, false);
    // True needs a current pattern as well as open libraries, so libraries that leave no pattern
    // current count as a failure.
    return GetCurrentPatternFromLibrary() != nullptr;
}

bool open_start_up_nozzles() {
    const LibraryFolders f = library_folders(false);
    if (!open_all_nozzle_libraries(f.app, f.user, remembered_file(prefs_libraries.paths[5], sizeof prefs_libraries.paths[5], f.user)))
        return false;
    // Unlike the pattern start-up, this does not save and restore fill_with around the selector's
    // update.
    update_nozzle_selector();
    return GetCurrentNozzleFromLibrary() != nullptr;
}

// The library a pattern or nozzle library button opened, kept for the next start-up.
static void remember_pattern_library(short kind, const std::string& path) {
    char* slot = prefs_libraries.paths[kind == kNozzleLibrary ? 5 : 6];
    // The slots are equal in size, so the size of slot 0 serves for both kinds. One byte is held
    // back for the closing zero, and a longer path is cut.
    const size_t n = std::min(path.size(), sizeof prefs_libraries.paths[0] - 1);
    std::memcpy(slot, path.data(), n);
    slot[n] = 0;
}

// The tables are local statics: they are built at the first call and stay valid afterwards, which
// matters because the modules are given their addresses. Entries are matched by position with the
// fields of each struct.
void install_material_services() {
    install_pattern_selector_operations();
    static const PatternPaletteServices pattern_palette{library_browser, remember_pattern_library};
    install_pattern_palette_services(&pattern_palette);
    install_pattern_palette_objects();
    install_operation("pattern_library_default_proc", +[] {
        // The library is reset first and the workspace's selector reloaded afterwards, so that the
        // reload shows the reopened library. The nozzle operation below keeps the same order.
        pattern_or_nozzle_library_default(true);
        call_operation("CWorkspaceManager::ReloadSelector", "CPatternSelector", true);
    });
    install_operation("nozzle_library_default_proc", +[] {
        pattern_or_nozzle_library_default(false);
        call_operation("CWorkspaceManager::ReloadSelector", "CNozzleSelector", true);
    });
    install_gradient_hosts();
    install_weave_hosts();
    install_library_hosts();
    // Library items rebuilt as documents count on with the untitled documents.
    static const FloatingItemServices items{[] { return short(untitled_index++); }};
    install_floating_item_services(&items);
    static const ImageListSource placing{nullptr, nullptr, portfolio_item_dropped, portfolio_item_outline,
                                         portfolio_item_placed_in_view};
    install_image_portfolio_list(placing);
    static const PatternScriptServices pattern_scripts{legacy_substitution_key, material_stop_alert};
    install_pattern_script_services(&pattern_scripts);
    static const PortfolioScriptServices portfolio_scripts{
        [](const std::string& name) { return legacy_substitution_key(name, 17601); },
        material_stop_alert,
        // The layer adjuster.
        [] { set_tool(2); },
        menu_update,
        [](std::string& path) { return library_browser(kImagePortfolioLibrary, path); },
        [](const std::string& path) {
            std::snprintf(prefs_libraries.paths[0], sizeof prefs_libraries.paths[0], "%s", path.c_str());
        }};
    install_portfolio_script_services(&portfolio_scripts);
    static const PatternCaptureServices capture{material_stop_alert, caution_alrt};
    install_pattern_capture_services(&capture);
    // Scripts and menus pass a short, and a value other than 0 means that a script made the call.
    install_operation("do_capture_pattern", +[](short from_script) { do_capture_pattern(from_script != 0); });
    static const LibraryCheckoutServices checkout{
        ask_checkout_scale,
        ask_library_item_name,
        caution_alrt,
        material_stop_alert,
        checked_out_file_name,
        [](const std::string& file_name, Str255 name) { filename2mac(file_name, name); },
        checked_out_defaults,
        [](canvas* doc) { return make_edit_window(doc, false, nullptr); },
        menu_update};
    install_library_checkout_services(&checkout);
    // The menus' test of a pattern document (Add Image to Library).
    install_operation("document_is_pattern", +[](canvas* doc) { return doc && doc->pattern_flag != 0; });
    install_operation("check_out_pattern", +[] { check_out_pattern(); });
    install_operation("check_out_nozzle", +[] { check_out_nozzle(); });
    install_operation("add_image_to_pattern_library", +[] { add_image_to_pattern_library(); });
    install_operation("add_sclone_to_nozzle_library", +[] { add_sclone_to_nozzle_library(); });
    install_operation("portfolio_library_btn_proc", +[] { portfolio_library_btn_proc(); });
    install_operation("store_layer_in_portfolio", +[] { store_layer_in_portfolio(); });
    // The wrapper drops the bool result, so the operation is registered as one that returns
    // nothing and must be called by name in that form.
    install_operation("do_paper_library", +[] { do_paper_library(); });
    install_operation("paper_library_default_proc", +[] { paper_library_default_proc(); });
    static const PaperLibraryServices paper_library{
        paper_working_copy, caution_alrt, stop_alrt, ask_capture, update_paper_selector,
        [](const std::string& name) { return legacy_substitution_key(name, kLegacyPaperNames); }};
    install_paper_library_services(&paper_library);
    install_paper_controls();
    static const PaperServices paper{material_stop_alert};
    install_paper_services(&paper);
    install_paper_selector_operations();
    // A played paper of another library is looked for beside the shipped one.
    static const PaperScriptServices paper_scripts{[](const std::string& file_name) {
        const std::string shipped = ContentsManager::GetInstance().GetInstallFolder() + "/" + kDefaultPaperLibrary;
        const std::string path = shipped.substr(0, shipped.find_last_of('/') + 1) + file_name;
        // A name containing a slash is refused, which keeps the search inside the shipped
        // library's folder. For a shipped library at "/a/p/lib", the name "x" gives "/a/p/x" if
        // that file exists, and "q/x" gives an empty string.
        return file_name.find('/') == std::string::npos && std::filesystem::exists(path) ? path : std::string();
    },
    material_stop_alert};
    install_paper_script_services(&paper_scripts);
    static const GradientServices gradient{brush_fore_color, brush_back_color, material_stop_alert};
    install_gradient_services(&gradient);
    // The paper buttons of the framework's layouts reach the library through their responder,
    // registered under its name once its object is part of the program. The reference is kept
    // volatile: an optimised build would drop an unread one, and the object with it.
    static IEventResponderKeeper volatile keep = &g_ClickPaperButton;
    (void)keep;
    // Gives gradient fills their scan function and the three ways of finding an area's extent:
    // from a rectangle, a selection or a bitset.
    fill_gradient.scan = ramp_scan;
    fill_gradient.fit_rect = rectextents;
    fill_gradient.fit_selection = frisketextents;
    fill_gradient.fit_bitset = bitsetextents;
    static const Vexlo::Lumivar::Tools::BucketGradientServices bucket{
        [] {
            // The ramp is made fresh before type and order are set, so that the linear type and
            // order 0 apply to the new ramp and not to the one it replaces.
            fresh_global_ramp();
            external_set_ramp_type(kRampLinear);
            external_set_ramp_grad_order(0);
        },
        [](const SInt32* angle) {
            // A null angle means that the present ramp_angle is kept; it is still applied.
            if (angle) ramp_angle = *angle;
            apply_ramp_angle();
        }};
    Vexlo::Lumivar::Tools::install_bucket_gradient_services(&bucket);
    // The gradient squares of the palettes' program-drawn rectangles.
    install_operation("compute_grad_square", +[](char** pic, Rect* area, short status, bool* changed) {
        // changed may be null, which counts as not changed. The test comes before the read for
        // that reason, here and in compute_linear_grad below.
        compute_grad_square(pic, area, status, changed && *changed);
    });
    install_operation("compute_fill_with", compute_fill_with);
    install_operation("compute_linear_grad", +[](char** pic, Rect* area, short status, bool* changed) {
        compute_linear_grad(pic, area, status, changed && *changed);
    });
}

bool open_start_up_image_portfolio() {
    // The portfolio chosen last, else the user's own.
    const std::string remembered(prefs_libraries.paths[0], strnlen(prefs_libraries.paths[0], sizeof prefs_libraries.paths[0]));
    // A remembered portfolio that is gone or does not open leads on to the user's own file, whose
    // name is in string list 3.
    if (!remembered.empty() && std::filesystem::exists(remembered) && open_portfolio(remembered)) return true;
    Str255 name;
    GetIndString(name, 3, kImagePortfolioNameItem);
    // An empty name would give the user folder itself instead of a file, so it ends the attempt.
    if (name[0] == 0) return false;
    const std::string file(reinterpret_cast<const char*>(name + 1), name[0]);
    return open_image_portfolio(std::string(GetUserFolderFile(TKVStringUTF8(file))));
}

bool open_default_materials() {
    // The global ramp is set up before a gradient library is opened, because building the icons
    // and the selector works with gradients. A failure to open gradients does not stop the papers
    // from being opened.
    init_global_ramp();
    open_start_up_gradients();
    // The working copy holds the library last chosen, with its papers' settings; the shipped
    // library is copied to it when it is missing.
    const std::string working = paper_working_copy();
    if (!working.empty()) FSForgetLostInstall(working);
    // Opening is tried only when the copy exists. If that fails, the shipped library is opened
    // instead, and only the failure of both returns false.
    const bool own = !working.empty() && std::filesystem::exists(working) && open_grain_file(working);
    if (!own && !open_grain_file(shipped_paper_library())) return false;
    build_paper_icons();
    Str255 name;
    if (!first_paper_name(name)) return false;
    update_paper_selector();
    // A paper is already current when both its name and its body are set. Otherwise the library's
    // first paper is selected, so that painting starts with one.
    if (!cur_grain_name[0] || !grain_body) select_paper(name, false);
    init_paper_textures();
    // True only if a paper body was loaded in the end, by the selector or by the selection above.
    return grain_body != nullptr;
}

// Null when no paper is current, so callers must test the result.
Handle current_paper_copy() { return cur_grain_name[0] ? get_paper_handle_by_name(cur_grain_name) : nullptr; }

void follow_document_paper(canvas* doc) {
    if (!doc) return;
    // A document that has its own paper keeps it; one without takes a copy of the current paper.
    // The texture is then read again and loaded, so the current paper follows the document. With
    // neither, nothing is loaded.
    if (!doc->getPaperTexture())
        if (Handle copy = current_paper_copy()) doc->setPaperTexture(copy);
    if (Handle own = doc->getPaperTexture()) load_paper_from_handle(own);
}
