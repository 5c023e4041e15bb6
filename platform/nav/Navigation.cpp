/*
 * Runs open, save and choose-folder dialogs from creation to reply. A create call stores the
 * caller's options and callbacks in one OpaqueNavDialogRef; NavDialogRun then negotiates the
 * custom area, calls the event procedure, and takes the outcome from a callback, a scripted answer
 * or the window system. That record is the state everything shares: callbacks come back in through
 * NavCustomControl and the custom item calls and change it, and the running code reads it again
 * afterwards. NavDialogGetReply works once a run has ended, and NavDialogDispose frees the record.
 */
#include "platform/nav/Navigation.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "platform/nav/NavRunning.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/DialogTemplates.h"

// One dialog, alive from its create call to NavDialogDispose and able to run more than once. Each
// run clears chosen, the end flags and the custom items, while options, location, saveName and
// selection carry over. The custom vectors run in parallel, indexed by item number minus 1.
// customValues may be shorter than customItems, since adding a control list does not extend it, so
// reads go through CustomValue.
struct OpaqueNavDialogRef {
    AskKind kind = AskKind::GetFile;
    NavDialogCreationOptions options{};
    std::vector<OSType> types;
    OSType fileType = 0;
    OSType fileCreator = 0;
    // A save's kinds of file, offered as its filters; the one chosen.
    std::vector<OSType> saveTypes;
    // An index into saveTypes, not a type code. ChooseSaveKind and NavDialogGetSaveFileType clamp
    // it to the list before use.
    size_t saveType = 0;
    // A save's type pop-up, by name, and the entry shown.
    std::vector<std::string> popupTypes;
    // An index into popupTypes, and also 0 when that list is empty.
    size_t popupType = 0;
    // Both procedures are optional: without an event procedure Call does nothing, and without a
    // filter Shows lists whatever passed its other tests.
    NavEventUPP eventProc = nullptr;
    NavObjectFilterUPP filterProc = nullptr;
    void* clientData = nullptr;
    // Set through kNavCtlSetLocation. When it is empty or names no folder, StartFolder falls back
    // to the remembered folder.
    std::string location;
    // The name a save offers, in UTF-8, and after an accepted save the leaf of the file chosen.
    std::string saveName;
    CFStringRef saveNameRef = nullptr;  // what NavDialogGetSaveFileName last gave
    NavUserAction action = kNavUserActionNone;
    bool endAsked = false;  // a callback ended it
    bool acceptAsked = false;  // ... by accepting what it selected
    std::string shownFolder;   // the folder the list shows while it runs
    // True from the start of NavDialogRun until its last callback has returned. It refuses a
    // nested run and is what lets NavAddCustomPopup add items.
    bool running = false;
    bool ran = false;
    // Full paths, empty after a cancel. A save has one, and that file need not exist yet.
    std::vector<std::string> chosen;
    // Whether a file of the chosen name was already there when the save was accepted.
    bool replacing = false;
    // Full paths, set by the caller through kNavCtlSetSelection or by the list as the user clicks.
    // Preview and TakeCallbackAccept work from it.
    std::vector<std::string> selection;
    // The custom area, as the event procedure and the dialog agreed, and its items.
    Rect customRect{0, 0, 0, 0};
    std::vector<DialogItemTemplate> customItems;
    std::vector<SInt16> customValues;  // check boxes: 1 checked; pop-ups: the entry from 1
    // The entries of the items that are pop-up menus, by item; empty for the other items.
    std::vector<std::vector<std::string>> customEntries;
    std::vector<bool> customPopups;
    // The preview pane: its procedure, its port while the dialog runs, and its calls.
    NavPreviewUPP previewProc = nullptr;
    WindowRef previewWindow = nullptr;
    Rect previewRect{0, 0, 0, 0};
    // Counted anew in each run, including the calls made with no single file to show.
    int previewCalls = 0;
};

