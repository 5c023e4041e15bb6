/*
 * Runs a Navigation Services open dialog for one kind of library and previews the selected library
 * as a list drawn in the dialog's own pane. All state sits in the single gB, which library_browser
 * resets before each run and the dialog's callbacks then change. Selecting an entry records it in
 * gB.now; lb_new_file compares that with gB.last and swaps the open file, and preview_proc builds
 * the list from whatever is open. The two extra buttons set a flag and cancel the dialog, so
 * library_browser reads the flags before it looks at the reply. Files opened for preview are
 * closed again before a path is returned or a new library is made.
 */
#include "materials/LibraryBrowser.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "materials/MoverLibraries.h"
#include "materials/PortfolioFile.h"
#include "platform/cf/CFString.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/files/Files.h"
#include "platform/nav/Navigation.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "platform/ui/DialogTemplates.h"
#include "platform/ui/MacWindows.h"
#include "scripts/files/ScriptFile.h"

namespace {

// The array of five is four characters and the closing zero, so a literal of another length does
// not compile.
constexpr OSType T(const char (&s)[5]) { return FOUR_CHAR_CODE(s); }

// The browser's texts: window titles at 20 + kind, new-library prompts at 30 + kind, the new
// library's default name and the address of more materials.
constexpr short kStrings = 14500;
constexpr short kTitleBase = 20, kPromptBase = 30, kDefaultName = 41, kMaterialsAddress = 42;
// The browser's own items below the list: 1 new library, 2 more materials.
constexpr short kCustomItems = 14500;
// Counted from 1 within the item list; the dialog's own number for an item is gB.first_item + item
// - 1.
constexpr short kNewLibraryItem = 1, kWebItem = 2;
// Put into gB.last.type to make the next comparison in lb_new_file fail, so that even the same
// file is opened afresh.
constexpr OSType kNone = T("BOOF");

// A copy of the installed services. Each function in it may be empty and is tested before it is
// called.
LibraryBrowserServices gServices;

// A file and the type it is taken for. The default, type 0 and an empty path, stands for no usable
// selection.
struct Previewed {
    OSType type = 0;
    std::string path;
};

// The state of the one browser that may be open.
struct Browser {
    short kind = 0;
    // The library is read through a script file or a container, not as a resource file. Fixed by
    // kind, except for script libraries, where lb_new_file sets it again for each file from its
    // type.
    bool data_based = false;
    OSType icon_type = 0;
    // The value 1 is a marker and no file reference, which is why it is tested for before
    // close_library_rsrc_file is called.
    short file = kResFileNotOpened;  // a resource library, 1 an open script file, -1 none
    scr_file* script = nullptr;
    bool script_owned = false;  // opened here, else shared with the program by one reference
    // A previewed library container: the program's own when it holds that file open (never
    // opened twice, never closed here), else opened for the preview.
    MoverLibrary container;
    // Owned here and freed with LDispose; shown.list is only a second pointer to it.
    ListHandle list = nullptr;
    Rect preview{0, 0, 0, 0};
    bool preview_visible = false;
    // Holds until the first lb_new_file call, made at the dialog's start; while it is set, neither
    // a selection nor the preview opens a file.
    bool first_time = true;
    bool is_new = false, browse_web = false;
    short first_item = 1;
    short last_right = 0;
    // now is what is selected, last is what lb_new_file dealt with most recently.
    Previewed now, last;
    LibraryBrowserPreview shown;
    std::vector<OSType> types;
    std::string location;
} gB;

// The string starts out empty, so an index that GetIndString does not find gives empty text.
std::string text(short index) {
    Str255 s{0};
    GetIndString(s, kStrings, index);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The cast matters: tolower is undefined for negative values, which a plain char above 127 can be.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string leaf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".", so the result is never empty.
std::string parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
}

// Empty for an unknown kind, otherwise the row's main type followed by its second one if it has
// one.
std::vector<OSType> accepted_types(short kind) {
    const LibraryKindRow* row = library_kind(kind);
    if (!row) return {};
    std::vector<OSType> types{row->file_type};
    if (row->other_type) types.push_back(row->other_type);
    return types;
}

// Gives 0 for a folder and for a path that cannot be resolved or read, the same value as a file
// with no type set.
OSType finder_type(const std::string& path) {
    FSRef ref;
    Boolean folder = false;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, &folder) || folder) return 0;
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr)) return 0;
    return info.finderInfo.fileType;
}

