/*
 * Runs the open and save dialogs and turns their replies into file specifications or full paths.
 * The Navigation dialogs share one `state`: a function fills it, options() reads it to build the
 * dialog, and event_proc and filter_proc read it while the dialog runs, so two such dialogs cannot
 * be up at once. The overloads that take an IFileDialogLocations start in its folder and store the
 * folder of the chosen file back only after success. The two Ex functions go through the
 * framework's dialog classes and do not touch `state`.
 */
#include "app/files/FileDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/workspace/FileDialogLocations.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "core/files/MacKVFile.h"
#include "fileio/documents/ExtraFormats.h"
#include "framework/mac/FileDialog.h"
#include "framework/strings/StringTable.h"
#include "platform/ae/AEDataModel.h"
#include "platform/cf/CFString.h"
#include "platform/nav/Navigation.h"

namespace {

// Stands for no narrowing by the pop-up. It also fills entry 0 of the pop-up's list, which keeps
// the positions of the offered types one above their index in `state.types`.
constexpr OSType kAllTypes = FOUR_CHAR_CODE("****");

// What the callbacks need to know about the running dialog. `start` points at the caller's
// directory and is not a copy, so that directory has to live until the dialog has closed. `types`
// left empty means that each visible file is shown.
struct DialogState {
    std::vector<OSType> types;
    FileDialogUpdateProc update = nullptr;
    NavEventUPP custom = nullptr;
    const SFDirectory* start = nullptr;
    bool save = false;
    // An open dialog's type pop-up: entry 0 lists every offered type, entry i the i-th alone.
    bool type_popup = false;
    OSType filter_type = kAllTypes;
};
DialogState state;

// Reads a Pascal string by its length byte; a null prompt gives an empty title. One trailing slash
// is dropped, so "Open/" is shown as "Open".
std::string prompt_text(const unsigned char* prompt) {
    std::string s = prompt ? std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]) : "";
    if (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// The types the open dialog's list shows now.
bool offered(OSType type) {
    // A type picked in the pop-up replaces the whole list; kAllTypes brings the full list back.
    if (state.filter_type != kAllTypes) return type == state.filter_type;
    return std::find(state.types.begin(), state.types.end(), type) != state.types.end();
}

void event_proc(NavEventCallbackMessage selector, NavCBRecPtr parms, void*) {
    if (!parms) return;
    if (selector == kNavCBPopupMenuSelect && state.type_popup && parms->eventData.param) {
        const auto* picked = static_cast<const NavMenuItemSpec*>(parms->eventData.param);
        // The menu type carries the entry's position in the pop-up. With three types, entry 2
        // selects types[1], while 0 or 4 falls back to showing all three.
        const size_t entry = picked->menuType;
        state.filter_type = entry == 0 || entry > state.types.size() ? kAllTypes : state.types[entry - 1];
    }
    if (selector == kNavCBCustomize) {
        // The area is the caller's to negotiate.
        if (state.custom) state.custom(selector, parms, nullptr);
        // Leaves before the call at the end, which would hand the same event to the caller's
        // procedure twice.
        return;
    }
    // The starting folder can only be set once the dialog is up, hence on its start event. A
    // folder that no longer resolves is passed over, and the dialog stays where it opened.
    if (selector == kNavCBStart && state.start && state.start->negVRefNum && state.start->path[0]) {
        FSRef ref;
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(state.start->path), &ref, nullptr) == noErr) {
            AEDesc where;
            if (AECreateDesc(typeFSRef, &ref, sizeof ref, &where) == noErr) {
                NavCustomControl(parms->context, kNavCtlSetLocation, &where);
                AEDisposeDesc(&where);
            }
        }
    }
    // The name is looked at on each event that gets this far, so typing and pasting are both
    // caught. It is written back only when the limit changed it; a name that already fits is left
    // alone, with no needless rewriting of the field.
    if (state.save) {
        if (CFStringRef name = NavDialogGetSaveFileName(parms->context)) {
            const std::string now = TKVStringUTF8(CFStringGetWideString(name)).StrGet();
            const std::string cut = limit_save_name(now);
            if (cut != now) {
                CFStringRef s = CFStringCreateWithWideString(utf8_to_w(cut));
                NavDialogSetSaveFileName(parms->context, s);
                CFRelease(s);
            }
        }
    }
    // The caller's update procedure sees only update events, so that it can redraw its windows
    // behind the dialog; other events reach the custom procedure alone.
    if (selector == kNavCBEvent && state.update && parms->eventData.event &&
        parms->eventData.event->what == updateEvt)
        state.update(parms->eventData.event);
    if (state.custom) state.custom(selector, parms, nullptr);
}