namespace {

std::string Text(CFStringRef s) { return CFStringGetUTF8(s); }

// The kinds of file a save can offer: their names and the extension a name takes.
struct SaveKind {
    OSType type;
    const char* name;
    const char* extension;
    const char* other;  // another extension of the kind, or null
};
// The extensions are in lower case because ChooseSaveKind lowers the name's extension before
// comparing. A new entry must keep to that or it will never match.
constexpr SaveKind kSaveKinds[] = {
    {FOUR_CHAR_CODE("RIFF"), "Lumivar document", "rif", "riff"},
    {FOUR_CHAR_CODE("PNGf"), "PNG picture", "png", nullptr},
    {FOUR_CHAR_CODE("JPEG"), "JPEG picture", "jpg", "jpeg"},
};

// Null for a type outside the table, so callers test the result before using a name or extension.
const SaveKind* KindOf(OSType type) {
    for (const SaveKind& k : kSaveKinds)
        if (k.type == type) return &k;
    return nullptr;
}

std::string Lower(std::string s) {
    // The cast matters: tolower is undefined for negative values, which a plain char holds for the
    // bytes of a UTF-8 name beyond ASCII.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "PNG picture (*.png)"
std::string FilterOf(const SaveKind& k) {
    // With a second extension both patterns go inside the brackets: "JPEG picture (*.jpg *.jpeg)".
    std::string f = std::string(k.name) + " (*." + k.extension;
    if (k.other) f += std::string(" *.") + k.other;
    return f + ")";
}

// CFRetain and CFRelease must not be given null, and the option strings may be null, so they go
// through this function and ReleaseIf.
CFStringRef Retained(CFStringRef s) {
    if (s) CFRetain(s);
    return s;
}

void ReleaseIf(CFStringRef s) {
    if (s) CFRelease(s);
}

// stat follows symbolic links, so a link to a folder counts as one. A path that does not exist is
// neither a folder nor a file here.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// "/a/b.png" gives "b.png" and "/a/" gives an empty string, which Answered uses to refuse a save
// without a name.
std::string Leaf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b.png" gives "/a", "/b.png" gives "/", and a bare "b.png" gives ".", so the result can
// always be tested as a folder.
std::string Parent(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string TypeText(OSType t) {
    // The high byte comes first, so the code reads in the order it was written, as in 'PNGf'.
    return {'\'', char(t >> 24), char(t >> 16), char(t >> 8), char(t), '\''};
}

// The folder each kind of dialog (or preference key) ended in last.
std::map<UInt32, std::string>& Remembered() {
    // One map shared by the dialogs of the process. It lives in memory, so the remembered folders
    // last only as long as the program runs.
    static std::map<UInt32, std::string> folders;
    return folders;
}

UInt32 RememberKey(const OpaqueNavDialogRef& d) {
    // The high bit keeps the keys made from a dialog kind apart from preference keys below
    // 0x80000000. A preference key of 0 means none was given.
    return d.options.preferenceKey ? d.options.preferenceKey : 0x80000000u | UInt32(d.kind);
}

// Tries the location set by the caller, then the remembered folder, then HOME, then the root. The
// first two are tested on disk each time, because a folder may have gone since it was noted.
std::string StartFolder(const OpaqueNavDialogRef& d) {
    if (!d.location.empty() && IsFolder(d.location)) return d.location;
    auto found = Remembered().find(RememberKey(d));
    if (found != Remembered().end() && IsFolder(found->second)) return found->second;
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

// An open dialog that a callback accepted chooses the files it selected (the first alone when
// it takes one); whether that left anything chosen.
bool TakeCallbackAccept(OpaqueNavDialogRef& d) {
    if (!d.acceptAsked || d.kind != AskKind::GetFile) return false;
    // Rebuilt from the selection, so folders and files that no longer exist drop out. If nothing
    // is left the result is false and the run ends as a cancel.
    d.chosen.clear();
    for (const std::string& p : d.selection)
        if (IsFile(p)) d.chosen.push_back(p);
    // Without the multiple-files flag a selection of three files yields only the first, in
    // selection order.
    if (d.chosen.size() > 1 && !(d.options.optionFlags & kNavAllowMultipleFiles)) d.chosen.resize(1);
    return !d.chosen.empty();
}

// Whether the dialog lists the item: visible, of an accepted type, and passed by the filter.
bool Shows(const OpaqueNavDialogRef& d, const std::string& path) {
    // The tests that need only the name come first, and the caller's filter last, so the filter is
    // never asked about an item already refused.
    const std::string leaf = Leaf(path);
    if (!leaf.empty() && leaf[0] == '.' && !(d.options.optionFlags & kNavAllowInvisibleFiles))
        return false;
    // A save's partial file, whatever type it was given, is no document.
    if (FSIsReplacementTemporaryName(leaf)) return false;
    FSRef ref;
    Boolean folder = false;
    // The file calls return 0 for success, so a nonzero result here means the path cannot be
    // referred to and the item is hidden.
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, &folder)) return false;
    // Folders skip the type test, since otherwise a typed list would leave the user no way into
    // them. An empty type list accepts files of every type.
    if (!folder && !d.types.empty()) {
        FSCatalogInfo info{};
        if (FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr))
            return false;
        if (std::find(d.types.begin(), d.types.end(), info.finderInfo.fileType) == d.types.end())
            return false;
    }
    if (!d.filterProc) return true;
    // The filter gets the item as a file reference descriptor that lasts only for the call, being
    // disposed of right after it.
    AEDesc item;
    if (AECreateDesc(typeFSRef, &ref, sizeof ref, &item)) return false;
    Boolean shown = d.filterProc(&item, nullptr, d.clientData, kNavFilteringBrowserList);
    AEDisposeDesc(&item);
    return shown;
}

// Builds a fresh record for each message, with the dialog itself as its context so that the
// procedure can call back in. Whatever the procedure writes into the record is dropped; only
// NegotiateCustomArea reads an answer from it.
void Call(OpaqueNavDialogRef& d, NavEventCallbackMessage message, EventRecord* event = nullptr) {
    if (!d.eventProc) return;
    NavCBRec rec{};
    rec.version = 0;
    rec.context = &d;
    rec.userAction = d.action;
    rec.customRect = d.customRect;
    rec.window = d.previewWindow;
    rec.previewRect = d.previewRect;
    rec.eventData.event = event;
    d.eventProc(message, &rec, d.clientData);
}

// The pane drawn for the selection: by the preview procedure, or left white.
void Preview(OpaqueNavDialogRef& d) {
    if (!d.previewWindow || !d.previewProc) return;
    ++d.previewCalls;
    AEDesc item;
    AEInitializeDesc(&item);
    FSRef ref;
    // The descriptor is created by the last test of the chain, so it exists exactly when this is
    // true. That is why both handing it over and disposing of it depend on the same flag.
    const bool one = d.selection.size() == 1 && IsFile(d.selection[0]) &&
                     !FSPathMakeRef(reinterpret_cast<const UInt8*>(d.selection[0].c_str()), &ref,
                                    nullptr) &&
                     !AECreateDesc(typeFSRef, &ref, sizeof ref, &item);
    NavCBRec rec{};
    rec.context = &d;
    rec.window = d.previewWindow;
    rec.previewRect = d.previewRect;
    rec.customRect = d.customRect;
    rec.userAction = d.action;
    // Null tells the procedure there is no single file to show: nothing is selected, several items
    // are, or the one selected is a folder.
    rec.eventData.param = one ? &item : nullptr;
    // The procedure may switch the drawing port, as the erase below does, so the port in use
    // before is put back at the end.
    GrafPtr saved = CurrentPort();
    const bool drew = d.previewProc(&rec, d.clientData);
    if (one) AEDisposeDesc(&item);
    // When the procedure drew nothing the pane is erased, or the picture of the previous selection
    // would stay on show.
    if (!drew) {
        SetPortWindowPort(d.previewWindow);
        EraseRect(&d.previewRect);
    }
    SetPort(saved);
}

// The pane's pixels as the screen shows them.
std::vector<UInt32> PreviewPixels(const OpaqueNavDialogRef& d) {
    std::vector<UInt32> pixels;
    if (!d.previewWindow) return pixels;
    // The bounds' corner is added to each position below, since a pixel map's coordinates need not
    // start at 0, 0. The mask drops the top byte, leaving 0x00RRGGBB.
    const PixMap* pm = *GetPortPixMap(GetWindowPort(d.previewWindow));
    for (short v = 0; v < kNavPreviewHeight; ++v)
        for (short h = 0; h < kNavPreviewWidth; ++h)
            pixels.push_back(GetPixel32(pm, short(pm->bounds.left + h), short(pm->bounds.top + v)) &
                             0xFFFFFFu);
    return pixels;
}

// The widest and highest custom area the dialog gives.
constexpr short kCustomAreaMaxWidth = 800, kCustomAreaMaxHeight = 300;

// The size negotiation: the event procedure is offered an area and answers with the one it
// wants, until it accepts the offer; a procedure that never does gets the last offer.
void NegotiateCustomArea(OpaqueNavDialogRef& d) {
    if (!d.eventProc) return;
    // The first offer is empty, so a procedure that leaves the record alone accepts it in the
    // first round and the dialog gets no custom area.
    Rect offer{0, 0, 0, 0};
    // Asked for 400 by 100, the next round offers {0, 0, 100, 400}, and leaving that unchanged
    // settles it. A procedure that insists on 900 wide is offered 800 each time and gets 800 after
    // the eighth round.
    for (int round = 0; round < 8; ++round) {
        NavCBRec rec{};
        rec.context = &d;
        rec.customRect = offer;
        d.eventProc(kNavCBCustomize, &rec, d.clientData);
        const Rect& asked = rec.customRect;
        if (EqualRect(&asked, &offer)) break;
        // Only the size asked for counts: the next offer starts at 0, 0 again, and a rectangle
        // turned inside out becomes size 0.
        const short width = short(std::clamp<int>(asked.right - asked.left, 0, kCustomAreaMaxWidth));
        const short height =
            short(std::clamp<int>(asked.bottom - asked.top, 0, kCustomAreaMaxHeight));
        offer = Rect{0, 0, height, width};
    }
    d.customRect = offer;
}

// A click on a custom item, as the user's would come: a mouse-down at its middle.
void PressCustomItem(OpaqueNavDialogRef& d, short item) {
    // The item must be within 1 and the item count, which callers check first. The event is filled
    // in completely before Call, because the procedure may add items and so move the vector this
    // reference points into.
    const DialogItemTemplate& it = d.customItems[size_t(item - 1)];
    EventRecord e{};
    e.what = mouseDown;
    e.when = TickCount();
    e.where.h = short((it.bounds.left + it.bounds.right) / 2);
    e.where.v = short((it.bounds.top + it.bounds.bottom) / 2);
    Call(d, kNavCBEvent, &e);
}

bool IsPopup(const OpaqueNavDialogRef& d, size_t index) {
    // An index past the end is simply no pop-up, so callers may ask before they have checked the
    // range.
    return index < d.customPopups.size() && d.customPopups[index];
}

SInt16 CustomValue(const OpaqueNavDialogRef& d, size_t index) {
    // An item whose value was never set reads as 0.
    return index < d.customValues.size() ? d.customValues[index] : 0;
}

// A pop-up shows one of its entries, or none when it has none.
SInt16 PopupValue(SInt16 value, size_t entries) {
    // With three entries a value of 0 becomes 1 and 7 becomes 3. The count is capped at 32767 so
    // that the largest entry still fits an SInt16.
    return entries ? SInt16(std::clamp<int>(value, 1, int(std::min<size_t>(entries, 32767)))) : 0;
}

// Gives one line of text per item for the scripted answers to compare, such as: custom 2 pop-up "A
// | B" (1) at 10 20 30 120. The numbers after "at" are top, left, bottom and right.
std::vector<std::string> DescribeCustomItems(const OpaqueNavDialogRef& d) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < d.customItems.size(); ++i) {
        const DialogItemTemplate& it = d.customItems[i];
        const bool popup = IsPopup(d, i);
        std::string line = "custom " + std::to_string(i + 1) + " " +
                           (popup ? "pop-up" : DialogItemKindName(it.type));
        if (popup) {
            std::string entries;
            for (const std::string& e : d.customEntries[i]) entries += (entries.empty() ? "" : " | ") + e;
            line += " \"" + entries + "\" (" + std::to_string(CustomValue(d, i)) + ")";
        }
        if (!it.text.empty()) line += " \"" + it.text + "\"";
        // The mask takes off the disable flag, which shares the type field, so a disabled check
        // box is still recognised as one.
        if ((it.type & 0x7F) == kCheckBoxDialogItem && CustomValue(d, i)) line += " (checked)";
        if (it.type & itemDisable) line += " (disabled)";
        const Rect& b = it.bounds;
        line += " at " + std::to_string(b.top) + " " + std::to_string(b.left) + " " +
                std::to_string(b.bottom) + " " + std::to_string(b.right);
        lines.push_back(line);
    }
    return lines;
}