// Asks only whether the type table has the type; the extensions it hands back are dropped.
bool known_type(OSType type) {
    std::string a, b;
    return type && library_services().type_extensions && library_services().type_extensions(type, a, b);
}

// The type the browser takes a file for: its own, else the one its name's extension gives.
OSType previewed_type(const std::string& path) {
    // A type of the file's own that the table does not know is replaced too, not just a missing
    // one. Without the extension service the file's own type stands.
    OSType type = finder_type(path);
    if (!known_type(type) && library_services().type_from_extension)
        type = library_services().type_from_extension(leaf(path));
    return type;
}

// Gives back the previewed script file or library container.
void close_previewed_data() {
    // A script file opened for the preview is closed, while one shared with the program only loses
    // the reference that lb_new_file added. Closing a shared one here would take it from its other
    // users.
    close_mover_library(gB.container);
    if (!gB.script) return;
    scr_file* f = gB.script;
    gB.script = nullptr;
    if (gB.script_owned) close_script_file(f);
    else --f->use_count;
    gB.script_owned = false;
}

// The list goes before the library it shows. Setting last.type to kNone lets the next lb_new_file
// reopen the file even if the selection has not changed.
void cleanup_preview_state() {
    if (gB.list) LDispose(gB.list);
    gB.list = nullptr;
    gB.shown.list = nullptr;
    close_previewed_data();
    if (gB.file != 1) close_library_rsrc_file(gB.file);
    gB.file = kResFileNotOpened;
    gB.last.type = kNone;
}

// Opens the previewed library when the previewed file changed.
void lb_new_file() {
    // The first call opens nothing. It only clears first_time and leaves last.type at kNone, so
    // the call after it sees a change whatever is selected.
    if (gB.first_time) {
        gB.first_time = false;
        gB.last = gB.now;
        if (gB.kind == kScriptLibrary) gB.data_based = gB.now.type == T("L4SD");
        gB.last.type = kNone;
        gB.file = kResFileNotOpened;
        return;
    }
    // A selection and the drawing that follows it both come through here; this test lets the
    // second find the library already open and keep it.
    if (gB.now.type == gB.last.type && gB.now.path == gB.last.path) return;
    gB.last = gB.now;
    if (gB.kind == kScriptLibrary) gB.data_based = gB.now.type == T("L4SD");
    if (gB.list) LDispose(gB.list);
    gB.list = nullptr;
    close_previewed_data();
    if (gB.file != 1) close_library_rsrc_file(gB.file);
    gB.file = kResFileNotOpened;
    gB.shown.file.clear();
    gB.shown.names.clear();
    // With nothing usable selected the work ends here, with the former library already closed.
    if (gB.now.path.empty()) return;
    if (gB.data_based) {
        if (gB.now.type == T("L4SD")) {
            scr_file* open = nullptr;
            // A script file the program already has open is borrowed by raising its use count,
            // matched by the decrement in close_previewed_data.
            if (is_global_port_file(gB.now.path, &open) == 6 && open) {
                ++open->use_count;
                gB.script = open;
            } else {
                Str255 name;
                const std::string& p = gB.now.path;
                name[0] = UInt8(std::min<size_t>(p.size(), 255));
                std::memcpy(name + 1, p.data(), name[0]);
                // The length byte holds at most 255, so a longer path is not opened at all; its
                // cut form would name another file.
                if (p.size() <= 255) gB.script = open_script_file(name, 0, 0, 1);
                gB.script_owned = gB.script != nullptr;
            }
            ++gB.shown.opened;
        } else if (gB.kind != kScriptLibrary &&
                   (gB.now.type == T("PICD") || gB.now.type == T("PATL") || gB.now.type == T("NOZL"))) {
            open_mover_library(gB.kind, gB.now.path, gB.container);
            ++gB.shown.opened;
        }
        // Either kind of data file counts as open with the marker 1; if neither opened, the
        // preview has no library.
        gB.file = gB.script || gB.container.open() ? 1 : kResFileNotOpened;
    } else {
        static const OSType kResourceTypes[] = {T("FSBL"), T("FSGZ"), T("FSLZ"), T("FSPB"), T("FSPF"),
                                                T("FSPP"), T("FSSE"), T("FSWZ"), T("PPRE")};
        // Files of other types are left unopened, and gB.file then stays kResFileNotOpened.
        if (std::find(std::begin(kResourceTypes), std::end(kResourceTypes), gB.now.type) !=
            std::end(kResourceTypes)) {
            gB.file = open_library_rsrc_file(gB.now.path);
            ++gB.shown.opened;
        }
    }
    if (gB.file != kResFileNotOpened) gB.shown.file = gB.now.path;
}

