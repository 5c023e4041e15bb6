/*
 * Runs the modal dialogs for choosing, playing, deleting, importing and exporting scripts, and
 * connects them to the record and play commands. slib_dialog builds its window afresh on each
 * pass: a button that needs another dialog sets what comes next, the window is disposed, that work
 * runs, and the loop usually opens the library again. The list's drawing and event callbacks reach
 * the open list through gShown, so it is set only while that list exists. gCurrentScript carries
 * the chosen script between dialogs, import and recording. Playback started here holds the menus
 * in modal state until playback_menus_released.
 */
#include "app/dialogs/ScriptLibraryDialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/dialogs/Alerts.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/files/FileDialogs.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/FileDialogLocations.h"
#include "app/workspace/PreferenceRecords.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/files/Files.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/system/Sound.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Lists.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/palette/ScriptControls.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"

namespace {

constexpr short kLibraryDialog = 57;
constexpr short kNameDialog = 58;
constexpr short kInfoDialog = 84;
constexpr short kOptionsDialog = 135, kCarryItemsBox = 7;
constexpr short kNoListAlert = 11;
constexpr short kIntervalAlert = 13;
constexpr short kNameTakenAlert = 83;
constexpr short kNoDialogAlert = 217;
constexpr short kBackgroundName = 533;
constexpr short kLibraryPrompt = 179;
constexpr short kPlaybackTitle = 158;
constexpr short kExportPrompt = 231;
constexpr short kImportPrompt = 240;
constexpr short kUntitled = 6;
constexpr UInt64 kNewScriptFileBytes = 1000;

// Item numbers in the library dialog's resource. The event filter also returns kPlay and kList
// itself, so these values tie the resource, the filter and the switch in slib_dialog together.
enum : DialogItemIndex {
    kPlay = 1, kCancel = 2, kDelete = 3, kInfo = 4, kOtherLibrary = 5, kList = 6,
    kLibraryName = 7, kImport = 8, kExport = 9, kSize = 11,
};

// Id of the script selected when the library opens, with -1 for none. It is set by a choice, an
// import or the end of a recording, and goes back to -1 when that script is deleted from the
// dialog or another library is opened.
short gCurrentScript = -1;
void (*gDialogObserver)(DialogRef) = nullptr;

// Reads an item of string list 1 and turns its length byte and characters into a std::string; a
// string that can't be fetched gives an empty result.
std::string index_string(short item) {
    Str255 s;
    if (!GetIndexString(s, 1, item)) return {};
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Writes a length byte followed by the characters, so out needs up to 256 bytes. Longer text is
// cut, since the length must fit one byte: 300 characters become 255.
void pascal(const std::string& text, unsigned char* out) {
    const size_t n = text.size() > 255 ? 255 : text.size();
    out[0] = UInt8(n);
    std::memcpy(out + 1, text.data(), n);
}

void set_item_text(DialogRef d, DialogItemIndex item, const std::string& text) {
    SetDialogItemString(d, item, text);
}

// Highlight value 255 draws a control inactive and 0 makes it active again. An item that has no
// control is left alone.
void enable(DialogRef d, DialogItemIndex item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) HiliteControl(c, on ? 0 : 255);
}

// Joins folder and file name with exactly one slash between them: "/a" and "b" give "/a/b", while
// "/" and "b" give "/b".
std::string spec_path(const FSSpec& spec) {
    std::string p = spec.parentPath;
    if (!p.empty() && p.back() != '/') p += '/';
    return p + std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

// The list of the library dialog and the entries it shows.
struct library_list {
    ListHandle list = nullptr;
    std::vector<library_entry> entries;
};

// Rows are added in the order of l.entries, so row n always shows entry n, and selected() depends
// on that match. Replacing the vector invalidates any entry pointer taken earlier.
void fill(library_list& l, short select_id) {
    l.entries = library_entries(index_string(kBackgroundName));
    // A count of 0 tells the List Manager to delete all rows, so a refill starts from an empty
    // list.
    LDelRow(0, 0, l.list);
    for (const library_entry& e : l.entries) {
        // A row number beyond the end appends the row, and the returned number is where it really
        // landed.
        const short row = LAddRow(1, 32767, l.list);
        LSetCell(e.name.data(), short(e.name.size()), Cell{row, 0}, l.list);
        if (e.id == select_id) LSetSelect(true, Cell{row, 0}, l.list);
    }
    LAutoScroll(l.list);
}

// LGetSelect searches from the cell passed in and moves it to the first selected one. The result
// is null with no selection, and otherwise points into l.entries, so it lasts only until the next
// fill.
const library_entry* selected(const library_list& l) {
    Cell c{0, 0};
    if (!LGetSelect(true, &c, l.list) || c.v < 0 || size_t(c.v) >= l.entries.size()) return nullptr;
    return &l.entries[size_t(c.v)];
}

void show_selection(DialogRef d, const library_list& l, bool play_mode) {
    const library_entry* e = selected(l);
    const bool usable = e && !e->recording;
    // An entry marked as recording cannot be played, deleted, inspected or exported, but it can
    // still be picked when the dialog is only choosing a script.
    enable(d, kPlay, e && (usable || !play_mode));
    enable(d, kDelete, usable);
    enable(d, kInfo, usable);
    enable(d, kExport, usable);
    set_item_text(d, kSize, e ? std::to_string(library_script_size(e->id)) : "---");
}

library_list* gShown = nullptr;

// Installed as the drawing procedure of the list's dialog item, so the Dialog Manager calls it
// whenever that item needs drawing. The box is widened by one pixel on each side so that the frame
// falls outside the list.
void draw_list(DialogRef d, DialogItemIndex item) {
    if (!gShown) return;
    DialogItemType type;
    Handle h;
    Rect box;
    GetDialogItem(d, item, &type, &h, &box);
    InsetRect(&box, -1, -1);
    FrameRect(&box);
    LUpdate(nullptr, gShown->list);
}

// Clicks in the list select (a double click plays); Return and Enter play.
Boolean library_filter(DialogRef d, EventRecord* e, DialogItemIndex* item) {
    if (!gShown) return false;
    if (e->what == mouseDown) {
        Point where = e->where;
        // The event's point is in screen coordinates and the list's view is in the window's, so
        // the dialog's port must be current before converting.
        SetPortDialogPort(d);
        GlobalToLocal(&where);
        const Rect& v = (*gShown->list)->rView;
        // The view leaves out the vertical scroll bar, so the test reaches 16 pixels further
        // right; otherwise clicks on the bar would never get to LClick.
        if (where.v >= v.top && where.v < v.bottom && where.h >= v.left &&
            where.h <= v.right + 16) {
            // LClick tracks the mouse, including scrolling, and returns true for a double click,
            // which is then reported as the play button.
            if (LClick(where, e->modifiers, gShown->list)) *item = kPlay;
            else *item = kList;
            return true;
        }
    }
    if (e->what == keyDown) {
        const char c = char(e->message & charCodeMask);
        // Character code 3 is the Enter key of the keypad. The key reports kPlay even while that
        // button is disabled, so slib_dialog checks the selection again before accepting it.
        if (c == '\r' || c == 3) {
            *item = kPlay;
            return true;
        }
    }
    return false;
}

// Asks for a name free in the library (or whose script the user replaces); false when cancelled
// or when the name dialog cannot be shown.
bool ask_free_name(const std::string& start, unsigned char* name) {
    std::string preset = start.empty() ? index_string(kUntitled) : start;
    for (;;) {
        DialogRef d = GetNewDialog(kNameDialog, nullptr, reinterpret_cast<WindowRef>(-1));
        if (!d) return false;
        set_item_text(d, 3, preset);
        SelectDialogItemText(d, 3, 0, 32767);
        SetDialogDefaultItem(d, 1);
        DialogItemIndex hit = 0;
        do ModalDialog(nullptr, &hit);
        while (hit != 1 && hit != 2);
        const std::string typed = GetDialogItemString(d, 3);
        DisposeDialog(d);
        // An empty name counts as a cancel.
        if (hit == 2 || typed.empty()) return false;
        pascal(typed.size() > 31 ? typed.substr(0, 31) : typed, name);
        const library_entry taken = find_library_entry(typed, index_string(kBackgroundName));
        if (taken.id < 0) return true;
        // Button 1 of the alert means replace: the old script is deleted at once, before the
        // caller stores the new one. Any other answer asks again with the typed name still in the
        // field.
        if (stop_alrt(kNameTakenAlert) == 1) {
            delete_library_script(taken.id);
            return true;
        }
        preset = typed;
    }
}

// A text file made into a new script of the library. False when the user cancelled the naming,
// which ends the library dialog too; choosing no text file goes back to the dialog.
bool import_text() {
    FSSpec spec{};
    OSType type = 0;
    const OSType types[] = {'TEXT'};
    Str255 prompt;
    pascal(index_string(kImportPrompt), prompt);
    if (!POpenFileDialog(&spec, &type, prompt, 1, types, FileLocationMgr::Sessions()))
        return true;
    std::string base(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
    // Only the last extension is dropped, and a leading dot is kept: "take.two.txt" suggests
    // "take.two", while ".txt" stays whole.
    if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    unsigned char name[256];
    // The name is settled before the recording channel is opened, so cancelling here leaves no
    // half-made script behind.
    if (!ask_free_name(base, name)) return false;
    session_channel* c = token_start(session_storage_type, 1);
    if (!c) {
        stop_alrt(kNoListAlert);
        return true;
    }
    const bool read = text_file_to_session(c, spec_path(spec).c_str());
    // The recording is ended whether or not the text could be read, and only then is the new
    // script deleted or named.
    token_end(c);
    if (!read) {
        delete_last_recording(c);
    } else if (c->kind == 1 && c->file) {
        set_script_name(c->file, c->slot, name);
        save_blank_thumbnail(c->slot);
        gCurrentScript = c->slot;
    } else if (c->kind == 0) {
        name_stream_chunk(c->res_file, c->first_type, c->first_id, name);
        save_blank_thumbnail(c->first_id);
        gCurrentScript = c->first_id;
    }
    // This runs after a failed read as well as a good one, and must come before session_free
    // because it takes the file from the channel.
    if (c->kind == 1 && c->file) sync_script_file_header(c->file, false);
    session_free(c);
    return true;
}

void export_text(const library_entry& e) {
    FSSpec spec{};
    Str255 prompt, name;
    pascal(index_string(kExportPrompt), prompt);
    pascal(e.name.empty() ? index_string(kUntitled) : e.name, name);
    if (!PSaveFileDialog(&spec, prompt, name, 'TEXT', FileLocationMgr::Sessions())) return;
    const std::string path = spec_path(spec);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    session_to_text_file(e.id, 1, f, false);
    std::fclose(f);
    // The file is closed before its Finder type and creator are set. fi points into info, which
    // starts zeroed, so the other Finder fields are written as zero.
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr) {
        FSCatalogInfo info{};
        FileInfo* fi = reinterpret_cast<FileInfo*>(&info.finderInfo);
        fi->fileType = 'TEXT';
        fi->fileCreator = 'ttxt';
        FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
    }
}

}  // namespace

// Another library file, made an empty script file first when it is new.
bool choose_script_library() {
    FSSpec spec{};
    Str255 prompt;
    pascal(index_string(kLibraryPrompt), prompt);
    if (!PSaveFileDialog(&spec, prompt, GetSessionFileName(), 'L4SD', FileLocationMgr::Sessions()))
        return false;
    FSRef ref;
    const std::string path = spec_path(spec);
    FSCatalogInfo info{};
    // A path that gives no reference or no catalog information is treated as new: the script file
    // is created first and then opened.
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr ||
        FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo | kFSCatInfoDataSizes, &info, nullptr, nullptr,
                         nullptr) != noErr) {
        create_script_file(&spec);
        open_session_file(&spec, true);
        gCurrentScript = -1;
        return true;
    }
    const OSType type = reinterpret_cast<const FileInfo*>(&info.finderInfo)->fileType;
    // A script file too short to hold its header is a new one, named but never written. A file
    // whose type is not known (no type was ever stored) is taken for a script file as before.
    const bool script_file = type == 'L4SD' || type == 0;
    // An 'L4SD' file of 400 bytes is created anew here, but one of 5000 bytes is opened as it is.
    // A file of unknown type is never recreated, however short.
    if (type == 'L4SD' && info.dataLogicalSize < kNewScriptFileBytes) create_script_file(&spec);
    open_session_file(&spec, script_file);
    // Script ids belong to one library, so the old choice means nothing in the newly opened one.
    gCurrentScript = -1;
    return true;
}

