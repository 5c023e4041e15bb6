/*
 * Finds, opens and switches brush libraries, runs the dialog that picks one, and turns legacy
 * resource files into library folders. A library is a folder that may exist in the installed
 * domain (0), the user's domain (3) or both. open_brush_library checks the folders and sets
 * brush_library_name last; select_library builds on it, choosing a first category or going back to
 * the previous library. The dialog only returns a name, which do_brush_library passes to
 * select_library. An import writes a new user folder and does not open it.
 */
#include "brushes/library/BrushLibraries.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "brushes/BrushFileServices.h"
#include "brushes/LegacyVariantRecord.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CaptureDab.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/VariantFiles.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/events/Events.h"
#include "platform/files/Files.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Lists.h"
#include "platform/ui/MacWindows.h"

namespace fs = std::filesystem;

namespace {

// Every hook is optional, so each is tested before it is called.
BrushLibraryHooks gHooks;

// The installed and user folders of the libraries opened before start-up's first input, whose
// category folders the user gets then.
std::vector<std::pair<std::string, std::string>> gFoldersLater;

enum : short {
    kNoBrushesFolderAlert = 117,
    kNoLibraryAlert = 198,
    kCannotCreateAlert = 152,
    kNoCategoryAlert = 143,
    kNoVariantAlert = 628,
    kNoDialogAlert = 217,
};
constexpr short kLibraryDialog = 541;
// kDoubleClick is reported by the dialog filter when LClick sees a double-click in the list; the
// dialog loop treats it like kOpen.
enum : DialogItemIndex { kOpen = 1, kCancel = 2, kList = 3, kImport = 4, kDoubleClick = 20 };
constexpr size_t kLongestLegacyName = 55;
// A legacy category icon is a small picture; nothing larger is believed.
constexpr short kLargestLegacyIcon = 256;

// A variant's record, its cached version and its pen picture share one resource ID, so the import
// walks the kVariantType resources and looks the other two up by ID. Icons are tied to a category
// by their resource name instead.
constexpr OSType kVariantType = FOUR_CHAR_CODE("FSVG");
constexpr OSType kCachedType = FOUR_CHAR_CODE("BCVG");
constexpr OSType kPenPictureType = FOUR_CHAR_CODE("PPIC");
constexpr OSType kIconType = FOUR_CHAR_CODE("FSBI");

// Moves the length byte and the text, so "abc" takes 4 bytes. The destination must have room for
// from[0] + 1 bytes.
void Copy(StringPtr to, ConstStr255Param from) { std::memmove(to, from, size_t(from[0]) + 1); }

void Stop(short alert, bool alerts) {
    if (!alerts) return;
    if (auto stop = brush_file_services().stop_alrt) stop(alert);
}

// Runs as the callback that open_brush_library registers. The list is emptied before the work
// starts, because an empty list is what tells open_brush_library that no callback is pending and a
// new one must be registered.
void make_folders_later() {
    std::vector<std::pair<std::string, std::string>> later;
    later.swap(gFoldersLater);
    for (const auto& [installed, users] : later)
        if (!CreateUserCategoryFolders(TKVStringUTF8(installed.c_str()), TKVStringUTF8(users.c_str())))
            Stop(kCannotCreateAlert, true);
}

// Puts the text in slot n (0 to 3) and empty strings in the other three, so text from an earlier
// alert cannot show up in this one.
void Param(short n, ConstStr255Param text) {
    static const unsigned char kEmpty[1] = {0};
    auto set = brush_file_services().param_text;
    if (!set) return;
    set(n == 0 ? text : kEmpty, n == 1 ? text : kEmpty, n == 2 ? text : kEmpty,
        n == 3 ? text : kEmpty);
}

// A path that cannot be examined counts as no folder; the error_code form keeps the failure from
// throwing.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// ---- the dialog

struct LibraryList {
    ListHandle list = nullptr;
    std::vector<std::string> names;
};
// The dialog's callbacks get no context argument, so they find the running dialog's list here. It
// is null while no dialog is up, and the callbacks then do nothing.
LibraryList* gShown = nullptr;

// Refills the list from disk and selects the open library if it is there. Rows are added in the
// order of names, so a row number is also an index into names; Selected and blib_dialog rely on
// that.
void Fill(LibraryList& l, short& count) {
    EnumerateBrushLibraries(l.names);
    count = short(l.names.size());
    // A count of 0 makes LDelRow remove all the rows.
    LDelRow(0, 0, l.list);
    for (const std::string& name : l.names) {
        // A row number past the end appends, and LAddRow returns the row actually used.
        const short row = LAddRow(1, 32767, l.list);
        const std::string cell = name.substr(0, 63);
        LSetCell(cell.data(), short(cell.size()), Cell{row, 0}, l.list);
    }
    const std::string open = Text(brush_library_name);
    const auto at = std::find(l.names.begin(), l.names.end(), open);
    if (at != l.names.end()) {
        LSetSelect(true, Cell{short(at - l.names.begin()), 0}, l.list);
        LAutoScroll(l.list);
    }
}

// Finds the first selected row, searching from the top. The row is set only when the result is
// true, and is then a valid index into names.
bool Selected(const LibraryList& l, short& row) {
    Cell c{0, 0};
    if (!LGetSelect(true, &c, l.list) || c.v < 0 || size_t(c.v) >= l.names.size()) return false;
    row = c.v;
    return true;
}

void blibListProc(DialogRef d, DialogItemIndex item) {
    if (!gShown) return;
    DialogItemType type;
    Handle h;
    Rect box;
    GetDialogItem(d, item, &type, &h, &box);
    // Negative insets grow the box, so the frame is drawn one pixel outside the list.
    InsetRect(&box, -1, -1);
    FrameRect(&box);
    LUpdate(nullptr, gShown->list);
}

void blibUpDownArrow(bool up) {
    if (!gShown) return;
    short row = 0;
    if (!Selected(*gShown, row)) return;
    const short last = short(gShown->names.size()) - 1;
    // The selection stops at both ends: Up on row 0 or Down on the last row gives the same row,
    // and nothing is redrawn.
    const short next = up ? (row > 0 ? short(row - 1) : row) : (row < last ? short(row + 1) : row);
    if (next == row) return;
    LSetSelect(false, Cell{row, 0}, gShown->list);
    LSetSelect(true, Cell{next, 0}, gShown->list);
    LAutoScroll(gShown->list);
}

// Returns true when the event has been dealt with, and *item is then the hit that ModalDialog
// reports. Activation events are passed to the list but still return false, so that the dialog
// gets its normal handling too.
Boolean blibDialogFilter(DialogRef d, EventRecord* e, DialogItemIndex* item) {
    if (!gShown) return false;
    if (e->what == mouseDown) {
        Point where = e->where;
        SetPortDialogPort(d);
        GlobalToLocal(&where);
        const Rect& v = (*gShown->list)->rView;
        // The list view is 15 pixels narrower than its dialog item to leave room for the scroll
        // bar. The test reaches 16 pixels past the view so that clicks in the bar get to LClick as
        // well.
        if (where.v >= v.top && where.v < v.bottom && where.h >= v.left && where.h <= v.right + 16) {
            *item = LClick(where, e->modifiers, gShown->list) ? kDoubleClick : kList;
            return true;
        }
    }
    if (e->what == keyDown || e->what == autoKey) {
        const char c = char(e->message & charCodeMask);
        // Return and Enter report kOpen even with no row selected; the dialog loop checks the
        // selection before it accepts.
        if (c == '\r' || c == 3) {
            *item = kOpen;
            return true;
        }
        if (c == 27) {
            *item = kCancel;
            return true;
        }
        // Characters 30 and 31 are the up and down arrows. Reporting kList sends the dialog loop
        // round again, which updates the Open button.
        if (c == 30 || c == 31) {
            blibUpDownArrow(c == 30);
            *item = kList;
            return true;
        }
    }
    if (e->what == activateEvt && reinterpret_cast<WindowRef>(e->message) == GetDialogWindow(d))
        LActivate((e->modifiers & activeFlag) != 0, gShown->list);
    return false;
}

void EnableOpen(DialogRef d, bool on) {
    ControlRef c = nullptr;
    // HiliteControl takes 0 for an active control and 255 for an inactive one.
    if (GetDialogItemAsControl(d, kOpen, &c) == noErr && c) HiliteControl(c, on ? 0 : 255);
}

// ---- legacy records

SInt16 Read16(const UInt8* p) {
    // Copied byte by byte because a record offset need not be aligned for a 16-bit read.
    SInt16 v;
    std::memcpy(&v, p, 2);
    return v;
}

}  // namespace