// Puts into words what the dialog would show, for the answerer to match. It reads the dialog as it
// stands after the start callback, so the names, selection and items set there are included.
Asked Question(const OpaqueNavDialogRef& d, const std::string& start) {
    Asked q;
    q.kind = d.kind;
    q.title = Text(d.options.windowTitle);
    if (q.title.empty()) q.title = Text(d.options.message);
    q.detail = "in " + start;
    if (d.kind == AskKind::PutFile) q.detail += ", named \"" + d.saveName + "\"";
    std::string types;
    for (OSType t : d.types) types += (types.empty() ? "" : " ") + TypeText(t);
    if (d.kind == AskKind::PutFile && d.fileType) types = TypeText(d.fileType);
    // The list of kinds a save offers replaces the single type given at creation.
    if (d.kind == AskKind::PutFile && !d.saveTypes.empty()) {
        types.clear();
        for (OSType t : d.saveTypes) types += (types.empty() ? "" : " ") + TypeText(t);
    }
    if (!types.empty()) q.lines.push_back("types " + types);
    if (!d.popupTypes.empty()) {
        std::string popup = "pop-up";
        for (size_t i = 0; i < d.popupTypes.size(); ++i)
            popup += (i ? " | " : " ") + d.popupTypes[i];
        q.lines.push_back(popup);
    }
    if (!Text(d.options.message).empty()) q.lines.push_back(Text(d.options.message));
    if (!d.selection.empty()) {
        std::string selected = "selected";
        for (const std::string& p : d.selection) selected += " " + p;
        q.lines.push_back(selected);
    }
    for (const std::string& line : DescribeCustomItems(d)) q.lines.push_back(line);
    return q;
}

// Another entry of the type pop-up picked: the event procedure is told of it.
void PickPopupType(OpaqueNavDialogRef& d, size_t entry) {
    // Picking the entry already shown is no change, so the event procedure hears nothing of it.
    if (entry >= d.popupTypes.size() || entry == d.popupType) return;
    // Stored before the procedure is looked for, so the pick holds for a dialog that has none.
    d.popupType = entry;
    if (!d.eventProc) return;
    NavMenuItemSpec spec{};
    spec.menuCreator = FOUR_CHAR_CODE("extn");
    // The menu type carries the entry's index from 0, not a file type, so the procedure can tell
    // entries apart without comparing names.
    spec.menuType = OSType(entry);
    const std::string& name = d.popupTypes[entry];
    // A Pascal string: the length byte first, then the bytes. "PNG" is stored as 3, P, N, G, and a
    // longer name is cut at 255 bytes.
    spec.menuItemName[0] = UInt8(std::min<size_t>(name.size(), 255));
    std::memcpy(spec.menuItemName + 1, name.data(), spec.menuItemName[0]);
    NavCBRec rec{};
    rec.context = &d;
    rec.userAction = d.action;
    rec.customRect = d.customRect;
    rec.eventData.param = &spec;
    d.eventProc(kNavCBPopupMenuSelect, &rec, d.clientData);
}