short current_library_script() { return gCurrentScript; }
void set_library_dialog_observer(void (*observer)(DialogRef)) { gDialogObserver = observer; }
void set_current_library_script(short id) { gCurrentScript = id; }

// Returns the chosen id, or -1 on cancel or when the dialog or list can't be made. Each pass of
// the outer loop owns one dialog and one list and disposes of both before any follow-up dialog
// opens.
short slib_dialog(short button_title, short window_title) {
    const bool play_mode = button_title == -1;
    for (;;) {
        DialogRef d = GetNewDialog(kLibraryDialog, nullptr, reinterpret_cast<WindowRef>(-1));
        if (!d) {
            stop_alrt(kNoDialogAlert);
            return -1;
        }
        if (!play_mode) {
            ControlRef c = nullptr;
            Str255 title;
            if (GetDialogItemAsControl(d, kPlay, &c) == noErr && c && GetIndexString(title, 1, button_title))
                SetControlTitle(c, title);
        }
        // Only these two values name a window title, taken from string list 400; any other leaves
        // the title from the resource.
        if (window_title == 157 || window_title == 158) {
            Str255 title;
            if (GetIndexString(title, 400, window_title)) SetWTitle(GetDialogWindow(d), title);
        }
        DialogItemType type;
        Handle h;
        Rect box;
        GetDialogItem(d, kList, &type, &h, &box);
        Rect view = box;
        // The List Manager draws the vertical scroll bar outside the view, so 15 pixels of the
        // item's box are kept for it: a box 215 wide gives a view 200 wide.
        view.right = short(view.right - 15);
        // The list starts with no rows and one column, and fill() adds the rows.
        const Rect data{0, 0, 0, 1};
        library_list l;
        l.list = LNew(&view, &data, Point{16, short(view.right - view.left)}, 0,
                      GetDialogWindow(d), true, false, false, true);
        if (!l.list) {
            DisposeDialog(d);
            stop_alrt(kNoListAlert);
            return -1;
        }
        SetDialogItem(d, kList, type, reinterpret_cast<Handle>(draw_list), &box);
        gShown = &l;
        fill(l, gCurrentScript);
        const unsigned char* file = GetSessionFileName();
        set_item_text(d, kLibraryName, std::string(reinterpret_cast<const char*>(file + 1), file[0]));
        SetDialogDefaultItem(d, kPlay);
        SetDialogCancelItem(d, kCancel);
        ShowWindow(GetDialogWindow(d));
        short result = -1;
        enum { kEnd, kAgain, kThenImport, kThenExport, kThenLibrary } next = kEnd;
        library_entry chosen{};
        for (bool done = false; !done;) {
            show_selection(d, l, play_mode);
            // Pending update events are handled first, so the observer is called with the window's
            // contents already drawn.
            if (gDialogObserver) {
                EventRecord e;
                while (GetNextEvent(updateMask, &e)) {
                    WindowRef w = reinterpret_cast<WindowRef>(e.message);
                    BeginUpdate(w);
                    if (DialogRef shown = GetDialogFromWindow(w)) DrawDialog(shown);
                    EndUpdate(w);
                }
                gDialogObserver(d);
            }
            DialogItemIndex hit = 0;
            ModalDialog(library_filter, &hit);
            // The selection is read again after ModalDialog, because the click just handled may
            // have changed it.
            const library_entry* e = selected(l);
            switch (hit) {
                case kPlay:
                    if (e && (!e->recording || !play_mode)) {
                        result = e->id;
                        done = true;
                    }
                    break;
                case kCancel:
                    done = true;
                    break;
                case kDelete:
                    if (e && !e->recording) {
                        delete_library_script(e->id);
                        if (e->id == gCurrentScript) gCurrentScript = -1;
                        // Refilling replaces the entries, so e must not be used after this call.
                        fill(l, -1);
                        LUpdate(nullptr, l.list);
                    }
                    break;
                case kInfo:
                    if (e && !e->recording) {
                        unsigned char name[256];
                        pascal(e->name, name);
                        get_session_info(name);
                    }
                    break;
                case kOtherLibrary:
                    next = kThenLibrary;
                    done = true;
                    break;
                case kImport:
                    next = kThenImport;
                    done = true;
                    break;
                case kExport:
                    // The entry is copied because l, and everything e points into, is gone by the
                    // time the export runs.
                    if (e && !e->recording) chosen = *e;
                    // Export with no usable entry selected simply opens the dialog again.
                    next = e && !e->recording ? kThenExport : kAgain;
                    done = true;
                    break;
                default:
                    break;
            }
        }
        // gShown points at a local variable, so it is cleared before the list is disposed; drawing
        // or filtering after this would otherwise reach a dead list.
        gShown = nullptr;
        LDispose(l.list);
        DisposeDialog(d);
        switch (next) {
            case kThenImport:
                // Cancelling the name falls through to the end with result still -1, so the caller
                // sees a cancelled dialog.
                if (import_text()) continue;
                break;
            case kThenExport:
                export_text(chosen);
                continue;
            case kThenLibrary:
                choose_script_library();
                continue;
            case kAgain:
                continue;
            default:
                break;
        }
        if (result >= 0) gCurrentScript = result;
        // The scripts menu and list show the library as the dialog left it.
        redo_scripts();
        return result;
    }
}