void install_brush_library_hooks(const BrushLibraryHooks* hooks) {
    gHooks = hooks ? *hooks : BrushLibraryHooks{};
}

// Merges the folder names of both domains, sorted, with a library present in both listed once.
// Names of 64 bytes or more are left out, so every name fits the 63 bytes that the dialog hands
// back.
bool EnumerateBrushLibraries(std::vector<std::string>& list) {
    list.clear();
    for (short domain : {short(0), short(3)}) {
        TKVStringUTF8 brushes;
        compute_brushes_path(brushes, domain);
        std::error_code ec;
        for (fs::directory_iterator it(std::string(brushes), ec), end; !ec && it != end;
             it.increment(ec)) {
            // Kept apart from ec, so an entry whose type cannot be read is skipped without ending
            // the loop over the folder.
            std::error_code kind;
            if (!it->is_directory(kind)) continue;
            const std::string name = it->path().filename().string();
            if (name.size() >= 64) continue;
            if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
        }
    }
    std::sort(list.begin(), list.end());
    return true;
}

// Returns true only if the library has a category and a variant was found in the installed or the
// user's category looked at. The user's folders are created on the way, as the later steps expect
// them. On failure brush_library_name keeps its old value, which select_library uses to go back.
bool open_brush_library(ConstStr255Param name, bool updateSelectors, bool alerts) {
    if (!name) return false;
    TKVStringUTF8 appBrushes, userBrushes;
    compute_brushes_path(appBrushes, 0);
    compute_brushes_path(userBrushes, 3);
    // The user's brushes folder is ours to make, as the first library opened needs it.
    if (IsFolder(std::string(appBrushes)) && !IsFolder(std::string(userBrushes))) {
        std::error_code ec;
        fs::create_directories(std::string(userBrushes), ec);
    }
    if (!IsFolder(std::string(appBrushes)) || !IsFolder(std::string(userBrushes))) {
        if (alerts) {
            Str255 folder;
            std::string n = std::string(userBrushes);
            // The path ends in a separator, which has to go before the last component can be cut
            // out: ".../Brushes/" gives "Brushes".
            n.pop_back();
            n = n.substr(n.rfind('/') + 1);
            CopyCStringToPascal(n.c_str(), folder, sizeof folder);
            Param(1, folder);
        }
        Stop(kNoBrushesFolderAlert, alerts);
        return false;
    }
    Str255 folder;
    convert_library_file_name_to_directory_name(name, folder);
    // The name becomes part of a path, so it is checked before any library folder is looked up or
    // created.
    if (!brush_name_is_safe(folder)) return false;
    TKVStringUTF8 appLibrary, userLibrary;
    compute_library_path(folder, appLibrary, 0);
    compute_library_path(folder, userLibrary, 3);
    const bool inApp = IsFolder(std::string(appLibrary)), inUser = IsFolder(std::string(userLibrary));
    if (!inApp && !inUser) {
        if (alerts) Param(1, name);
        Stop(kNoLibraryAlert, alerts);
        return false;
    }
    if (!inUser) {
        std::error_code ec;
        fs::create_directories(std::string(userLibrary), ec);
        if (ec) {
            Stop(kCannotCreateAlert, alerts);
            return false;
        }
    }
    // The installed library is asked first. The user's is searched only if that has no category,
    // and userLooked records this so that the variant test below need not search it again.
    TKVStringUTF8 appCategory, userCategory;
    const bool appHas = HasCategories(appLibrary, appCategory);
    bool userLooked = false, userHas = false;
    if (!appHas) {
        userLooked = true;
        userHas = HasCategories(userLibrary, userCategory);
    }
    if (!appHas && !userHas) {
        Stop(kNoCategoryAlert, alerts);
        return false;
    }
    // Before the first input, creating the category folders is put off. The callback is registered
    // only when the list is empty, so the test must come before the pair is added; further
    // libraries opened meanwhile just join the list.
    if (gHooks.after_first_input && gHooks.first_input_done && !gHooks.first_input_done()) {
        if (gFoldersLater.empty()) gHooks.after_first_input(make_folders_later);
        gFoldersLater.emplace_back(std::string(appLibrary), std::string(userLibrary));
    } else if (!CreateUserCategoryFolders(appLibrary, userLibrary)) {
        Stop(kCannotCreateAlert, alerts);
        return false;
    }
    bool variant = appHas && HasVariant(appCategory);
    if (!variant) {
        // Reached when the installed library has no category or its category has no variant; one
        // variant in the user's category is then enough.
        if (!userLooked) userHas = HasCategories(userLibrary, userCategory), userLooked = true;
        variant = userHas && HasVariant(userCategory);
    }
    if (!variant) {
        if (alerts) {
            std::string path = std::string(userLooked ? userCategory : appCategory);
            while (!path.empty() && path.back() == '/') path.pop_back();
            Str255 last;
            CopyCStringToPascal(path.substr(path.rfind('/') + 1).c_str(), last, sizeof last);
            Param(3, last);
        }
        Stop(kNoVariantAlert, alerts);
        return false;
    }
    // The lists kept for the open library are another library's from now on.
    if (PLstrcmp(folder, brush_library_name) != 0) SelectorDataCache::finalize();
    // Set only after every check has passed.
    Copy(brush_library_name, folder);
    if (gHooks.library_opened) gHooks.library_opened(Text(folder).c_str());
    if (updateSelectors) update_brush_selector();
    return true;
}

