/*
 * Runs the modal dialog on one global state, gM, which mv_dialog resets, fills and tears down, so
 * a second call while its dialog is set is refused. Events pass through mover_filter: a mouse
 * press in a list goes to mv_dlog_mouse_down, which selects, drags, copies or renames, and button
 * hits go back to the loop in mv_dialog. The perform_ functions change a library, rebuild the list
 * of the side changed and refresh the program's selector if that side is the program's own.
 * Rebuilding replaces list handles, so check_select follows to bring selection, name line and
 * buttons back in step.
 */
#include "materials/LibraryMover.h"

#include <algorithm>
#include <cstring>

#include "effects/frame/EffectFrame.h"
#include "materials/GradSelector.h"
#include "materials/GradientLibrary.h"
#include "materials/LibraryBrowser.h"
#include "materials/LibraryItems.h"
#include "materials/LibraryKinds.h"
#include "materials/MoverLibraries.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperSelector.h"
#include "materials/PatternSelector.h"
#include "materials/PortfolioScripts.h"
#include "materials/WeaveLibrary.h"
#include "materials/WeaveSelector.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/palette/ScriptControls.h"

namespace {

enum : short { kDone = 1, kLeftOpen = 2, kLeftList = 3, kLeftName = 4, kRightOpen = 5, kRightNew = 6, kRightList = 7,
               kRightName = 8, kRename = 9, kRemove = 13, kKindLabel = 14, kSelectedName = 15 };
enum : short { kRenameOK = 1, kRenameCancel = 2, kRenameField = 3 };
// The mover's texts: 1 "Open", 2 "Close", then per kind its title, label, open prompt and rename
// title (papers from 3, gradients from 7, then paths, looks, scripts, images, weaves, lightings,
// patterns and nozzles from 15 on; 11 for a kind without its own).
enum : short { kMoverStrings = 15900, kOpenTitle = 1, kCloseTitle = 2 };

const MoverServices* gServices = nullptr;

void stop(short alert) {
    if (gServices && gServices->stop_alert) gServices->stop_alert(alert);
}
// Indexed by kind, 1 to 10, so slot 0 stays null; an entry here wins over the built-in owner in
// owner_of.
const MoverOwner* gOwners[11] = {};

const MoverOwner kPaperOwner{GetGrainRsrcid, GetGrainFilePath, [] {
                                 build_paper_icons();
                                 update_paper_selector();
                             }};
const MoverOwner kGradientOwner{GetRampRsrcid, GetRampFilePath, [] {
                                    build_ramp_icons();
                                    update_grad_selector();
                                }};
const MoverOwner kWeaveOwner{GetWeavingRsrcid, GetWeavingFilePath, [] {
                                 build_weaving_icons();
                                 update_weave_selector();
                             }};
// Scripts kept in resource files; script files and containers come with the mover's call.
const MoverOwner kScriptOwner{GetSessionRsrcid, nullptr, redo_scripts};
// With no file function, mv_dialog refuses this owner for a kind of Resource form, so it can serve
// only a kind for which mover_form reports another form.
const MoverOwner kPortfolioOwner{nullptr, nullptr, redo_portfolio};
const MoverOwner kPatternOwner{nullptr, nullptr, update_pattern_selector};
const MoverOwner kNozzleOwner{nullptr, nullptr, update_nozzle_selector};

// Side 0 is the left library and side 1 the right, here as in s.file, s.list and s.rect, so 1 -
// side is the other one.
struct Mover {
    short kind = 0;
    OSType item_type = 0;
    const MoverOwner* owner = nullptr;
    MoverState s;
    MoverLibrary side[2];
    ListHandle drag_source = nullptr;
    Point drag_pt{0, 0};
    Cell last_click{-1, -1};
    UInt32 last_ticks = 0;
    short last_side = -1;
};
Mover gM;

std::string text(short index) {
    Str255 s{0};
    GetIndString(s, kMoverStrings, index);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

short kind_text(short which) {
    // By kind, 1 to 10.
    static const short kBases[] = {11, 3, 15, 19, 23, 27, 7, 31, 35, 39, 43};
    // Each kind has four strings in a row, and which picks one: 0 title, 1 label, 2 open prompt, 3
    // rename title. Kind 6 has base 7, so its rename title is string 10; a kind out of range uses
    // base 11.
    const short base = gM.kind >= 1 && gM.kind <= 10 ? kBases[gM.kind] : 11;
    return short(base + which);
}

const MoverOwner* owner_of(short kind) {
    if (kind < 1 || kind > 10) return nullptr;
    // An installed owner comes first, so installing null for a kind brings back its built-in
    // owner, where the switch has one.
    if (gOwners[kind]) return gOwners[kind];
    switch (kind) {
        case kPaperLibrary:
            return &kPaperOwner;
        case kGradientLibrary:
            return &kGradientOwner;
        case kWeaveLibrary:
            return &kWeaveOwner;
        case kScriptLibrary:
            return &kScriptOwner;
        case kImagePortfolioLibrary:
            return &kPortfolioOwner;
        case kPatternLibrary:
            return &kPatternOwner;
        case kNozzleLibrary:
            return &kNozzleOwner;
        default:
            return nullptr;
    }
}

ControlRef control(short item) {
    ControlRef c = nullptr;
    if (gM.s.dialog && GetDialogItemAsControl(gM.s.dialog, item, &c) == noErr) return c;
    return nullptr;
}

void enable(short item, bool on) {
    if (ControlRef c = control(item)) HiliteControl(c, on ? 0 : 255);
}

void set_title(short item, const std::string& title) {
    if (ControlRef c = control(item)) {
        Str255 t;
        t[0] = UInt8(std::min<size_t>(title.size(), 255));
        std::memcpy(t + 1, title.data(), t[0]);
        SetControlTitle(c, t);
    }
}

std::string file_name(short side) { return mover_library_name(gM.side[side]); }

// The side's library, shown in the state the checks read.
void set_side(short side, const MoverLibrary& library) {
    // side and s.file must change together: open_or_close and the kRightNew case go by s.file,
    // while copying and the mouse code ask side.open().
    gM.side[side] = library;
    gM.s.file[side] = library.file;
}

std::string cell_name(short side, Cell c) {
    char data[256];
    short length = 255;
    // LGetCell takes the room in data and gives back the bytes stored, so an empty cell yields an
    // empty name; a longer one is cut to 63 bytes.
    LGetCell(data, &length, c, gM.s.list[side]);
    return length > 0 ? std::string(data, size_t(std::min<short>(length, 63))) : std::string();
}

void to_pascal(const std::string& s, Str255 out) {
    out[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(out + 1, s.data(), out[0]);
}

void rebuild(short side) {
    if (!gM.s.dialog) return;
    Rect r = gM.s.rect[side];
    // The 15 pixels cut from the right are left for the vertical scroll bar, which lies outside
    // the list's own view.
    r.right = short(r.right - 15);
    const LibrarySource source = mover_library_source(gM.kind, gM.side[side]);
    // The old list is disposed of in this call, so its handle must be replaced at once. The result
    // may be null when memory runs out, hence the null tests on s.list elsewhere.
    gM.s.list[side] = build_library_list(GetDialogWindow(gM.s.dialog), gM.s.list[side], source, r,
                                         side == 0 ? LibraryListUse::MoverLeft : LibraryListUse::MoverRight);
    InvalWindowRect(GetDialogWindow(gM.s.dialog), &gM.s.rect[side]);
}

void draw_list(short side) {
    if (!gM.s.dialog) return;
    SetPortDialogPort(gM.s.dialog);
    Rect frame = gM.s.rect[side];
    frame.right = short(frame.right - 14);
    frame.bottom = short(frame.bottom + 1);
    InsetRect(&frame, -1, -1);
    FrameRect(&frame);
    if (gM.s.list[side]) LUpdate(nullptr, gM.s.list[side]);
}

void mv_item_proc(DialogRef, DialogItemIndex item) { draw_list(item == kLeftList ? 0 : 1); }

// The button rule: rename and remove only while an item is selected.
void reset_buttons() {
    enable(kRename, gM.s.selected);
    enable(kRemove, gM.s.selected);
    enable(kRightNew, !gM.side[1].open());
}

void check_select() {
    gM.s.selected = false;
    // The right side is asked first, so if both lists hold a selection the right one wins and the
    // left one's cells are cleared; at most one side is selected afterwards.
    for (short side : {short(1), short(0)}) {
        Cell c{0, 0};
        if (gM.s.list[side] && LGetSelect(true, &c, gM.s.list[side])) {
            gM.s.selected = true;
            gM.s.select_side = side;
            gM.s.select_cell = c;
            if (ListHandle other = gM.s.list[1 - side]) {
                Cell o{0, 0};
                while (LGetSelect(true, &o, other)) LSetSelect(false, o, other);
            }
            break;
        }
    }
    // The name is shown through display_name when that service is there, while the list and the
    // library calls keep the raw name.
    SetDialogItemString(gM.s.dialog, kSelectedName,
                        gM.s.selected ? library_services().display_name
                                            ? library_services().display_name(cell_name(gM.s.select_side, gM.s.select_cell))
                                            : cell_name(gM.s.select_side, gM.s.select_cell)
                                      : std::string());
    reset_buttons();
}

// The program's own libraries: opened by it, never closed here, shown elsewhere at once.
bool is_global(short side) { return gM.side[side].open() && !gM.side[side].owned; }

void close_side(short side) {
    if (!gM.side[side].open()) return;
    // The selection goes with the library, otherwise a later copy or remove would address a cell
    // of the closed side.
    if (gM.s.selected && gM.s.select_side == side) gM.s.selected = false;
    // The other side may show the same library through the program's reference.
    const MoverLibrary& other = gM.side[1 - side];
    // When both sides hold the same library, this one gives up ownership first, so that closing it
    // here leaves it open for the other side.
    if (gM.side[side].owned && same_mover_library(gM.side[side], other))
        gM.side[side].owned = false;
    close_mover_library(gM.side[side]);
    set_side(side, MoverLibrary{});
}

void show_side(short side) {
    SetDialogItemString(gM.s.dialog, side == 0 ? kLeftName : kRightName, file_name(side));
    set_title(side == 0 ? kLeftOpen : kRightOpen, text(gM.s.file[side] == kResFileNotOpened ? kOpenTitle : kCloseTitle));
    rebuild(side);
    rebuild(short(1 - side));
    check_select();
}

void open_or_close(short side) {
    // One button does both: it closes the side when a library is open and asks for one otherwise.
    // A cancelled or failed opening still reaches show_side, which shows the side as empty.
    if (gM.s.file[side] != kResFileNotOpened) {
        close_side(side);
    } else if (gServices && gServices->ask_library) {
        std::string path;
        MoverLibrary opened;
        if (gServices->ask_library(gM.kind, text(kind_text(2)), mover_file_types(gM.kind), path) &&
            open_mover_library(gM.kind, path, opened)) {
            // The same file on both sides would copy an item onto itself.
            if (!same_mover_library(opened, gM.side[1 - side])) {
                set_side(side, opened);
            } else {
                // If the second opening got the same resource file number as the other side,
                // closing it would close the other side's file too, so ownership is dropped before
                // the close.
                if (opened.owned && opened.form == LibraryForm::Resource &&
                    opened.file == gM.side[1 - side].file)
                    opened.owned = false;
                close_mover_library(opened);
                stop(kMoverShownAlert);
            }
        }
    }
    show_side(side);
}

// A copy into the kind's own library shows in its selector at once.
void refresh_if_global(short side) {
    if (is_global(side) && gM.owner && gM.owner->refresh) gM.owner->refresh();
}

// A library that cannot be written says so; true when the operation was done.
bool done(MoverResult result, short side) {
    // Only ReadOnly raises an alert here; another failure just returns false. ParamText puts the
    // library's name in place of ^0, so it has to come before the alert.
    if (result == MoverResult::ReadOnly) {
        Str255 name;
        to_pascal(file_name(side), name);
        ParamText(name, nullptr, nullptr, nullptr);
        stop(kLibraryReadOnlyAlert);
    }
    return result == MoverResult::Done;
}

bool perform_copy() {
    if (!gM.s.selected) return false;
    const short from = gM.s.select_side, to = short(1 - from);
    if (!gM.side[to].open()) return false;
    const bool copied = done(
        copy_mover_item(gM.kind, gM.side[from], gM.side[to], cell_name(from, gM.s.select_cell)),
        to);
    rebuild(to);
    if (copied) refresh_if_global(to);
    check_select();
    return copied;
}

void perform_remove() {
    if (!gM.s.selected) return;
    const short side = gM.s.select_side;
    // A removal that fails returns here with list and selection untouched. After one that succeeds
    // the old cell may stand for another item, so the list is rebuilt and the selection read
    // again.
    if (!done(remove_mover_item(gM.kind, gM.side[side], cell_name(side, gM.s.select_cell)), side))
        return;
    rebuild(side);
    refresh_if_global(side);
    gM.s.selected = false;
    check_select();
}

// The rename dialog: OK only while the field holds text; a name over 31 bytes or one the list
// holds already (the item's own included) is refused with the dialog kept open.
bool perform_change_name() {
    if (!gM.s.selected) return false;
    const short side = gM.s.select_side;
    const std::string old = cell_name(side, gM.s.select_cell);
    const EffectServices& es = effect_services();
    DialogRef d = es.centered_dialog ? es.centered_dialog(kMoverRenameDialog) : nullptr;
    if (!d) return false;
    Str255 title;
    to_pascal(text(kind_text(3)), title);
    SetWTitle(GetDialogWindow(d), title);
    SetDialogItemString(d, kRenameField, library_services().display_name ? library_services().display_name(old) : old);
    SelectDialogItemText(d, kRenameField, 0, 32767);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kRenameOK);
    SetDialogCancelItem(d, kRenameCancel);
    // Taken from the list once before the loop, so each OK compares the typed text with the same
    // set of raw names.
    const std::vector<std::string> names = mover_names(side);
    std::string typed;
    bool ok = false;
    for (;;) {
        // OK is brought in line with the field's text before each wait. The empty test after the
        // hit covers an OK that arrives before the button was updated, and a hit of 0 or less ends
        // the dialog like Cancel.
        if (ControlRef c = nullptr; GetDialogItemAsControl(d, kRenameOK, &c) == noErr && c)
            HiliteControl(c, GetDialogItemString(d, kRenameField).empty() ? 255 : 0);
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kRenameOK) {
            typed = GetDialogItemString(d, kRenameField);
            if (typed.empty()) continue;
            const short alert = typed.size() > 31 ? kMoverNameTooLongAlert
                                : std::find(names.begin(), names.end(), typed) != names.end() ? kMoverNameTakenAlert
                                                                                               : 0;
            if (alert) {
                stop(alert);
                continue;
            }
            ok = true;
            break;
        }
        if (hit == kRenameCancel || hit <= 0) break;
    }
    DisposeDialog(d);
    SetPortDialogPort(gM.s.dialog);
    if (!ok) return false;
    if (!done(rename_mover_item(gM.kind, gM.side[side], old, typed), side)) return false;
    rebuild(side);
    refresh_if_global(side);
    check_select();
    return true;
}

void new_right_library() {
    std::string path;
    MoverLibrary made;
    if (new_library(gM.kind, path) && open_mover_library(gM.kind, path, made)) set_side(1, made);
    show_side(1);
}

// Drawing the same frame twice in xor mode restores the pixels, so one function both shows and
// hides the outline. drag_rect must not change between the two calls, and the pen is put back to
// normal for the drawing that follows.
void xor_drag_rect() {
    SetPortDialogPort(gM.s.dialog);
    PenNormal();
    PenMode(patXor);
    Pattern grey;
    GetQDGlobalsGray(&grey);
    PenPat(&grey);
    FrameRect(&gM.s.drag_rect);
    PenNormal();
    gM.s.drag_rect_shown = !gM.s.drag_rect_shown;
}

short side_at(Point p) {
    for (short side : {short(0), short(1)})
        if (PtInRect(p, &gM.s.rect[side])) return side;
    return -1;
}

// A click in a list: the cell under it selected; while the button is down a 40 x 40 outline
// follows the mouse; a release over the other list copies the item there, and a second click
// on the same cell renames it.
bool mv_dlog_mouse_down(const EventRecord& e) {
    SetPortDialogPort(gM.s.dialog);
    Point p = e.where;
    GlobalToLocal(&p);
    gM.drag_pt = p;
    const short side = side_at(p);
    if (side < 0 || !gM.side[side].open() || !gM.s.list[side]) return false;
    ListHandle list = gM.s.list[side];
    // Both lists are cleared first, so a press on an empty cell or on the bare area leaves nothing
    // selected.
    for (short s2 : {short(0), short(1)})
        if (ListHandle l = gM.s.list[s2]) {
            Cell c{0, 0};
            while (LGetSelect(true, &c, l)) LSetSelect(false, c, l);
        }
    Cell hit{-1, -1};
    const short rows = LRowCount(list), columns = LColumnCount(list);
    for (short v = 0; v < rows && hit.v < 0; ++v)
        for (short h = 0; h < columns; ++h) {
            Rect r;
            LRect(&r, Cell{v, h}, list);
            char data[64];
            short length = sizeof data;
            LGetCell(data, &length, Cell{v, h}, list);
            // An empty cell does not count as a hit, so a press there neither drags nor becomes
            // half of a double click.
            if (PtInRect(p, &r) && length > 0) {
                hit = Cell{v, h};
                break;
            }
        }
    const UInt32 now = TickCount();
    // Both presses must fall on the same side and cell within the double-click time; the unsigned
    // subtraction keeps the interval right when the tick count wraps.
    const bool twice = hit.v >= 0 && side == gM.last_side && hit.v == gM.last_click.v && hit.h == gM.last_click.h &&
                       now - gM.last_ticks <= GetDblTime();
    gM.last_click = hit;
    gM.last_ticks = now;
    gM.last_side = side;
    if (hit.v >= 0) LSetSelect(true, hit, list);
    gM.drag_source = list;
    check_select();
    draw_list(0);
    draw_list(1);
    // The outline follows at least to where the mouse is now, so that a release already
    // waiting still drops there.
    for (bool down = true; hit.v >= 0 && down;) {
        down = StillDown();
        Point at{0, 0};
        SetPortDialogPort(gM.s.dialog);
        GetMouse(&at);
        // An outline that has not moved is left alone; otherwise it is erased at its old place
        // before drag_rect changes. With the mouse at h 100, v 60 the new one is top 40, left 80,
        // bottom 80, right 120.
        if (gM.s.drag_rect_shown && at.h == gM.drag_pt.h && at.v == gM.drag_pt.v) continue;
        if (gM.s.drag_rect_shown) xor_drag_rect();
        gM.drag_pt = at;
        gM.s.drag_rect = Rect{short(at.v - 20), short(at.h - 20), short(at.v + 20), short(at.h + 20)};
        xor_drag_rect();
    }
    if (gM.s.drag_rect_shown) {
        xor_drag_rect();
        InvalWindowRect(GetDialogWindow(gM.s.dialog), &gM.s.drag_rect);
    }
    const short dropped = side_at(gM.drag_pt);
    gM.drag_source = nullptr;
    if (hit.v < 0) return false;
    // Ending on the other side copies; ending at home or outside both lists leaves only the
    // double-click test.
    if (dropped >= 0 && dropped != side) {
        if (!gM.side[dropped].open()) return false;
        return perform_copy();
    }
    if (twice) return perform_change_name();
    return false;
}

bool gEnded = false;
bool gChanged = false;

// Returning true tells ModalDialog that the event is used up and that *hit is the item to report.
// kLeftName serves as a neutral answer, as the loop in mv_dialog has no case for it.
Boolean mover_filter(DialogRef d, EventRecord* e, DialogItemIndex* hit) {
    if ((e->what == keyDown) && gM.s.selected && ((e->message & 0xFF) == 8 || (e->message & 0xFF) == 127)) {
        perform_remove();
        *hit = kLeftName;
        return true;
    }
    const bool other = effect_event_elsewhere(d, e);
    if (e->what == mouseDown) {
        if (!other) {
            SetPortDialogPort(d);
            Point p = e->where;
            GlobalToLocal(&p);
            const short side = side_at(p);
            if (side >= 0) {
                // The filter cannot hand a result to mv_dialog, so changes made with the mouse are
                // gathered in gChanged.
                gChanged = mv_dlog_mouse_down(*e) || gChanged;
                *hit = kLeftName;
                return true;
            }
        }
    }
    if (other) {
        // A false answer from modal_event ends the mover: gEnded breaks the main loop after
        // ModalDialog returns.
        if (effect_services().modal_event && !effect_services().modal_event(e, d)) {
            gEnded = true;
            *hit = kDone;
            return true;
        }
        if (e->what == mouseDown) {
            *hit = kLeftName;
            return true;
        }
    }
    return false;
}

}  // namespace