// Decides whether the dialog lists an item; true shows it. An item that cannot be read as a file
// reference or looked up is hidden.
Boolean filter_proc(AEDesc* item, void*, void*, NavFilterModes) {
    if (!item || item->descriptorType != typeFSRef) return false;
    FSRef ref;
    if (AEGetDescData(item, &ref, sizeof ref) != noErr) return false;
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, &info, nullptr, nullptr,
                         nullptr) != noErr)
        return false;
    // Tested ahead of the folder rule, so invisible folders stay hidden too.
    if (info.finderInfo.finderFlags & kIsInvisible) return false;
    // Folders are shown whatever types are offered, or the user could not move through them to a
    // file.
    if ((info.nodeFlags & kFSNodeIsDirectoryMask) || state.types.empty()) return true;
    if (offered(info.finderInfo.fileType)) return true;
    // The stored file type is tried first; a file without a fitting one gets a second chance by
    // its extension. The value starts at 0 so that the test below has something defined to
    // compare.
    OSType derived = 0;
    GetFileTypeFromExt(&ref, &derived);
    if (offered(derived)) return true;
    // The extra formats share one offered type, so their files are recognised by name, and only
    // while that type is in the list shown now.
    return offered(kExtraFormatFiles) && extra_save_type_of_name(ref.path) >= 0;
}

// The open dialog's type pop-up: every offered type, then each alone, by the names of the
// "File Type Names" strings (a type without one shows its code). False when it cannot be set.
bool set_type_popup(NavDialogRef dialog) {
    std::vector<OSType> entries{kAllTypes};
    entries.insert(entries.end(), state.types.begin(), state.types.end());
    std::vector<CFStringRef> names;
    for (OSType t : entries) {
        // The code is looked up as a signed decimal number, so one whose first byte is 0x80 or
        // more has a key with a minus sign.
        const std::string key = "File Type Names|" + std::to_string(int32_t(t));
        std::wstring name = Vexlo::Lumivar::Framework::String::Table::instance().getString(key);
        // Spells the code from its highest byte down, so 'TIFF' gives T, I, F, F.
        if (name.empty())
            for (int shift = 24; shift >= 0; shift -= 8) name += wchar_t((t >> shift) & 0xFF);
        if (CFStringRef made = CFStringCreateWithWideString(name)) names.push_back(made);
    }
    // event_proc turns a position in the pop-up into an index of `state.types`. One name missing
    // would shift the later ones onto the wrong types, so the pop-up is refused unless the counts
    // agree.
    const bool set = names.size() == entries.size() &&
                     NavDialogSetPopupTypes(dialog, names.data(), short(names.size()), 0) == noErr;
    // The names made so far are released on success and failure alike.
    for (CFStringRef n : names) CFRelease(n);
    return set;
}

// A specification of a full path; a file that does not exist yet is named all the same.
bool spec_of(const std::string& path, FSSpec* out) {
    const OSErr err = FSPathMakeFSSpec(path.c_str(), out);
    return err == noErr || err == fnfErr;
}