// Choosing the library that is already open succeeds at once and leaves the category and variant
// alone. The comparison uses the folder form of the name, since that is what brush_library_name
// holds.
bool select_library(ConstStr255Param name, bool alerts) {
    if (!name) return false;
    Str255 folder;
    convert_library_file_name_to_directory_name(name, folder);
    if (PLstrcmp(folder, brush_library_name) == 0) return true;
    // The selectors are not updated by the open itself, because they are reset and refilled below
    // once a category has been chosen.
    if (open_brush_library(folder, false, alerts)) {
        SelectorDataCache::finalize();
        CBrushCategorySelector::Reset();
        // The new library's first category holding a variant, and its remembered variant,
        // become the brush: an empty category would leave no variant current, and the next
        // stroke nothing to paint with.
        Str255 key;
        CBrushCategorySelector* categories =
            CBrushCategorySelector::valid() ? CBrushCategorySelector::getInstance() : nullptr;
        // GetKey returning false ends the search. variant_index is cleared before each try so that
        // an index from another category is not carried over. If no category holds a variant, the
        // last one tried stays current.
        for (short i = 0; categories && categories->GetKey(i, key); ++i) {
            variant_index = 0;
            goto_brush_by_key(key, nullptr);
            if (CVariantSelector::getInstance()->GetCount() > 0) break;
        }
        update_brush_selector();
        return true;
    }
    // The failed open has said why; the previous library is reopened as it was.
    Str255 previous;
    // Reopened without alerts, so the user sees only the first failure. With no library open
    // before, the name is empty and nothing is reopened.
    Copy(previous, brush_library_name);
    if (previous[0]) open_brush_library(previous, false, false);
    return false;
}