Boolean filter_proc(AEDesc* item, void*, void*, NavFilterModes) {
    FSRef ref;
    if (!item || AEGetDescData(item, &ref, sizeof ref)) return false;
    // Ends the path within its buffer before it is used as a C string; the other callbacks do the
    // same.
    ref.path[sizeof ref.path - 1] = 0;
    return library_browser_shows(gB.kind, ref.path);
}

// Keeps the button's width and sets its right edge 4 pixels inside the custom area: with the
// area's right at 400 and a width of 80, it runs from 316 to 396. If the bounds cannot be read,
// last_right stays as it was, so the next kNavCBAdjustRect tries again.
void place_new_button(NavCBRecPtr rec) {
    Rect b;
    if (NavGetCustomItemBounds(rec->context, gB.first_item, &b)) return;
    const short width = short(b.right - b.left);
    b.right = short(rec->customRect.right - 4);
    b.left = short(b.right - width);
    NavSetCustomItemBounds(rec->context, gB.first_item, &b);
    gB.last_right = rec->customRect.right;
}

// The smallest area that holds the browser's own items.
Rect custom_area_needed() {
    // Takes the furthest right and bottom edges of the items and adds 4 to each: items ending at
    // 120 and 200 need a width of 204. Without the item list the need is zero and the dialog's
    // area stays as offered.
    Rect need{0, 0, 0, 0};
    Handle items = GetResource(T("DITL"), kCustomItems);
    if (!items) return need;
    std::vector<DialogItemTemplate> parsed;
    if (ParseItemList(reinterpret_cast<const UInt8*>(*items), size_t(GetHandleSize(items)), parsed))
        for (const DialogItemTemplate& it : parsed) {
            need.right = std::max(need.right, short(it.bounds.right + 4));
            need.bottom = std::max(need.bottom, short(it.bounds.bottom + 4));
        }
    ReleaseResource(items);
    return need;
}