// The scripted answer, checked as the dialog would check the user's choice.
bool Answered(OpaqueNavDialogRef& d, DialogAnswering& answerer, const std::string& start) {
    // Plays the answer in a fixed order: clicks, type pop-up, custom pop-ups, then cancel or the
    // paths. Each step may change through the callbacks what the next one finds. False means no
    // choice, whether the script failed, cancelled or had no answer.
    Answer a;
    if (!answerer.Take(Question(d, start), &a)) return false;
    // Custom items are pressed first, as the user would before choosing.
    for (short item : a.clicks) {
        // The item count is read afresh for each click, since an earlier press may have added
        // items. This test also keeps the index within range for PressCustomItem, which does not
        // check it.
        if (item < 1 || size_t(item) > d.customItems.size() ||
            (d.customItems[size_t(item - 1)].type & itemDisable)) {
            answerer.Fail("custom item " + std::to_string(item) + " cannot be pressed");
            return false;
        }
        PressCustomItem(d, item);
        // A press that ended the dialog stops the script here, and the remaining clicks, picks and
        // paths are not used.
        if (d.endAsked) {
            if (TakeCallbackAccept(d)) {
                answerer.Note("accepted by custom item " + std::to_string(item) + ": chose " +
                              d.chosen[0]);
                return true;
            }
            answerer.Note("ended by custom item " + std::to_string(item));
            return false;
        }
    }
    // A negative entry means the script leaves the type pop-up alone.
    if (a.popUpEntry >= 0) {
        if (size_t(a.popUpEntry) >= d.popupTypes.size()) {
            answerer.Fail("no pop-up entry " + std::to_string(a.popUpEntry));
            return false;
        }
        PickPopupType(d, size_t(a.popUpEntry));
    }
    // The custom pop-ups' picks, once the type picked has set which of them take picks.
    for (const auto& [item, entry] : a.customPicks) {
        // For item 0 this wraps to a huge index, which does no harm because the test for item < 1
        // comes first in the condition below.
        const size_t index = size_t(item - 1);
        if (item < 1 || !IsPopup(d, index) || (d.customItems[index].type & itemDisable) ||
            entry < 1 || size_t(entry) > d.customEntries[index].size()) {
            answerer.Fail("custom item " + std::to_string(item) + " has no entry " +
                          std::to_string(entry) + " to pick");
            return false;
        }
        d.customValues[index] = entry;
    }
    // A cancel comes after the clicks and picks, so their effects on the custom area can still be
    // recorded.
    if (a.cancel) {
        // What the clicks left in the area is part of what was shown.
        if (!a.clicks.empty() || !a.customPicks.empty()) answerer.ShownAfter(DescribeCustomItems(d));
        answerer.Note("cancelled");
        return false;
    }
    // A save answered with a folder keeps the name the dialog shows.
    if (d.kind == AskKind::PutFile && a.paths.size() == 1 && !a.paths[0].empty() &&
        a.paths[0].back() == '/')
        a.paths[0] += d.saveName;
    if (a.paths.empty()) {
        answerer.Fail("the answer names nothing");
        return false;
    }
    switch (d.kind) {
        case AskKind::GetFile:
            // Enforces the limit the screen dialog gets through run.multiple, so a script cannot
            // choose more files than a user could.
            if (a.paths.size() > 1 && !(d.options.optionFlags & kNavAllowMultipleFiles)) {
                answerer.Fail("the dialog takes one file");
                return false;
            }
            for (const std::string& p : a.paths)
                if (!IsFile(p) || !Shows(d, p)) {
                    answerer.Fail("\"" + p + "\" is not a file the dialog shows");
                    return false;
                }
            break;
        case AskKind::PutFile:
            // The file itself need not exist, only its folder. "/a/" answered while the dialog
            // holds no name still has an empty leaf here and is refused.
            if (Leaf(a.paths[0]).empty() || !IsFolder(Parent(a.paths[0]))) {
                answerer.Fail("\"" + a.paths[0] + "\" is not a name in an existing folder");
                return false;
            }
            a.paths.resize(1);
            break;
        default:
            // A folder to choose must also pass Shows, so the caller's filter can refuse it.
            if (!IsFolder(a.paths[0]) || !Shows(d, a.paths[0])) {
                answerer.Fail("\"" + a.paths[0] + "\" is not a folder the dialog shows");
                return false;
            }
            a.paths.resize(1);
            break;
    }
    // Stored before the selection callbacks below.
    d.chosen = a.paths;
    // The files chosen are selected in the list first, as the user's clicks would: the dialog's
    // own area shows what it tells of them.
    if (d.kind == AskKind::GetFile) {
        // Each earlier path is selected alone and announced, so the event procedure goes through
        // the same changes as when a user clicks from file to file.
        for (const std::string& earlier : a.selectedFirst) {
            d.selection = {earlier};
            Call(d, kNavCBSelectEntry);
        }
        d.selection = a.paths;
        Call(d, kNavCBSelectEntry);
        // Drawn after the event procedure has heard of the selection, the same order as on screen.
        // The custom items are described last so that the text includes what both callbacks
        // changed.
        Preview(d);
        answerer.ShownAfter(DescribeCustomItems(d));
    }
    answerer.Note("chose " + a.paths[0]);
    return true;
}