// The open library's name, else the default one from the content services; empty when no such
// service is installed.
std::string shown_brush_library() {
    if (brush_library_name[0]) return Text(brush_library_name);
    const auto name = brush_content_services().default_library_name;
    return name ? name() : std::string();
}

// Opens the default library if none is open yet, with alerts on. Does nothing when one is open
// already.
bool open_shown_brush_library() {
    if (brush_library_name[0]) return true;
    const std::string shipped = shown_brush_library();
    // A Pascal string holds at most 255 bytes, so a longer name is refused, not cut.
    if (shipped.empty() || shipped.size() > 255) return false;
    Str255 name;
    CopyCStringToPascal(shipped.c_str(), name, sizeof name);
    if (!open_brush_library(name, false, true)) return false;
    // The open library's selectors were made while none was open, and list nothing.
    CBrushCategorySelector::Reset();
    CVariantSelector::Reset();
    return true;
}

// Writes chosen only when it returns true; the buffer needs 64 bytes, for the length and up to 63
// characters. count is the number of libraries listed, and stays untouched if the dialog or the
// list cannot be made.
bool blib_dialog(StringPtr chosen, short& count) {
    SetThemeCursor(kThemeArrowCursor);
    DialogRef d = GetNewDialog(kLibraryDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        Stop(kNoDialogAlert, true);
        return false;
    }
    if (gHooks.center_window) gHooks.center_window(GetDialogWindow(d));
    DialogItemType type;
    Handle h;
    Rect box;
    GetDialogItem(d, kList, &type, &h, &box);
    SetDialogItem(d, kList, type, reinterpret_cast<Handle>(NewUserItemUPP(blibListProc)), &box);
    SetThemeCursor(kThemeWatchCursor);
    Rect view = box;
    // Leaves 15 pixels at the right for the vertical scroll bar, which the list draws outside its
    // view.
    view.right = short(view.right - 15);
    Rect data{0, 0, 0, 1};
    LibraryList shown;
    shown.list = LNew(&view, &data, Point{16, short(view.right - view.left)}, 0,
                      GetDialogWindow(d), true, false, false, true);
    if (!shown.list) {
        DisposeDialog(d);
        return false;
    }
    (*shown.list)->selFlags = lOnlyOne | lNoNilHilite;
    // The outer value is put back at the end, so a dialog run inside another leaves the first
    // one's list in place.
    LibraryList* outer = gShown;
    gShown = &shown;
    Fill(shown, count);
    SetThemeCursor(kThemeArrowCursor);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kOpen);
    SetDialogCancelItem(d, kCancel);
    bool confirmed = false;
    for (;;) {
        short row = 0;
        // Done on every pass, as each event handled by ModalDialog may have changed the selection.
        EnableOpen(d, Selected(shown, row));
        DialogItemIndex hit = 0;
        ModalDialog(blibDialogFilter, &hit);
        if (hit == kCancel) break;
        if ((hit == kOpen || hit == kDoubleClick) && Selected(shown, row)) {
            CopyCStringToPascal(shown.names[size_t(row)].substr(0, 63).c_str(), chosen, 64);
            confirmed = true;
            break;
        }
        // After an import the dialog stays up. The cached selector data is dropped and the list
        // read again, so the new library can be chosen straight away.
        if (hit == kImport && ImportBrushLibrary(nullptr, nullptr)) {
            SelectorDataCache::finalize();
            update_brush_selector();
            Fill(shown, count);
            InvalWindowRect(GetDialogWindow(d), &box);
        }
    }
    // The list belongs to the dialog's window, so it is disposed of first.
    LDispose(shown.list);
    gShown = outer;
    DisposeDialog(d);
    return confirmed;
}