// Looks the script up by name and reads at most its first six tokens for the artist (token 13) and
// the time (token 11). The dialog opens only if both were found, otherwise it beeps; a name not in
// the library returns silently.
void get_session_info(const unsigned char* display_name) {
    const std::string shown(reinterpret_cast<const char*>(display_name + 1), display_name[0]);
    const library_entry e = find_library_entry(shown, index_string(kBackgroundName));
    if (e.id < 0) return;
    session_channel* c = session_init(session_storage_type, e.id, 1, nullptr);
    if (!c) return;
    unsigned char artist[256] = {};
    SInt16 when[7] = {};
    bool have_artist = false, have_time = false;
    for (int i = 0; i < 6; ++i) {
        token_header h{};
        // The read calls return nonzero on failure while skip_token returns zero, so the tests
        // differ in sense though all of them end the loop.
        if (session_get_bytes(c, reinterpret_cast<char*>(&h), 8, kElementHeader)) break;
        if (h.token == 13) {
            if (session_get_pstring(c, &h, artist)) break;
            have_artist = true;
        } else if (h.token == 11 && token_has_data(&h, 14)) {
            if (session_get_bytes(c, reinterpret_cast<char*>(when), 14, kElementShorts)) break;
            have_time = true;
            // The 8 header bytes and the 14 bytes of time just read make 22, so only a longer
            // token has anything left to skip.
            if (h.length > 22 && !skip_token(c, &h)) break;
        } else if (!skip_token(c, &h)) {
            break;
        }
    }
    session_term(c);
    session_free(c);
    if (!have_artist || !have_time) {
        SysBeep(1);
        return;
    }
    DialogRef d = GetNewDialog(kInfoDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    char time[64];
    std::snprintf(time, sizeof time, "%04d-%02d-%02d  %02d:%02d", when[0], when[1], when[2],
                  when[3], when[4]);
    set_item_text(d, 2, shown);
    set_item_text(d, 3, time);
    set_item_text(d, 4, std::string(reinterpret_cast<const char*>(artist + 1), artist[0]));
    set_item_text(d, 5, std::to_string(library_script_size(e.id)));
    SetDialogDefaultItem(d, 1);
    ShowWindow(GetDialogWindow(d));
    DialogItemIndex hit = 0;
    do ModalDialog(nullptr, &hit);
    while (hit != 1);
    DisposeDialog(d);
}

// The check boxes change only on screen until OK, so Cancel leaves the options as they were. OK
// checks the interval before it stores anything, so a rejected number changes no option either.
void session_options() {
    DialogRef d = GetNewDialog(kOptionsDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    ControlRef state = nullptr, frames = nullptr, items = nullptr;
    GetDialogItemAsControl(d, 3, &state);
    GetDialogItemAsControl(d, 4, &frames);
    GetDialogItemAsControl(d, kCarryItemsBox, &items);
    if (state) SetControl32BitValue(state, record_state ? 1 : 0);
    if (frames) SetControl32BitValue(frames, save_frames_on_playback ? 1 : 0);
    if (items) SetControl32BitValue(items, script_fully_self_contained ? 1 : 0);
    // The interval is shown as a sixth of its stored value: 60 appears as 10, and OK turns 10 back
    // into 60.
    set_item_text(d, 5, std::to_string(frame_time_delta / 6));
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    ShowWindow(GetDialogWindow(d));
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == 2) break;
        if ((hit == 3 && state) || (hit == 4 && frames) || (hit == kCarryItemsBox && items)) {
            ControlRef c = hit == 3 ? state : hit == 4 ? frames : items;
            SetControl32BitValue(c, GetControl32BitValue(c) ? 0 : 1);
            continue;
        }
        if (hit != 1) continue;
        const std::string text = GetDialogItemString(d, 5);
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        // Any character left after the number rejects the text, so "12a" fails. The accepted range
        // of 1 to 1000 is stored as 6 to 6000.
        if (text.empty() || (end && *end) || n < 1 || n > 1000) {
            stop_alrt(kIntervalAlert);
            SetPortDialogPort(d);
            continue;
        }
        record_state = state && GetControl32BitValue(state);
        save_frames_on_playback = frames && GetControl32BitValue(frames);
        // Kept in the settings: every later recording writes the items' bodies.
        script_fully_self_contained = items && GetControl32BitValue(items);
        prefs.scripts_carry_items = script_fully_self_contained ? 1 : 0;
        frame_time_delta = SInt32(n * 6);
        break;
    }
    DisposeDialog(d);
}