// Runs the dialog and takes the first item of its reply and, for a save, the typed name; false
// when it was cancelled or the reply holds no item.
bool run_and_reply(NavDialogRef dialog, FSRef* item, std::string* saveName,
                   OSType* savedType = nullptr) {
    // Takes over the dialog and disposes of it whether or not a file was chosen, so the caller
    // must not use it afterwards.
    NavDialogRun(dialog);
    // Has to be read before the dialog is disposed of. It is stored even when the dialog was
    // cancelled, so the caller may use it only after a true result.
    if (savedType) *savedType = NavDialogGetSaveFileType(dialog);
    NavReplyRecord reply{};
    bool got = false;
    if (NavDialogGetReply(dialog, &reply) == noErr && reply.validRecord) {
        AEKeyword key;
        DescType actual;
        Size size = 0;
        got = AEGetNthPtr(&reply.selection, 1, typeFSRef, &key, &actual, item, sizeof *item,
                          &size) == noErr;
        // A save's item is the folder, with the typed name apart from it; a reply without a name
        // therefore counts as no answer.
        if (got && saveName) {
            got = reply.saveFileName != nullptr;
            if (got) *saveName = TKVStringUTF8(CFStringGetWideString(reply.saveFileName)).StrGet();
        }
        NavDisposeReply(&reply);
    }
    NavDialogDispose(dialog);
    return got;
}

// `state` has to be filled first, since the pop-up and starting-folder flags come from it. The
// strings made here belong to the caller, who gives them back with release().
NavDialogCreationOptions options(const unsigned char* prompt, bool save) {
    NavDialogCreationOptions o;
    NavGetDefaultDialogCreationOptions(&o);
    // Clears the flags that depend on the dialog before setting the wanted ones, so the result
    // does not hang on the system's defaults. Choosing several files is off here, and
    // POpenFilesDialog turns it on itself.
    o.optionFlags &= ~(kNavSelectDefaultLocation | kNavAllowMultipleFiles |
                       (save ? kNavAllowStationery : kNavAllowPreviews));
    o.optionFlags |= (state.type_popup ? 0u : UInt32(kNavNoTypePopup)) |
                     (save ? 0u : UInt32(kNavDontAutoTranslate));
    if (state.start && state.start->negVRefNum) o.optionFlags |= kNavSelectDefaultLocation;
    o.windowTitle = CFStringCreateWithWideString(utf8_to_w(prompt_text(prompt)));
    o.clientName = CFStringCreateWithWideString(L"Lumivar");
    return o;
}

// Called straight after the dialog is created and before the error test, so the strings are freed
// on both outcomes. Strings that were not set are skipped.
void release(NavDialogCreationOptions& o) {
    if (o.windowTitle) CFRelease(o.windowTitle);
    if (o.clientName) CFRelease(o.clientName);
    if (o.saveFileName) CFRelease(o.saveFileName);
}

}  // namespace

bool POpenFileDialog(FSSpec* spec, OSType* type, const unsigned char* prompt, short numTypes,
                     const OSType* types, FileDialogUpdateProc update, NavEventUPP eventProc,
                     SFDirectory* dir) {
    // Starts from a fresh state, so that no type filter, procedure or folder of an earlier dialog
    // carries over.
    state = DialogState{};
    if (types && numTypes > 0) state.types.assign(types, types + numTypes);
    state.update = update;
    state.custom = eventProc;
    state.start = dir;
    NavDialogCreationOptions o = options(prompt, false);
    NavDialogRef dialog = nullptr;
    OSStatus err = NavCreateGetFileDialog(&o, nullptr, event_proc, nullptr, filter_proc, nullptr, &dialog);
    release(o);
    if (err != noErr || !dialog) return false;
    FSRef ref;
    if (!run_and_reply(dialog, &ref, nullptr)) return false;
    FSCatalogInfo info{};
    // When the catalog has no answer for the file, the caller's type keeps its former value.
    if (type && FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) == noErr)
        *type = info.finderInfo.fileType;
    FSSpec made{};
    // The results are handed over only after the path has been resolved, so a false answer leaves
    // the caller's specification and folder as they were.
    if (!spec_of(ref.path, &made)) return false;
    if (spec) *spec = made;
    if (dir) remember_directory(dir, made);
    return true;
}