void event_proc(NavEventCallbackMessage message, NavCBRecPtr rec, void*) {
    switch (message) {
        case kNavCBCustomize: {
            const Rect need = custom_area_needed();
            // The area is only ever enlarged: with its left at 10 and a need of 204, the right
            // edge becomes at least 214.
            rec->customRect.right = std::max<short>(rec->customRect.right,
                                                   short(rec->customRect.left + need.right));
            rec->customRect.bottom = std::max<short>(rec->customRect.bottom,
                                                    short(rec->customRect.top + need.bottom));
            break;
        }
        case kNavCBStart: {
            gB.last_right = 0;
            Handle items = GetResource(T("DITL"), kCustomItems);
            // Leaving here, or on the error below, keeps first_time set, so this run of the dialog
            // has no preview.
            if (!items) return;
            const OSErr err = NavCustomControl(rec->context, kNavCtlAddControlList, items);
            ReleaseResource(items);
            if (err) return;
            NavCustomControl(rec->context, kNavCtlGetFirstControlID, &gB.first_item);
            place_new_button(rec);
            const LibraryKindRow* row = library_kind(gB.kind);
            NavSetCustomItemState(rec->context, gB.first_item, row && row->new_allowed, 0);
            Boolean showing = false;
            NavCustomControl(rec->context, kNavCtlIsPreviewShowing, &showing);
            gB.preview_visible = showing;
            gB.preview = Rect{0, 0, 0, 0};
            // This is the opening call that only clears first_time; from here on, selections open
            // libraries.
            gB.last.type = kNone;
            lb_new_file();
            if (!gB.location.empty()) {
                FSRef ref;
                AEDesc where;
                // A remembered folder that can no longer be resolved is passed over, and the
                // dialog keeps the location it chose itself.
                if (!FSPathMakeRef(reinterpret_cast<const UInt8*>(gB.location.c_str()), &ref, nullptr) &&
                    !AECreateDesc(typeFSRef, &ref, sizeof ref, &where)) {
                    NavCustomControl(rec->context, kNavCtlSetLocation, &where);
                    AEDisposeDesc(&where);
                }
            }
            break;
        }
        case kNavCBAdjustRect:
            if (rec->customRect.right != gB.last_right) place_new_button(rec);
            break;
        case kNavCBSelectEntry: {
            // Cleared first, so that an empty or multiple selection, or a folder, leaves an empty
            // path and lb_new_file closes the former library.
            gB.now = Previewed{};
            AEDescList selection;
            long count = 0;
            if (!NavCustomControl(rec->context, kNavCtlGetSelection, &selection)) {
                FSRef ref;
                if (!AECountItems(&selection, &count) && count == 1 &&
                    !AEGetNthPtr(&selection, 1, typeFSRef, nullptr, nullptr, &ref, sizeof ref, nullptr)) {
                    ref.path[sizeof ref.path - 1] = 0;
                    struct stat st;
                    if (stat(ref.path, &st) == 0 && !S_ISDIR(st.st_mode)) {
                        gB.now.path = ref.path;
                        gB.now.type = previewed_type(ref.path);
                    }
                }
                AEDisposeDesc(&selection);
            }
            if (!gB.first_time) lb_new_file();
            break;
        }
        case kNavCBAdjustPreview: {
            Boolean showing = false;
            NavCustomControl(rec->context, kNavCtlIsPreviewShowing, &showing);
            gB.preview_visible = showing;
            // A hidden pane holds no library open; when it shows again, preview_proc has it
            // reopened.
            if (!showing) cleanup_preview_state();
            break;
        }
        case kNavCBTerminate:
            cleanup_preview_state();
            break;
        case kNavCBEvent: {
            const EventRecord* e = rec->eventData.event;
            if (!e || e->what != mouseDown) break;
            // The browser's own buttons answer whether or not a preview shows.
            for (short item : {kNewLibraryItem, kWebItem}) {
                Rect b;
                // With first_item at 5, the new-library button is item 5 and the web button item
                // 6. A button whose bounds cannot be had is skipped.
                if (NavGetCustomItemBounds(rec->context, short(gB.first_item + item - 1), &b)) continue;
                if (!PtInRect(e->where, &b)) continue;
                (item == kNewLibraryItem ? gB.is_new : gB.browse_web) = true;
                // Cancelling is how the button ends the dialog; the flag set just before tells
                // library_browser that this was no ordinary cancel.
                NavCustomControl(rec->context, kNavCtlCancel, nullptr);
                return;
            }
            break;
        }
        default:
            break;
    }
}