namespace {

// Menus stay disabled while a script the user started plays; the playback's end gives them back.
bool gMenusModalForPlayback = false;

// Any playback stopped, then the script started with the menus in modal state and the scripts
// palette showing it play (no pause or single step left from before); when it cannot start, the
// menus are given back at once.
bool start_user_playback(short id) {
    // The old playback is stopped before the menus are held, and the flag is tested only
    // afterwards, so a release made during the stop is followed by a new hold.
    playback_stop(true);
    if (!gMenusModalForPlayback) modal_menu_state(true);
    gMenusModalForPlayback = true;
    if (playback_init(id, 1)) {
        session_begin();
        return true;
    }
    playback_menus_released();
    return false;
}

}  // namespace

void execute_recording() {
    // Ticks run at about 60 a second, so 120 of them give the user two seconds to press a key.
    const UInt32 until = UInt32(TickCount()) + 120;
    EventRecord e{};
    bool got = false;
    while (!got && UInt32(TickCount()) < until)
        got = WaitNextEvent(keyDownMask, &e, 2, nullptr) && e.what == keyDown;
    if (!got) {
        SysBeep(1);
        return;
    }
    // A negative id means that no script answers to the key, which beeps just as running out of
    // time does.
    const short id = script_for_key(char(e.message & charCodeMask));
    if (id < 0) {
        SysBeep(1);
        return;
    }
    start_user_playback(id);
}