// The dialog as the window system shows it, its custom area drawn with it; whether a choice
// was made (then in d.chosen).
bool RunOnScreen(OpaqueNavDialogRef& d, const std::string& start) {
    // The callbacks below hold the dialog by pointer, not a copy, because presses, picks and
    // selections change it while it is on screen and each later call must see the new state.
    OpaqueNavDialogRef* dp = &d;
    NavRun run;
    run.kind = d.kind;
    run.title = Text(d.options.windowTitle);
    run.message = Text(d.options.message);
    run.location = start;
    run.saveName = d.saveName;
    run.multiple = d.options.optionFlags & kNavAllowMultipleFiles;
    run.confirmReplace = !(d.options.optionFlags & kNavDontConfirmReplacement);
    run.showInvisible = d.options.optionFlags & kNavAllowInvisibleFiles;
    run.shows = [dp](const std::string& path) { return Shows(*dp, path); };
    run.selection = d.selection;
    run.areaWidth = short(d.customRect.right - d.customRect.left);
    run.areaHeight = short(d.customRect.bottom - d.customRect.top);
    // Built anew at each read, so text, values and items changed by the event procedure appear at
    // the next refresh.
    run.items = [dp] {
        std::vector<NavRun::Item> items;
        for (size_t i = 0; i < dp->customItems.size(); ++i) {
            const DialogItemTemplate& it = dp->customItems[i];
            NavRun::Item item;
            item.number = short(i + 1);
            item.kind = short(it.type & 0x7F);
            item.text = it.text;
            // Item bounds are kept in the dialog's coordinates, while the area is drawn from its
            // own corner. With the area's top at 50, an item at 60 is shown at 10.
            item.top = short(it.bounds.top - dp->customRect.top);
            item.left = short(it.bounds.left - dp->customRect.left);
            item.bottom = short(it.bounds.bottom - dp->customRect.top);
            item.right = short(it.bounds.right - dp->customRect.left);
            item.enabled = !(it.type & itemDisable);
            item.value = CustomValue(*dp, i);
            if (IsPopup(*dp, i)) {
                item.popup = true;
                item.entries = dp->customEntries[i];
            }
            items.push_back(item);
        }
        return items;
    };
    run.press = [dp](short item) {
        // An unknown item ends nothing. For a known one endAsked is read only after the press,
        // since it is the event procedure that sets it.
        if (item < 1 || size_t(item) > dp->customItems.size()) return false;
        PressCustomItem(*dp, item);
        return dp->endAsked;
    };
    run.pick = [dp](short item, short entry) {
        const size_t index = size_t(item - 1);
        // The pick changes only the stored value and sends no message; the caller learns of it by
        // asking for the item's value.
        if (item >= 1 && IsPopup(*dp, index))
            dp->customValues[index] = PopupValue(entry, dp->customEntries[index].size());
    };
    run.entered = [dp](const std::string& folder) { dp->shownFolder = folder; };
    run.selected = [dp](const std::string& path) {
        // Cleared first, so a report of no file, or of a folder, leaves nothing selected for
        // Preview.
        dp->selection.clear();
        if (!path.empty()) dp->selection.push_back(path);
        Call(*dp, kNavCBSelectEntry);
        Preview(*dp);
    };
    if (d.previewWindow) {
        run.previewWidth = kNavPreviewWidth;
        run.previewHeight = kNavPreviewHeight;
        run.previewPixels = [dp] { return PreviewPixels(*dp); };
    }
    for (OSType t : d.saveTypes)
        if (const SaveKind* k = KindOf(t)) run.nameFilters.push_back(FilterOf(*k));
    run.chosenFilter = int(d.saveType);
    // The type pop-up shows in the custom area when the dialog has no kinds of its own; picking
    // an entry gives a save's name its type's extension at once, and lists an open's files
    // again through its filter.
    if (d.saveTypes.empty() && !d.popupTypes.empty()) {
        run.popup = d.popupTypes;
        run.popupChosen = int(d.popupType);
        run.pickPopup = [dp](int entry) {
            if (entry >= 0) PickPopupType(*dp, size_t(entry));
            // Read after PickPopupType returns, because the event procedure may have set a new
            // name in answer to the pick. An open dialog has no name and gives an empty string.
            return dp->kind == AskKind::PutFile ? dp->saveName : std::string();
        };
    }
    // All three must hold: the dialog was shown, the user accepted, and at least one path came
    // back. The line that follows and NavDialogRun rely on the first path being there.
    bool accepted = RunNavDialogOnScreen(run) && run.accepted && !run.paths.empty();
    if (accepted) d.chosen = run.paths;
    // A custom button's press may have accepted what it selected.
    if (!accepted && d.endAsked) accepted = TakeCallbackAccept(d);
    // The filter is kept even after a cancel, and only when it is a valid index into the kinds
    // offered.
    if (run.chosenFilter >= 0 && size_t(run.chosenFilter) < d.saveTypes.size())
        d.saveType = size_t(run.chosenFilter);
    return accepted;
}

// The kind of a saved file is its name's extension when that is one the save offers; a name
// without an extension takes the chosen kind's.
void ChooseSaveKind(OpaqueNavDialogRef& d) {
    // With PNG chosen, "Photo" becomes "Photo.png", while "Photo.JPG" switches to the JPEG kind if
    // the save offers it and keeps its name.
    if (d.saveTypes.empty() || d.chosen.empty()) return;
    std::string& path = d.chosen[0];
    const std::string leaf = Leaf(path);
    const size_t dot = leaf.rfind('.');
    // A dot at the very start marks a hidden name, not an extension, so ".png" counts as having
    // none.
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : Lower(leaf.substr(dot + 1));
    for (size_t i = 0; i < d.saveTypes.size(); ++i)
        if (const SaveKind* k = KindOf(d.saveTypes[i]);
            k && !ext.empty() && (ext == k->extension || (k->other && ext == k->other))) {
            d.saveType = i;
            return;
        }
    // An extension that belongs to none of the offered kinds is left as typed, and the kind chosen
    // before stays.
    if (!ext.empty()) return;
    if (const SaveKind* k = KindOf(d.saveTypes[std::min(d.saveType, d.saveTypes.size() - 1)]))
        path += std::string(".") + k->extension;
}

// The creation shared by the three kinds of dialog. The caller's pointer is cleared first and set
// only at the end.
OSStatus Create(AskKind kind, const NavDialogCreationOptions* options, NavEventUPP eventProc,
                NavObjectFilterUPP filterProc, void* clientData, NavDialogRef* outDialog) {
    if (!outDialog) return paramErr;
    *outDialog = nullptr;
    auto* d = new OpaqueNavDialogRef;
    d->kind = kind;
    if (options) {
        // This copies the string references and not the strings, so each is retained below. The
        // caller may then release its own, and NavDialogDispose gives these back.
        d->options = *options;
    } else {
        NavGetDefaultDialogCreationOptions(&d->options);
    }
    for (CFStringRef* s :
         {&d->options.clientName, &d->options.windowTitle, &d->options.actionButtonLabel,
          &d->options.cancelButtonLabel, &d->options.saveFileName, &d->options.message})
        *s = Retained(*s);
    d->saveName = Text(d->options.saveFileName);
    d->eventProc = eventProc;
    d->filterProc = filterProc;
    d->clientData = clientData;
    *outDialog = d;
    return noErr;
}

}  // namespace

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions) {
    if (!outOptions) return paramErr;
    *outOptions = NavDialogCreationOptions{};
    outOptions->optionFlags = kNavDefaultNavDlogOptions;
    outOptions->location = Point{-1, -1};
    outOptions->modality = kWindowModalityAppModal;
    return noErr;
}

OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions* inOptions,
                                NavTypeListHandle inTypeList, NavEventUPP inEventProc,
                                NavPreviewUPP inPreviewProc, NavObjectFilterUPP inFilterProc,
                                void* inClientData, NavDialogRef* outDialog) {
    OSStatus err =
        Create(AskKind::GetFile, inOptions, inEventProc, inFilterProc, inClientData, outDialog);
    if (!err) (*outDialog)->previewProc = inPreviewProc;
    // A missing or emptied list is no error: the dialog then has no types and lists files of every
    // type.
    if (err || !inTypeList || !*inTypeList) return err;
    const NavTypeList* list = *inTypeList;
    // The types are copied, so the dialog does not hold on to the caller's handle.
    for (short i = 0; i < list->osTypeCount; ++i) (*outDialog)->types.push_back(list->osType[i]);
    return noErr;
}

OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* inOptions, OSType inFileType,
                                OSType inFileCreator, NavEventUPP inEventProc, void* inClientData,
                                NavDialogRef* outDialog) {
    // A save takes no filter procedure, so Shows would judge by name alone here.
    OSStatus err =
        Create(AskKind::PutFile, inOptions, inEventProc, nullptr, inClientData, outDialog);
    if (err) return err;
    (*outDialog)->fileType = inFileType;
    (*outDialog)->fileCreator = inFileCreator;
    return noErr;
}

OSStatus NavDialogSetSaveFileTypes(NavDialogRef d, const OSType* types, short count) {
    // Null names are accepted only with a count of 0 or less, which clears the list.
    if (!d || d->kind != AskKind::PutFile || (count > 0 && !types)) return paramErr;
    d->saveTypes.assign(types, types + std::max<short>(count, 0));
    d->saveType = 0;
    // Starts at the kind the dialog was created with, or at the first when that is not among them.
    // If it is listed twice, the last one wins.
    for (size_t i = 0; i < d->saveTypes.size(); ++i)
        if (d->saveTypes[i] == d->fileType) d->saveType = i;
    return noErr;
}

OSStatus NavDialogSetPopupTypes(NavDialogRef d, const CFStringRef* names, short count,
                                short selected) {
    if (!d || (d->kind != AskKind::PutFile && d->kind != AskKind::GetFile) || (count > 0 && !names))
        return paramErr;
    d->popupTypes.clear();
    for (short i = 0; i < count; ++i) d->popupTypes.push_back(Text(names[i]));
    // A selected entry outside the list falls back to the first. The event procedure is not told,
    // unlike for a pick by the user.
    d->popupType = selected >= 0 && selected < count ? size_t(selected) : 0;
    return noErr;
}

OSType NavDialogGetSaveFileType(NavDialogRef d) {
    if (!d) return 0;
    // Before any kinds are set, the type given at creation is the answer. Afterwards it is the
    // kind last chosen, so it is worth asking for only after the run.
    if (d->saveTypes.empty()) return d->fileType;
    return d->saveTypes[std::min(d->saveType, d->saveTypes.size() - 1)];
}

OSStatus NavCreateChooseFolderDialog(const NavDialogCreationOptions* inOptions,
                                     NavEventUPP inEventProc, NavObjectFilterUPP inFilterProc,
                                     void* inClientData, NavDialogRef* outDialog) {
    return Create(AskKind::ChooseFolder, inOptions, inEventProc, inFilterProc, inClientData,
                  outDialog);
}

OSStatus NavDialogRun(NavDialogRef d) {
    if (!d) return paramErr;
    // The callbacks run inside this function, so a callback that tries to run the same dialog
    // again is turned away here.
    if (d->running) return kNavWrongDialogStateErr;
    d->running = true;
    d->chosen.clear();
    d->endAsked = false;
    d->acceptAsked = false;
    d->shownFolder.clear();
    // Cleared before the negotiation, since the callbacks from there on add the items of this run.
    // Clearing later would throw them away.
    d->customItems.clear();
    d->customValues.clear();
    d->customEntries.clear();
    d->customPopups.clear();
    NegotiateCustomArea(*d);
    d->previewCalls = 0;
    // The pane exists only for open dialogs that have a preview procedure and allow previews.
    if (d->kind == AskKind::GetFile && d->previewProc &&
        (d->options.optionFlags & kNavAllowPreviews)) {
        d->previewRect = Rect{0, 0, kNavPreviewHeight, kNavPreviewWidth};
        // If the window cannot be made the dialog still runs, without a pane: the preview code
        // tests this pointer.
        if (CreateNewWindow(kDocumentWindowClass, 0, &d->previewRect, &d->previewWindow))
            d->previewWindow = nullptr;
    }
    Call(*d, kNavCBStart);
    if (d->previewWindow) {
        Call(*d, kNavCBAdjustPreview);
        Preview(*d);
    }
    // Worked out after the start callback, which may have set the location through
    // kNavCtlSetLocation.
    const std::string start = StartFolder(*d);
    d->shownFolder = start;
    bool accepted = false;
    if (d->endAsked) {
        // A callback ended it before it showed.
        accepted = TakeCallbackAccept(*d);
    } else if (DialogAnswering* answerer = DialogAnswering::Current()) {
        // An answer left to input shows the dialog and takes the input the test injects.
        const Answer* next = answerer->Peek();
        // Both the mode and the kind must fit; otherwise Answered takes the question and deals
        // with the answer.
        if (next && next->byInput && next->kind == d->kind) {
            // Takes the answer off the script before the dialog shows. Its contents are not
            // needed, as the choice comes from the injected input.
            answerer->Take(Question(*d, start), nullptr);
            accepted = RunOnScreen(*d, start);
            answerer->Note(accepted ? "chose " + d->chosen[0] : "cancelled");
        } else {
            accepted = Answered(*d, *answerer, start);
        }
    } else {
        accepted = RunOnScreen(*d, start);
    }
    if (accepted) {
        // Comes first because it may add an extension: "Photo" can become "Photo.png", and the
        // name, the replacing flag and the reply must all speak of that file.
        if (d->kind == AskKind::PutFile) ChooseSaveKind(*d);
        if (d->kind == AskKind::PutFile) {
            d->saveName = Leaf(d->chosen[0]);
            d->replacing = IsFile(d->chosen[0]);
        }
        // A chosen folder is remembered itself, so the next dialog opens inside it; for files it
        // is the folder that holds them.
        Remembered()[RememberKey(*d)] =
            d->kind == AskKind::ChooseFolder ? d->chosen[0] : Parent(d->chosen[0]);
        d->action = d->kind == AskKind::GetFile   ? kNavUserActionOpen
                    : d->kind == AskKind::PutFile ? kNavUserActionSaveAs
                                                  : kNavUserActionChoose;
    } else {
        d->chosen.clear();
        d->action = kNavUserActionCancel;
    }
    // The action is set before these calls because each record carries it. They come in this order
    // whatever the outcome, with only the first message differing.
    Call(*d, accepted ? kNavCBAccept : kNavCBCancel);
    Call(*d, kNavCBUserAction);
    Call(*d, kNavCBTerminate);
    // The window goes only after the last callback, so the procedure can still use the pane while
    // it is being told of the end.
    DisposeWindow(d->previewWindow);
    d->previewWindow = nullptr;
    d->running = false;
    d->ran = true;
    return noErr;
}