void do_brush_library() {
    Str255 name;
    short count = 0;
    if (!blib_dialog(name, count)) return;
    select_library(name, true);
    // Runs whatever select_library returned, so the selectors are rebuilt even if the same library
    // was chosen or the old one reopened.
    SelectorDataCache::finalize();
    CBrushCategorySelector::Reset();
    CVariantSelector::Reset();
}

// ---- the legacy library file

void legacy_library_name(StringPtr name) {
    replace_brush_name_separators(name);
    // Cuts the name by lowering its length byte: a name of 60 bytes keeps its first 55.
    if (name[0] > kLongestLegacyName) name[0] = UInt8(kLongestLegacyName);
}

// Reads the Pascal string at kLegacyVariantNameOffset. The first test guarantees at least the
// length byte, which keeps the unsigned subtraction in the second from wrapping. With 5 bytes from
// the offset on, a name of up to 4 characters is accepted.
bool legacy_variant_name(const UInt8* record, size_t size, StringPtr name) {
    if (!record || size <= kLegacyVariantNameOffset) return false;
    const UInt8 n = record[kLegacyVariantNameOffset];
    if (size - kLegacyVariantNameOffset - 1 < n) return false;
    name[0] = n;
    std::memcpy(name + 1, record + kLegacyVariantNameOffset + 1, n);
    return true;
}