// Returning true tells the dialog that the pane has been drawn here; false leaves the pane to the
// dialog.
Boolean preview_proc(NavCBRecPtr rec, void*) {
    if (!gB.preview_visible || !rec || !rec->eventData.param) return false;
    const AEDesc* item = static_cast<const AEDesc*>(rec->eventData.param);
    FSRef ref;
    if (item->descriptorType != typeFSRef || AEGetDescData(item, &ref, sizeof ref)) return false;
    ref.path[sizeof ref.path - 1] = 0;
    gB.now.path = ref.path;
    gB.now.type = previewed_type(ref.path);
    if (!gB.now.type) return false;
    // A pane that moved or changed size starts afresh (the first one only takes its place).
    if (!EmptyRect(&gB.preview) && !EqualRect(&rec->previewRect, &gB.preview)) cleanup_preview_state();
    gB.preview = rec->previewRect;
    if (gB.first_time) return false;
    lb_new_file();
    // Drawing needs the dialog window's port; the port that was current is put back before
    // returning.
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(rec->window);
    Rect area = gB.preview;
    // The list gets the pane less 15 pixels at its right, while the frame below surrounds the full
    // pane: a pane ending at 300 gives a list ending at 285.
    area.right = short(area.right - 15);
    EraseRect(&area);
    // An open container is asked first, because gB.file is 1 both for a container and for a script
    // file and cannot tell them apart.
    const LibrarySource source = gB.container.open() ? mover_library_source(gB.kind, gB.container)
                                                     : library_source(gB.kind, gB.file, gB.script);
    gB.list = build_library_list(rec->window, gB.list, source, area, LibraryListUse::Browser);
    gB.shown.list = gB.list;
    gB.shown.names = library_item_names(source);
    Rect frame{short(gB.preview.top - 1), gB.preview.left, short(gB.preview.bottom + 1),
               short(gB.preview.right + 1)};
    FrameRect(&frame);
    if (gB.list) LUpdate(nullptr, gB.list);
    SetPort(saved);
    return true;
}

}  // namespace

// Copied, so the caller's struct need not outlive the call; null puts back empty services.
void install_library_browser_services(const LibraryBrowserServices* services) {
    gServices = services ? *services : LibraryBrowserServices{};
}

bool library_browser_shows(short kind, const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    const std::vector<OSType> types = accepted_types(kind);
    const OSType own = finder_type(path);
    // A matching Finder type settles it. A file with another type or none may still be shown by
    // its extension, compared without regard to case.
    if (own && std::find(types.begin(), types.end(), own) != types.end()) return true;
    const std::string name = leaf(path);
    const size_t dot = name.rfind('.');
    // Names without a real extension are turned away: "Set", ".set" and "Set." all fail here.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return false;
    const std::string ext = lower(name.substr(dot + 1));
    if (!library_services().type_extensions) return false;
    for (OSType t : types) {
        std::string a, b;
        if (!library_services().type_extensions(t, a, b)) continue;
        if ((!a.empty() && ext == lower(a)) || (!b.empty() && ext == lower(b))) return true;
    }
    return false;
}