NavUserAction NavDialogGetUserAction(NavDialogRef d) { return d ? d->action : kNavUserActionNone; }

OSStatus NavDialogGetReply(NavDialogRef d, NavReplyRecord* outReply) {
    if (!d || !outReply) return paramErr;
    *outReply = NavReplyRecord{};
    // The record is blank before any check that can fail, so after an early error there is still a
    // well-formed selection to dispose of.
    AEInitializeDesc(&outReply->selection);
    if (!d->ran) return kNavWrongDialogStateErr;
    OSErr err = AECreateList(nullptr, 0, false, &outReply->selection);
    if (err) return err;
    // A cancelled run gives an empty list and no error. The record is not marked valid, which is
    // what the caller has to test.
    if (d->chosen.empty()) return noErr;
    std::vector<std::string> items = d->chosen;
    // A save's selection is the folder; the name comes apart.
    if (d->kind == AskKind::PutFile) items = {Parent(d->chosen[0])};
    for (const std::string& p : items) {
        FSRef ref;
        // Index 0 appends to the list, which keeps the order of the choice. If an item fails, the
        // half-built reply is released at once.
        if ((err = FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), &ref, nullptr)) ||
            (err = AEPutPtr(&outReply->selection, 0, typeFSRef, &ref, sizeof ref))) {
            NavDisposeReply(outReply);
            return err;
        }
    }
    outReply->validRecord = true;
    if (d->kind == AskKind::PutFile) {
        outReply->replacing = d->replacing;
        // This string belongs to the reply and goes with NavDisposeReply.
        outReply->saveFileName =
            CFStringCreateWithCString(nullptr, d->saveName.c_str(), kCFStringEncodingUTF8);
    }
    return noErr;
}

OSStatus NavDisposeReply(NavReplyRecord* inReply) {
    if (!inReply) return paramErr;
    AEDisposeDesc(&inReply->selection);
    ReleaseIf(inReply->saveFileName);
    // Cleared so that a second call does not release the same string again.
    inReply->saveFileName = nullptr;
    inReply->validRecord = false;
    return noErr;
}

void NavDialogDispose(NavDialogRef d) {
    if (!d) return;
    // These are the strings retained in Create, together with the one last given out by
    // NavDialogGetSaveFileName.
    for (CFStringRef s : {d->options.clientName, d->options.windowTitle,
                          d->options.actionButtonLabel, d->options.cancelButtonLabel,
                          d->options.saveFileName, d->options.message, d->saveNameRef})
        ReleaseIf(s);
    delete d;
}

CFStringRef NavDialogGetSaveFileName(NavDialogRef d) {
    if (!d || d->kind != AskKind::PutFile) return nullptr;
    // The dialog owns the string it returns. It lasts until the next call here or until disposal,
    // so a caller that needs it longer must retain it.
    ReleaseIf(d->saveNameRef);
    d->saveNameRef = CFStringCreateWithCString(nullptr, d->saveName.c_str(), kCFStringEncodingUTF8);
    return d->saveNameRef;
}

OSStatus NavDialogSetSaveFileName(NavDialogRef d, CFStringRef inFileName) {
    if (!d || d->kind != AskKind::PutFile) return paramErr;
    d->saveName = Text(inFileName);
    return noErr;
}