bool convert_resource_to_xml_file(const UInt8* record, size_t size, const std::string& path,
                                  ConstStr255Param variant) {
    BrushDefinition definition;
    if (!open_legacy_record(definition, record, size, variant)) return false;
    return save_variant_file(definition, TKVStringUTF8(path));
}

// The record is a 20-byte header, starting with height and width, followed by one byte per pixel:
// a 10 x 12 picture needs at least 140 bytes. The ranges are tested before the product, so no
// negative size is converted to size_t.
bool save_JPEG_pen_picture_from_resource(const UInt8* record, size_t size, const std::string& path) {
    if (!record || size < 20) return false;
    const SInt16 height = Read16(record), width = Read16(record + 2);
    if (height <= 0 || width <= 0 || height > kLargestPenPicture || width > kLargestPenPicture)
        return false;
    if (size_t(height) * size_t(width) > size - 20) return false;
    return save_JPEG_pen_picture_from_memory(height, width, record + 20, TKVStringUTF8(path)) == 0;
}

bool save_JPEG_icon_from_resource(const UInt8* record, size_t size, const std::string& path) {
    if (!record || size < 8) return false;
    // The 8-byte header is a rectangle: top, left, bottom, right. The differences are taken as
    // long, since 16 bits could not hold 32767 - (-32768). Pixels take 4 bytes each, so a 32 x 32
    // icon needs 4104 bytes in all.
    const long height = long(Read16(record + 4)) - Read16(record);
    const long width = long(Read16(record + 6)) - Read16(record + 2);
    if (height <= 0 || width <= 0 || height > kLargestLegacyIcon || width > kLargestLegacyIcon)
        return false;
    if (size_t(height) * size_t(width) * 4 > size - 8) return false;
    std::vector<UInt32> pixels(size_t(height) * size_t(width));
    std::memcpy(pixels.data(), record + 8, pixels.size() * 4);
    return save_JPEG_icon_from_memory(short(height), short(width), pixels.data(),
                                      TKVStringUTF8(path)) == 0;
}

