/*
 * Adds a panel to the open dialog that describes the selected file, offers the thumbnail browser
 * and lets the user pick the first and last of numbered files. The dialog drives it through
 * open_area_events: the size is settled first, start adds the items, then clicks and selections
 * update them until the dialog ends. Everything is kept in the single gOpen, so one dialog at a
 * time can use the panel. reset_open_area goes before the dialog; numbered_choice is asked
 * afterwards, as the numbered state outlives the items.
 */
#include "app/files/OpenFileArea.h"

#include <cstdio>
#include <string>

#include "app/files/FileTypes.h"
#include "app/files/ThumbnailBrowser.h"
#include "app/resources/IndexStrings.h"
#include "core/KVStringUTF8.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/documents/OpenDialogInfo.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/DialogTemplates.h"

namespace {

// Items after the area's first: the numbered box, the browse button, the numbered prompt, then
// the size, memory, kind, frames and resolution lines.
enum : short { kNumbered = 1, kBrowse, kNumberedText, kDimension, kSize, kType, kFrames, kResolution };
// Positions in the string list kOpenAreaStrings, so their order is tied to that resource. The
// names of the file kinds follow from position 10, see type_name_index.
enum : short {
    kDimensionFormat = 1,
    kSizeFormat,
    kFramesFormat,
    kFirstPrompt,
    kLastPrompt,
    kResolutionFormat,
    kTooLargeFormat
};

struct OpenArea {
    Handle items = nullptr;
    short first = 0;  // 0 while the area has no items
    bool can_number = true;
    bool numbered = false;
    // True from the moment the box is ticked until a file is selected; that file becomes
    // first_path.
    bool first_numbered = false;
    std::string first_path;  // the first file selected with numbered files on
    std::string latest;  // the file the lines tell of
    OSType latest_type = 0;
} gOpen;

std::string indexed(short index) {
    TKVStringUTF8 text;
    GetIndexString(text, kOpenAreaStrings, index);
    return text.StrGet();
}

// Item numbers count from the area's first item: with first at 20, kSize (5) is item 25. Without
// items the call does nothing, so callers need not check.
void set_text(NavDialogRef d, short item, const std::string& text) {
    if (gOpen.first) NavSetCustomItemText(d, short(gOpen.first + item), text);
}

// The order of this table is the order of the names in the string list: 'TIFF', second here, gives
// 11 and 'MooV', the last, gives 21. 0 means that the kind has no name and its line stays empty.
short type_name_index(OSType t) {
    const OSType kinds[] = {FOUR_CHAR_CODE("RIFF"), FOUR_CHAR_CODE("TIFF"), FOUR_CHAR_CODE("PNGf"),
                            FOUR_CHAR_CODE("8BPS"), FOUR_CHAR_CODE("BMP "), FOUR_CHAR_CODE("PCX "),
                            FOUR_CHAR_CODE("TPIC"), FOUR_CHAR_CODE("GIFf"), FOUR_CHAR_CODE("JPEG"),
                            FOUR_CHAR_CODE("PICT"), FOUR_CHAR_CODE("FSFS"), FOUR_CHAR_CODE("MooV")};
    for (short i = 0; i < short(sizeof kinds / sizeof kinds[0]); ++i)
        if (kinds[i] == t) return short(10 + i);
    return 0;
}

// The format text comes from the resource, so its conversions must match what is passed here: an
// unsigned long for the size, two ints for the dimensions, one long for the others. A result over
// 255 characters is cut.
std::string formatted(short index, long a, long b = 0) {
    char line[256];
    const std::string format = indexed(index);
    if (index == kSizeFormat)
        std::snprintf(line, sizeof line, format.c_str(), static_cast<unsigned long>(a));
    else if (index == kDimensionFormat)
        std::snprintf(line, sizeof line, format.c_str(), int(a), int(b));
    else
        std::snprintf(line, sizeof line, format.c_str(), a);
    return line;
}

// The lines follow the file selected; nothing changes while it stays the same.
void file_update(NavDialogRef d, const std::string& path, OSType type) {
    if (path == gOpen.latest && type == gOpen.latest_type) return;
    gOpen.latest = path;
    gOpen.latest_type = type;
    const OpenFileInfo info = open_file_info(path, type);
    if (!info.shown) {
        // All five lines are cleared together, so nothing of the previous file stays beside a new
        // selection.
        for (short item : {kDimension, kSize, kType, kFrames, kResolution}) set_text(d, item, "");
        return;
    }
    // The height goes before the width, as the format expects. For a picture that is too large the
    // line names the greatest side allowed instead.
    set_text(d, kDimension,
             info.too_large ? formatted(kTooLargeFormat, kMaxPictureSide)
                            : formatted(kDimensionFormat, info.height, info.width));
    set_text(d, kSize, formatted(kSizeFormat, long(info.kilobytes)));
    const short name = type_name_index(type);
    set_text(d, kType, name ? indexed(name) : std::string());
    const bool movie = type == FOUR_CHAR_CODE("FSFS") || type == FOUR_CHAR_CODE("MooV");
    set_text(d, kFrames, movie ? formatted(kFramesFormat, info.frames) : std::string());
    std::string resolution;
    if (info.resolution > 0) {
        char line[256];
        // Not done through formatted, which would turn the resolution into a long.
        std::snprintf(line, sizeof line, indexed(kResolutionFormat).c_str(), info.resolution);
        resolution = line;
    }
    set_text(d, kResolution, resolution);
}

// The one file selected, with its settled type; empty when none or more than one.
std::string single_selection(NavDialogRef d, OSType* type) {
    AEDescList list;
    AEInitializeDesc(&list);
    std::string path;
    long count = 0;
    // The count is checked before the entry is read, so a selection of several files gives an
    // empty path and type 0, like no selection at all.
    if (NavCustomControl(d, kNavCtlGetSelection, &list) == noErr &&
        AECountItems(&list, &count) == noErr && count == 1) {
        FSRef ref;
        AEKeyword key;
        DescType actual;
        Size size = 0;
        if (AEGetNthPtr(&list, 1, typeFSRef, &key, &actual, &ref, sizeof ref, &size) == noErr)
            path = ref.path;
    }
    AEDisposeDesc(&list);
    *type = path.empty() ? 0 : settled_file_type(path);
    return path;
}

// While numbered files are chosen the browser, which opens one file, cannot be asked for.
void show_numbered(NavDialogRef d) {
    NavSetCustomItemState(d, short(gOpen.first + kNumbered), gOpen.can_number, gOpen.numbered ? 1 : 0);
    NavSetCustomItemState(d, short(gOpen.first + kBrowse), !gOpen.numbered, 0);
    // Ticking the box brings back the first prompt; open_area_events puts the last one in its
    // place once a file is selected.
    set_text(d, kNumberedText, gOpen.numbered ? indexed(kFirstPrompt) : std::string());
}

// first is set only after every step has succeeded. If one fails it stays 0, and set_text, on_item
// and the selection event then do nothing, so the dialog runs on without the area.
void start(NavCBRecPtr parms) {
    gOpen.first = 0;
    gOpen.latest = "\x01";  // no file has that name: the first update draws
    gOpen.latest_type = 0;
    gOpen.items = GetResource(FOUR_CHAR_CODE("DITL"), kOpenAreaDialog);
    // An item list begins with a two-byte count, so anything shorter cannot be one.
    if (!gOpen.items || !*gOpen.items || GetHandleSize(gOpen.items) < 2 ||
        NavCustomControl(parms->context, kNavCtlAddControlList, gOpen.items) != noErr)
        return;
    SInt16 first = 0;
    if (NavCustomControl(parms->context, kNavCtlGetFirstControlID, &first) != noErr) return;
    gOpen.first = first;
    show_numbered(parms->context);
    file_update(parms->context, std::string(), 0);
}

// Whether the click at where is on the area's item, which takes it.
bool on_item(NavDialogRef d, short item, Point where) {
    Rect box;
    const short at = short(gOpen.first + item);
    // first is tested before the dialog is asked, since without items the number in at belongs to
    // no item of the area. Disabled items do not take the click.
    return gOpen.first && NavGetCustomItemBounds(d, at, &box) == noErr && PtInRect(where, &box) &&
           !(NavGetCustomItemType(d, at) & itemDisable);
}

// The folder the dialog shows now; empty when it cannot say.
std::string shown_folder(NavDialogRef d) {
    AEDesc where;
    AEInitializeDesc(&where);
    std::string folder;
    FSRef ref;
    if (NavCustomControl(d, kNavCtlGetLocation, &where) == noErr &&
        where.descriptorType == typeFSRef && AEGetDescData(&where, &ref, sizeof ref) == noErr) {
        // The path is used as a C string, so its end is forced whatever the descriptor held.
        ref.path[sizeof ref.path - 1] = 0;
        folder = ref.path;
    }
    AEDisposeDesc(&where);
    return folder;
}

// The thumbnail browser over the folder shown; the file chosen there is selected and opened.
void browse(NavDialogRef d) {
    const std::string folder = shown_folder(d);
    std::string name;
    if (folder.empty() || !thumbnail_browser(folder, &name, false) || name.empty()) return;
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
    FSRef ref;
    AEDescList list;
    // The list is created only once the reference is made, so the early return has no list to
    // dispose of.
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr ||
        AECreateList(nullptr, 0, false, &list) != noErr)
        return;
    if (AEPutPtr(&list, 0, typeFSRef, &ref, sizeof ref) == noErr &&
        NavCustomControl(d, kNavCtlSetSelection, &list) == noErr)
        NavCustomControl(d, kNavCtlAccept, nullptr);
    AEDisposeDesc(&list);
}