// The way callbacks read and change the dialog. What parms points to depends on the selector, and
// nothing checks the pointer's real type, so caller and case must agree.
OSErr NavCustomControl(NavDialogRef d, NavCustomControlMessage selector, void* parms) {
    if (!d) return paramErr;
    switch (selector) {
        case kNavCtlSetLocation: {
            const AEDesc* desc = static_cast<const AEDesc*>(parms);
            FSRef ref;
            if (!desc || AEGetDescData(desc, &ref, sizeof ref) || desc->descriptorType != typeFSRef)
                return paramErr;
            // Ends the path within its buffer, because the next line reads it as a C string.
            ref.path[sizeof ref.path - 1] = 0;
            d->location = ref.path;
            return noErr;
        }
        case kNavCtlGetLocation: {
            AEDesc* desc = static_cast<AEDesc*>(parms);
            if (!desc) return paramErr;
            FSRef ref;
            // While it runs, the folder its list shows now.
            const std::string folder =
                d->running && IsFolder(d->shownFolder) ? d->shownFolder : StartFolder(*d);
            OSErr err = FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &ref, nullptr);
            return err ? err : AECreateDesc(typeFSRef, &ref, sizeof ref, desc);
        }
        case kNavCtlSetEditFileName: {
            const UInt8* name = static_cast<const UInt8*>(parms);
            if (!name || d->kind != AskKind::PutFile) return paramErr;
            // A Pascal string: the first byte is the length, so 3, a, b, c sets "abc".
            d->saveName.assign(reinterpret_cast<const char*>(name + 1), name[0]);
            return noErr;
        }
        case kNavCtlGetEditFileName: {
            UInt8* name = static_cast<UInt8*>(parms);
            if (!name || d->kind != AskKind::PutFile) return paramErr;
            // The length must fit one byte, so at most 255 bytes are given. The caller's buffer
            // needs room for those and the length byte.
            size_t n = std::min<size_t>(d->saveName.size(), 255);
            name[0] = UInt8(n);
            std::memcpy(name + 1, d->saveName.data(), n);
            return noErr;
        }
        case kNavCtlSetSelection: {
            const AEDescList* list = static_cast<const AEDescList*>(parms);
            long count = 0;
            if (!list || AECountItems(list, &count)) return paramErr;
            // Collected apart and stored at the end, so one bad item leaves the earlier selection
            // as it was.
            std::vector<std::string> paths;
            for (long i = 1; i <= count; ++i) {
                FSRef ref;
                if (AEGetNthPtr(list, i, typeFSRef, nullptr, nullptr, &ref, sizeof ref, nullptr))
                    return paramErr;
                ref.path[sizeof ref.path - 1] = 0;
                paths.push_back(ref.path);
            }
            d->selection = paths;
            return noErr;
        }
        case kNavCtlGetSelection: {
            AEDescList* list = static_cast<AEDescList*>(parms);
            if (!list) return paramErr;
            if (OSErr err = AECreateList(nullptr, 0, false, list)) return err;
            for (const std::string& p : d->selection) {
                FSRef ref;
                // A path that can no longer be referred to is left out and does not fail the whole
                // request.
                if (FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), &ref, nullptr)) continue;
                if (OSErr err = AEPutPtr(list, 0, typeFSRef, &ref, sizeof ref)) return err;
            }
            return noErr;
        }
        case kNavCtlAddControlList: {
            Handle items = static_cast<Handle>(parms);
            // Parsed into a separate list first, so items that cannot be read leave the dialog
            // unchanged.
            std::vector<DialogItemTemplate> added;
            if (!items || !*items ||
                !ParseItemList(reinterpret_cast<const UInt8*>(*items), size_t(GetHandleSize(items)),
                               added))
                return paramErr;
            for (DialogItemTemplate& it : added) {
                // The bounds in the list are relative to the custom area and become dialog
                // coordinates here. RunOnScreen takes the same offset off again. New items are
                // numbered on from those already there.
                OffsetRect(&it.bounds, d->customRect.left, d->customRect.top);
                d->customItems.push_back(it);
            }
            d->customEntries.resize(d->customItems.size());
            // Entries and pop-up marks grow with the items, so that an index valid for one is
            // valid for the other.
            d->customPopups.resize(d->customItems.size(), false);
            return noErr;
        }
        case kNavCtlGetFirstControlID: {
            SInt16* first = static_cast<SInt16*>(parms);
            if (!first) return paramErr;
            *first = 1;
            return noErr;
        }
        case kNavCtlIsPreviewShowing: {
            Boolean* showing = static_cast<Boolean*>(parms);
            if (!showing) return paramErr;
            *showing = d->previewWindow != nullptr;
            return noErr;
        }
        case kNavCtlCancel:
        case kNavCtlAccept:
        case kNavCtlTerminate:
            // An open dialog accepted from a callback chooses the files it selected; any other
            // end before a choice is a cancel.
            d->endAsked = true;
            // Only notes the request; the running code looks at the flags once the callback has
            // returned. A save or folder dialog never counts as accepted this way.
            d->acceptAsked = selector == kNavCtlAccept && d->kind == AskKind::GetFile;
            return noErr;
        default:
            return paramErr;
    }
}

WindowRef NavDialogGetPreviewWindow(NavDialogRef d) { return d ? d->previewWindow : nullptr; }

int NavDialogPreviewCalls(NavDialogRef d) { return d ? d->previewCalls : 0; }

OSErr NavGetCustomItemBounds(NavDialogRef d, SInt16 item, Rect* bounds) {
    // Items count from 1. The bounds handed back are in the dialog's coordinates, as the click
    // events are.
    if (!d || !bounds || item < 1 || size_t(item) > d->customItems.size()) return paramErr;
    *bounds = d->customItems[size_t(item - 1)].bounds;
    return noErr;
}

OSErr NavSetCustomItemBounds(NavDialogRef d, SInt16 item, const Rect* bounds) {
    if (!d || !bounds || item < 1 || size_t(item) > d->customItems.size()) return paramErr;
    d->customItems[size_t(item - 1)].bounds = *bounds;
    return noErr;
}

OSErr NavSetCustomItemState(NavDialogRef d, SInt16 item, bool enabled, SInt16 value) {
    if (!d || item < 1 || size_t(item) > d->customItems.size()) return paramErr;
    DialogItemTemplate& it = d->customItems[size_t(item - 1)];
    // Only the disable flag changes, and the kind in the other bits of the type stays.
    it.type = short(enabled ? it.type & ~itemDisable : it.type | itemDisable);
    // Items added from a control list have no stored value yet, so the vector grows here, with 0
    // for the others, before it is written.
    if (d->customValues.size() < d->customItems.size()) d->customValues.resize(d->customItems.size());
    const size_t index = size_t(item - 1);
    d->customValues[index] = IsPopup(*d, index) ? PopupValue(value, d->customEntries[index].size()) : value;
    return noErr;
}

OSErr NavAddCustomPopup(NavDialogRef d, const Rect* bounds, const std::vector<std::string>& entries,
                        SInt16 value, SInt16* item) {
    // Allowed only while the dialog runs, because the start of a run clears the items. The limit
    // keeps the new item's number within an SInt16.
    if (!d || !bounds || !item || !d->running || d->customItems.size() >= 32767) return paramErr;
    DialogItemTemplate it;
    it.bounds = *bounds;
    it.type = kResourceControlDialogItem;
    d->customItems.push_back(it);
    // All the parallel vectors are brought to the new length first, since earlier items may have
    // no value stored, and the last index is then filled in each.
    d->customValues.resize(d->customItems.size());
    d->customEntries.resize(d->customItems.size());
    d->customPopups.resize(d->customItems.size(), false);
    const size_t index = d->customItems.size() - 1;
    d->customEntries[index] = entries;
    d->customPopups[index] = true;
    d->customValues[index] = PopupValue(value, entries.size());
    *item = SInt16(index + 1);
    return noErr;
}

SInt16 NavGetCustomItemValue(NavDialogRef d, SInt16 item) {
    if (!d || item < 1 || size_t(item) > d->customItems.size()) return 0;
    // A value of 0 can mean an unchecked box, an empty pop-up or an item whose value was never
    // set.
    return CustomValue(*d, size_t(item - 1));
}

OSErr NavSetCustomItemText(NavDialogRef d, SInt16 item, const std::string& text) {
    if (!d || item < 1 || size_t(item) > d->customItems.size()) return paramErr;
    d->customItems[size_t(item - 1)].text = text;
    return noErr;
}

SInt16 NavGetCustomItemType(NavDialogRef d, SInt16 item) {
    if (!d || item < 1 || size_t(item) > d->customItems.size()) return 0;
    // The full type is returned with the disable flag in it, so a caller comparing kinds has to
    // mask that off.
    return d->customItems[size_t(item - 1)].type;
}