namespace {

// A loaded resource's bytes, or null; the handle is released by the caller.
const UInt8* Bytes(Handle h, size_t& size) {
    // The pointer leads into the handle's own block, so it must not be used once the handle is
    // released.
    size = h ? size_t(GetHandleSize(h)) : 0;
    return h && *h ? reinterpret_cast<const UInt8*>(*h) : nullptr;
}

// Converts the open resource file into a new library folder of the user's domain. A record that
// cannot be read or named is passed over and the rest still imported; false comes only from an
// unacceptable library name or a folder that cannot be created.
bool ImportFrom(short file, const std::string& fileName, StringPtr folderOut) {
    TKVStringUTF8 brushes;
    compute_brushes_path(brushes, 3);
    std::error_code ec;
    fs::create_directories(std::string(brushes), ec);
    Str255 base, folder;
    CopyCStringToPascal(fileName.c_str(), base, sizeof base);
    convert_library_file_name_to_directory_name(base, base);
    replace_brush_name_separators(base);
    if (!brush_name_is_safe(base)) return false;
    Copy(folder, base);
    TKVStringUTF8 library;
    compute_library_path(folder, library, 3);
    // An existing library is not merged into: if "Oils" is taken, "Oils 1" is tried, then "Oils
    // 2". Each round starts again from base, so the suffixes do not pile up.
    for (int n = 1; IsFolder(std::string(library)) && n < 10000; ++n) {
        Copy(folder, base);
        if (folder[0] > 61) folder[0] = 61;
        const std::string suffix = " " + std::to_string(n);
        std::memcpy(folder + 1 + folder[0], suffix.data(), suffix.size());
        folder[0] = UInt8(folder[0] + suffix.size());
        compute_library_path(folder, library, 3);
    }
    fs::create_directories(std::string(library), ec);
    if (ec) return false;

    // The Count1 and Get1 calls below look only in the current resource file.
    UseResFile(file);
    const ResourceCount variants = Count1Resources(kVariantType);
    // Counted wider than the count, so that a count at its largest still ends the loop.
    for (int i = 1; i <= variants; ++i) {
        // With loading off, the probe yields the ID and name without reading the data. Loading is
        // a global setting, so it is switched back on at once, before Get1Resource fetches the
        // record.
        SetResLoad(false);
        Handle probe = Get1IndResource(kVariantType, ResourceIndex(i));
        SetResLoad(true);
        if (!probe) continue;
        ResID id;
        ResType type;
        Str255 category;
        GetResInfo(probe, &id, &type, category);
        ReleaseResource(probe);
        Handle h = Get1Resource(kVariantType, id);
        size_t size = 0;
        const UInt8* record = Bytes(h, size);
        Str255 variant;
        if (!record || size < kLegacyVariantNameOffset || !legacy_variant_name(record, size, variant)) {
            if (h) ReleaseResource(h);
            continue;
        }
        // Separators are replaced and the length cut before the check, as both names become parts
        // of paths.
        legacy_library_name(category);
        legacy_library_name(variant);
        if (!brush_name_is_safe(category) || !brush_name_is_safe(variant)) {
            ReleaseResource(h);
            continue;
        }
        TKVStringUTF8 path;
        compute_library_category_path(folder, category, path, 3);
        fs::create_directories(std::string(path), ec);
        // Bit 0 of the flags marks the variant whose name goes into its category's data file.
        if (Read16(record + kLegacyVariantFlagsOffset) & 1) {
            compute_library_category_data_path(folder, category, path);
            save_category_data_file(variant, path);
        }
        compute_library_base_variant_path(folder, category, variant, path, 3);
        convert_resource_to_xml_file(record, size, std::string(path), variant);
        ReleaseResource(h);
        if (Handle cached = Get1Resource(kCachedType, id)) {
            const UInt8* c = Bytes(cached, size);
            compute_library_cached_variant_path(folder, category, variant, path);
            if (c) convert_resource_to_xml_file(c, size, std::string(path), variant);
            ReleaseResource(cached);
        }
        if (Handle picture = Get1Resource(kPenPictureType, id)) {
            const UInt8* p = Bytes(picture, size);
            compute_library_pen_picture_path(folder, category, variant, path, 3);
            if (p) save_JPEG_pen_picture_from_resource(p, size, std::string(path));
            ReleaseResource(picture);
        }
    }
    const ResourceCount icons = Count1Resources(kIconType);
    for (int i = 1; i <= icons; ++i) {
        Handle h = Get1IndResource(kIconType, ResourceIndex(i));
        if (!h) continue;
        ResID id;
        ResType type;
        Str255 category;
        GetResInfo(h, &id, &type, category);
        // The same conversion as for the variants' categories, so that the icon goes to the
        // matching category.
        legacy_library_name(category);
        size_t size = 0;
        const UInt8* icon = Bytes(h, size);
        if (icon && brush_name_is_safe(category)) {
            TKVStringUTF8 path;
            compute_library_category_icon_path(folder, category, path, 3);
            save_JPEG_icon_from_resource(icon, size, std::string(path));
        }
        ReleaseResource(h);
    }
    // The name actually used, including any number added to it.
    if (folderOut) Copy(folderOut, folder);
    return true;
}

}  // namespace

// A null or empty path asks the user through the choose_library_file hook, and the import fails if
// that is missing or declines. folderName may be null when the caller does not need the new
// library's name.
bool ImportBrushLibrary(StringPtr folderName, const char* path) {
    std::string source = path ? path : "";
    if (source.empty() && !(gHooks.choose_library_file && gHooks.choose_library_file(source)))
        return false;
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(source.c_str()), &ref, nullptr) != noErr)
        return false;
    const short previous = CurResFile();
    // A file the program holds open already is read but left open.
    bool held = false;
    for (short f = GetTopResourceFile(); f != kResFileNotOpened && !held; f = GetNextResourceFile(f))
        held = GetResFilePath(f) == std::string(ref.path);
    // Opened after the search above, which would otherwise find this file's own entry and leave it
    // open.
    const short file = FSOpenResFile(&ref, fsRdPerm);
    if (file == kResFileNotOpened) return false;
    const bool imported = ImportFrom(file, fs::path(source).filename().string(), folderName);
    if (!held) CloseResFile(file);
    // Restored last, since the import made its own file the current one.
    UseResFile(previous);
    return imported;
}