void pressed(NavDialogRef d, Point where) {
    if (on_item(d, kBrowse, where)) {
        browse(d);
        return;
    }
    if (!on_item(d, kNumbered, where)) return;
    // Each change of the box forgets the first file, so unticking and ticking it again starts the
    // choice over.
    gOpen.numbered = !gOpen.numbered;
    gOpen.first_numbered = gOpen.numbered;
    gOpen.first_path.clear();
    show_numbered(d);
}

}  // namespace

// Replaces the whole state, so it belongs between dialogs: with one open, the item list would not
// be released at the end and the area would stop responding.
void reset_open_area(bool can_number) {
    gOpen = OpenArea{};
    gOpen.can_number = can_number;
}

bool open_area_numbered() { return gOpen.numbered; }

std::string open_area_first_numbered() { return gOpen.numbered ? gOpen.first_path : std::string(); }

// With "a01" remembered and "a09" chosen the result is {"a01", "a09"}. Choosing "a01" itself,
// choosing several files or leaving the box off returns the choice unchanged.
std::vector<std::string> numbered_choice(const std::vector<std::string>& chosen) {
    const std::string first = open_area_first_numbered();
    if (chosen.size() != 1 || first.empty() || first == chosen[0]) return chosen;
    return {first, chosen[0]};
}