void install_mover_owner(short kind, const MoverOwner* owner) {
    if (kind >= 1 && kind <= 10) gOwners[kind] = owner;
}

// Like install_mover_owner, this keeps just the pointer, so the structure must stay alive for as
// long as it is installed.
void install_mover_services(const MoverServices* services) { gServices = services; }

const MoverState& mover_state() { return gM.s; }

std::vector<std::string> mover_names(short side) {
    std::vector<std::string> out;
    ListHandle l = side >= 0 && side <= 1 ? gM.s.list[side] : nullptr;
    if (!l) return out;
    for (short v = 0; v < LRowCount(l); ++v)
        for (short h = 0; h < LColumnCount(l); ++h) {
            const std::string n = cell_name(side, Cell{v, h});
            if (!n.empty()) out.push_back(n);
        }
    return out;
}

bool mv_dialog(short kind, void* first_port, void* second_port) {
    const MoverOwner* owner = owner_of(kind);
    const LibraryKindRow* row = library_kind(kind);
    const LibraryForm form = mover_form(kind);
    // Refused before anything is changed: an unknown kind, a mover already open, or a Resource
    // kind whose owner cannot tell its file.
    if (!owner || !row || gM.s.dialog || (form == LibraryForm::Resource && !owner->file))
        return false;
    const EffectServices& es = effect_services();
    DialogRef d = es.centered_dialog ? es.centered_dialog(kMoverDialog) : nullptr;
    if (!d) {
        stop(kMoverWindowAlert);
        return false;
    }
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // A fresh state drops the lists, selection and click times of the last run; kind has to be set
    // before kind_text is used below.
    gM = Mover{};
    gM.kind = kind;
    gM.owner = owner;
    gM.item_type = row->mover_item;
    gM.s.dialog = d;
    set_side(0, given_mover_library(
                    kind, form == LibraryForm::Resource ? owner->file() : kResFileNotOpened,
                    first_port, second_port));
    Str255 title;
    to_pascal(text(kind_text(0)), title);
    SetWTitle(GetDialogWindow(d), title);
    SetDialogItemString(d, kKindLabel, text(kind_text(1)));
    SetPortDialogPort(d);
    for (short side : {short(0), short(1)}) {
        const short item = side == 0 ? kLeftList : kRightList;
        // The boxes must be known before show_side, since rebuild lays the lists out inside them.
        gM.s.rect[side] = effect_item_box(d, item);
        effect_user_item(d, item, mv_item_proc);
    }
    for (short item : {short(10), short(11), short(12)}) HideDialogItem(d, item);
    ShowWindow(GetDialogWindow(d));
    show_side(0);
    show_side(1);
    SetDialogDefaultItem(d, kDone);
    if (es.modal_menus) es.modal_menus(true);
    bool changed = false;
    gEnded = gChanged = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(mover_filter, &hit);
        if (hit == kDone || hit <= 0 || gEnded) break;
        switch (hit) {
            case kLeftOpen: open_or_close(0); break;
            case kRightOpen: open_or_close(1); break;
            case kRightNew:
                if (gM.s.file[1] == kResFileNotOpened) new_right_library();
                break;
            case kRename: changed = perform_change_name() || changed; break;
            case kRemove:
                if (gM.s.selected) {
                    perform_remove();
                    changed = true;
                }
                break;
            default: break;
        }
    }
    // The lists are disposed of before their libraries are closed, and both while the dialog's
    // window still exists.
    for (short side : {short(0), short(1)}) {
        if (gM.s.list[side]) LDispose(gM.s.list[side]);
        gM.s.list[side] = nullptr;
        close_side(side);
    }
    DisposeDialog(d);
    if (es.modal_menus) es.modal_menus(false);
    gM.s.dialog = nullptr;
    changed = changed || gChanged;
    if (owner->refresh) owner->refresh();
    SetPort(saved);
    return changed;
}