bool PSaveFileDialog(FSSpec* spec, const unsigned char* prompt, const unsigned char* defaultName,
                     FileDialogUpdateProc update, NavEventUPP eventProc, OSType type,
                     SFDirectory* dir, const OSType* kinds, short kindCount, OSType* chosen) {
    state = DialogState{};
    state.update = update;
    state.custom = eventProc;
    state.start = dir;
    // Set before options(), and also what makes event_proc watch the length of the typed name.
    state.save = true;
    NavDialogCreationOptions o = options(prompt, true);
    if (defaultName)
        o.saveFileName = CFStringCreateWithWideString(
            utf8_to_w(std::string(reinterpret_cast<const char*>(defaultName + 1), defaultName[0])));
    NavDialogRef dialog = nullptr;
    OSStatus err = NavCreatePutFileDialog(&o, type, FOUR_CHAR_CODE("DED1"), event_proc, nullptr, &dialog);
    release(o);
    if (err != noErr || !dialog) return false;
    if (kinds && kindCount > 0) NavDialogSetSaveFileTypes(dialog, kinds, kindCount);
    FSRef folder;
    std::string name;
    // Gives the caller the requested type at first; run_and_reply then replaces it with the type
    // the dialog ended on.
    if (chosen) *chosen = type;
    if (!run_and_reply(dialog, &folder, &name, chosen)) return false;
    // The folder "/a/b" and the name "c.tif" make "/a/b/c.tif". An empty name, one with a slash,
    // "." and ".." end the call with false, just as cancelling does.
    FSSpec made{};
    // The typed name stays inside the chosen folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." ||
        !spec_of(std::string(folder.path) + "/" + name, &made))
        return false;
    if (spec) *spec = made;
    if (dir) remember_directory(dir, made);
    return true;
}

namespace {

// The kind's folder as a dialog's starting folder; none when its path does not fit.
SFDirectory starting_folder(IFileDialogLocations& kind) {
    SFDirectory dir;
    const std::string folder = w_to_utf8(kind.get());
    // A path as long as the field is refused too, since it would leave no room for the closing
    // zero. The copy below does not write that zero and relies on the directory starting out
    // zeroed.
    if (folder.empty() || folder.size() >= sizeof dir.path) return dir;
    std::memcpy(dir.path, folder.data(), folder.size());
    // options() and event_proc only test this for being nonzero, as the sign that a starting
    // folder is set.
    dir.negVRefNum = 1;
    return dir;
}

}  // namespace

bool POpenFileDialog(FSSpec* spec, OSType* type, const unsigned char* prompt, short numTypes,
                     const OSType* types, IFileDialogLocations& kind) {
    // A local directory is enough here: it outlives the dialog that points at it, and the lasting
    // record is `kind`, which is changed only after a file was chosen.
    SFDirectory dir = starting_folder(kind);
    FSSpec made{};
    if (!POpenFileDialog(&made, type, prompt, numTypes, types, nullptr, nullptr, &dir))
        return false;
    kind.set(utf8_to_w(made.parentPath));
    if (spec) *spec = made;
    return true;
}

bool POpenFilesDialog(std::vector<std::string>& paths, const unsigned char* prompt, short numTypes,
                      const OSType* types, IFileDialogLocations& kind, NavEventUPP eventProc,
                      bool typePopup) {
    SFDirectory dir = starting_folder(kind);
    state = DialogState{};
    state.custom = eventProc;
    if (types && numTypes > 0) state.types.assign(types, types + numTypes);
    state.start = &dir;
    // Without types there would be nothing to list, so the pop-up is left out even when asked for.
    state.type_popup = typePopup && !state.types.empty();
    NavDialogCreationOptions o = options(prompt, false);
    // Added after options(), which clears this flag for the dialogs that return one file.
    o.optionFlags |= kNavAllowMultipleFiles;
    NavDialogRef dialog = nullptr;
    const OSStatus err = NavCreateGetFileDialog(&o, nullptr, event_proc, nullptr, filter_proc, nullptr, &dialog);
    release(o);
    if (err != noErr || !dialog) return false;
    if (state.type_popup && !set_type_popup(dialog)) {
        // The dialog has not been run, so run_and_reply's disposal does not cover it and it is
        // released here.
        NavDialogDispose(dialog);
        return false;
    }
    NavDialogRun(dialog);
    NavReplyRecord reply{};
    // Emptied only after the dialog has run: if it could not be made, the caller's list is
    // untouched, while cancelling leaves it empty.
    paths.clear();
    if (NavDialogGetReply(dialog, &reply) == noErr && reply.validRecord) {
        long count = 0;
        AECountItems(&reply.selection, &count);
        // Items of an event list are counted from 1. One that cannot be read as a file is left
        // out, and the others still count.
        for (long i = 1; i <= count; ++i) {
            FSRef ref;
            AEKeyword key;
            DescType actual;
            Size size = 0;
            if (AEGetNthPtr(&reply.selection, i, typeFSRef, &key, &actual, &ref, sizeof ref, &size) == noErr)
                paths.emplace_back(ref.path);
        }
        NavDisposeReply(&reply);
    }
    NavDialogDispose(dialog);
    if (paths.empty()) return false;
    FSSpec made{};
    // The first file's folder becomes the next starting folder. If it cannot be resolved the
    // location stays as it was, but the chosen paths are still returned.
    if (spec_of(paths[0], &made)) kind.set(utf8_to_w(made.parentPath));
    return true;
}