// Turning the hold on twice enters the modal state once, and turning it off goes through the same
// release as the end of a playback.
void hold_menus_for_playback(bool on) {
    if (!on) {
        playback_menus_released();
        return;
    }
    if (!gMenusModalForPlayback) modal_menu_state(true);
    gMenusModalForPlayback = true;
}

// Does nothing unless the menus are held, so it can be called at any end of playback. The flag is
// cleared before the menu calls, so a nested call returns at once.
void playback_menus_released() {
    if (!gMenusModalForPlayback) return;
    gMenusModalForPlayback = false;
    modal_menu_state(false);
    menu_update();
}

namespace {

// Ending a recording makes the named script the one the play command plays.
void record_command() {
    // The id is taken from the channel before the toggle, which may end the recording. When the
    // command starts a recording there is nothing ending, the id is -1 and the current script
    // stays.
    session_channel* ending = full_recording ? rec_chan : nullptr;
    const short id = !ending ? -1 : ending->kind == 1 ? ending->slot : ending->first_id;
    toggle_script_recording();
    if (id < 0) return;
    // The finished script becomes current only if the library really lists it; otherwise the
    // earlier choice is kept.
    for (const library_entry& e : library_entries(index_string(kBackgroundName)))
        if (e.id == id) gCurrentScript = id;
}
bool recording_now() { return full_recording; }

// Plays the script chosen in the library dialog (the current one is selected as it opens) in
// place of any playing, one token at each idle pass.
void play_chosen() {
    const short id = slib_dialog(-1, kPlaybackTitle);
    if (id >= 0) start_user_playback(id);
}

}  // namespace

// Binds each operation name to its function; the commands reach the private functions above only
// through these names.
void install_script_commands() {
    install_operation("toggle_full_recording", record_command);
    install_operation("full_recording", recording_now);
    install_operation("do_playback_script", play_chosen);
    // Open Script Library and the Scripts section's Library button choose another library.
    install_operation("sessions_library_btn_proc", +[] { sessions_library_btn_proc(); });
    install_operation("session_options", session_options);
    install_operation("execute_recording", execute_recording);
}