bool library_browser(short kind, std::string& path) {
    path.clear();
    // Must come before gB is reset, since the reset would drop the list and open files without
    // freeing them.
    if (gB.list) cleanup_preview_state();
    // The count runs across dialogs, so it is carried over the reset.
    const int opened = gB.shown.opened;
    gB = Browser{};
    gB.shown.opened = opened;
    if (!library_kind(kind)) return false;
    gB.kind = kind;
    gB.data_based = kind == kScriptLibrary || kind == kImagePortfolioLibrary ||
                    kind == kPatternLibrary || kind == kNozzleLibrary;
    gB.types = accepted_types(kind);
    gB.icon_type = get_library_item_icon_ostype(kind);
    if (gServices.remembered_folder) gB.location = gServices.remembered_folder(kind);
    NavDialogCreationOptions o;
    NavGetDefaultDialogCreationOptions(&o);
    o.optionFlags |= kNavNoTypePopup | kNavDontAutoTranslate | kNavAllowPreviews;
    o.optionFlags &= ~NavDialogOptionFlags(kNavAllowMultipleFiles);
    if (!gB.location.empty()) o.optionFlags |= kNavSelectDefaultLocation;
    const std::string title = text(short(kTitleBase + kind));
    o.windowTitle = CFStringCreateWithCString(nullptr, title.c_str(), kCFStringEncodingUTF8);
    o.clientName = CFStringCreateWithCString(nullptr, gServices.client_name.c_str(), kCFStringEncodingUTF8);
    NavDialogRef dialog = nullptr;
    const OSStatus made = NavCreateGetFileDialog(&o, nullptr, event_proc, preview_proc, filter_proc,
                                                 nullptr, &dialog);
    // The strings created above are owned here and are released whether or not the dialog was
    // made.
    if (o.windowTitle) CFRelease(o.windowTitle);
    if (o.clientName) CFRelease(o.clientName);
    if (made || !dialog) return false;
    NavReplyRecord reply{};
    bool valid = false;
    // valid means only that a reply was received and so has to be disposed of on each way out;
    // reply.validRecord says whether it holds a choice.
    if (!NavDialogRun(dialog)) valid = NavDialogGetReply(dialog, &reply) == noErr;
    NavDialogDispose(dialog);
    cleanup_preview_state();
    // Tested ahead of the reply, because both buttons end the dialog by cancelling it.
    if (gB.browse_web) {
        if (valid) NavDisposeReply(&reply);
        if (gServices.open_web) gServices.open_web(text(kMaterialsAddress));
        return false;
    }
    if (gB.is_new) {
        if (valid) NavDisposeReply(&reply);
        return new_library(kind, path);
    }
    if (!valid || !reply.validRecord) {
        if (valid) NavDisposeReply(&reply);
        return false;
    }
    FSRef ref;
    long count = 0;
    const bool chosen = !AECountItems(&reply.selection, &count) && count >= 1 &&
                        !AEGetNthPtr(&reply.selection, 1, typeFSRef, nullptr, nullptr, &ref, sizeof ref, nullptr);
    // The chosen file is already copied into ref, so the reply can go before the result is judged.
    NavDisposeReply(&reply);
    if (!chosen) return false;
    ref.path[sizeof ref.path - 1] = 0;
    path = ref.path;
    if (gServices.remember_folder) gServices.remember_folder(kind, parent(path));
    return true;
}

// The path counts only when true is returned; a step that fails after the name was given leaves it
// filled in.
bool new_library(short kind, std::string& path) {
    path.clear();
    const LibraryKindRow* row = library_kind(kind);
    if (!row || !gServices.ask_new_library) return false;
    if (!gServices.ask_new_library(text(short(kPromptBase + kind)), text(kDefaultName),
                                   row->file_type, kind, path) ||
        path.empty())
        return false;
    FSSpec spec{};
    const OSErr made = FSPathMakeFSSpec(path.c_str(), &spec);
    // fnfErr is the usual answer for a new library: the spec is filled in although no file is
    // there yet.
    if (made != noErr && made != fnfErr) return false;
    switch (row->form) {
        case LibraryForm::Script:
            create_script_file(&spec);
            break;
        case LibraryForm::Portfolio:
            if (!create_port_file(path, row->file_type)) return false;
            break;
        case LibraryForm::Resource: {
            FSRef ref;
            // A file already at the path is deleted first, so the new library does not inherit its
            // resources.
            if (!FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr))
                FSDeleteObject(&ref);
            // The kind's own file type is what later lets library_browser_shows accept the file
            // without looking at its extension.
            if (FSpCreateResFile(&spec, T("DED1"), row->file_type, 0) != noErr) return false;
            // A new resource library stays open for the caller.
            if (open_library_rsrc_file(path) == kResFileNotOpened) return false;
            break;
        }
    }
    if (gServices.remember_folder) gServices.remember_folder(kind, parent(path));
    struct stat st;
    // The final test is that something exists at the path; for the script form it is the only one,
    // as the other forms have returned false on failure above.
    return stat(path.c_str(), &st) == 0;
}

// A reference to the live state, so what it shows changes with the next selection or dialog; copy
// what must be kept.
const LibraryBrowserPreview& library_browser_preview() { return gB.shown; }