bool PSaveFileDialog(FSSpec* spec, const unsigned char* prompt, const unsigned char* defaultName,
                     OSType type, IFileDialogLocations& kind, const OSType* kinds,
                     short kindCount, OSType* chosen, NavEventUPP eventProc) {
    // Must stay alive through the call below, which keeps a pointer to it while the dialog runs.
    SFDirectory dir = starting_folder(kind);
    FSSpec made{};
    if (!PSaveFileDialog(&made, prompt, defaultName, nullptr, eventProc, type, &dir, kinds,
                         kindCount, chosen))
        return false;
    kind.set(utf8_to_w(made.parentPath));
    if (spec) *spec = made;
    return true;
}

namespace {
// The folder ends with the separator; the name follows it.
TKVStringUTF8 joined(const std::wstring& folder, const std::wstring& name) {
    // The separator is added only where it is missing: "/a" and "/a/" both give "/a/c.tif" for the
    // name "c.tif".
    std::wstring path = folder;
    if (path.empty() || path.back() != L'/') path += L'/';
    return TKVStringUTF8(path + name);
}
}  // namespace

bool POpenFileDialogEx(TKVStringUTF8& path, UInt32& type, const TKVStringUTF8& title,
                       int numTypes, const UInt32* types, IFileDialogLocations& locations) {
    using Vexlo::Lumivar::Framework::FileOpenDialog;
    FileOpenDialog dialog;
    // A null list adds no type at all. Otherwise the first type becomes the one the dialog starts
    // with.
    for (int i = 0; types && i < numTypes; ++i) {
        dialog.addType(types[i]);
        if (i == 0) dialog.setDefault(types[i]);
    }
    dialog.setTitle(std::wstring(title));
    dialog.setFileName(std::wstring());
    dialog.setLocation(locations.get());
    if (!dialog.doModal(nullptr)) return false;
    // Reached only after the dialog was confirmed; cancelling leaves `locations`, `path` and
    // `type` unchanged.
    locations.set(dialog.getLocation());
    path = joined(dialog.getLocation(), dialog.getFileName());
    // Read back after the dialog has closed, not taken from the list, so it is the dialog's own
    // current type.
    type = dialog.getDefault();
    return true;
}

bool PSaveFileDialogEx(TKVStringUTF8& path, const TKVStringUTF8& title,
                       const TKVStringUTF8& defaultName, UInt32 type,
                       IFileDialogLocations& locations) {
    using Vexlo::Lumivar::Framework::FileSaveDialog;
    FileSaveDialog dialog;
    if (type != FOUR_CHAR_CODE("????")) {
        dialog.addType(type);
        dialog.setDefault(type);
    }
    dialog.setTitle(std::wstring(title));
    dialog.setFileName(std::wstring(defaultName));
    dialog.setLocation(locations.get());
    if (!dialog.doModal(nullptr)) return false;
    locations.set(dialog.getLocation());
    path = joined(dialog.getLocation(), dialog.getFileName());
    return true;
}