void open_area_events(NavEventCallbackMessage selector, NavCBRecPtr parms, void*) {
    if (!parms) return;
    switch (selector) {
        case kNavCBCustomize: {
            // The area takes the size of its dialog's bounds.
            short width = 0, height = 0;
            if (Handle h = GetResource(FOUR_CHAR_CODE("DLOG"), kOpenAreaDialog)) {
                DialogTemplate t;
                if (*h && ParseDialogTemplate(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)), t)) {
                    width = short(t.bounds.right - t.bounds.left);
                    height = short(t.bounds.bottom - t.bounds.top);
                }
                ReleaseResource(h);
            }
            // The rectangle only grows: a width of 300 offered for a template of 380 becomes 380,
            // while one of 500 stays. If the template cannot be read, width and height are 0 and
            // nothing changes.
            Rect& r = parms->customRect;
            if (r.right - r.left < width) r.right = short(r.left + width);
            if (r.bottom - r.top < height) r.bottom = short(r.top + height);
            break;
        }
        case kNavCBStart:
            start(parms);
            break;
        case kNavCBEvent:
            if (parms->eventData.event && parms->eventData.event->what == mouseDown)
                pressed(parms->context, parms->eventData.event->where);
            break;
        case kNavCBSelectEntry: {
            if (!gOpen.first) break;
            OSType type = 0;
            const std::string path = single_selection(parms->context, &type);
            // Only the first single file selected after ticking is kept as first_path. An empty or
            // multiple selection does not use up the turn, and later selections change just the
            // lines shown.
            if (gOpen.numbered && gOpen.first_numbered && !path.empty()) {
                gOpen.first_numbered = false;
                gOpen.first_path = path;
                set_text(parms->context, kNumberedText, indexed(kLastPrompt));
            }
            file_update(parms->context, path, type);
            break;
        }
        case kNavCBTerminate:
            // The list is held until now because the dialog uses it while open. numbered and
            // first_path are left alone for numbered_choice.
            if (gOpen.items) ReleaseResource(gOpen.items);
            gOpen.items = nullptr;
            gOpen.first = 0;
            break;
        default:
            break;
    }
}
