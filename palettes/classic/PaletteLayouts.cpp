/*
 * Places, shows and hides the classic palettes, and keeps named arrangements of them as resources
 * in a settings file. A layout travels from a menu index or name to a resource id, then to a copy
 * of the record's bytes, and apply_palette_layout_record turns those into window moves, sizes and
 * visibility; saving packs the present state and adds it under a free id. Hide-all and show-all
 * work through two marks on each palette's window object, shown and previous_shown, together with
 * the palettes_hidden flag. The services table must be installed before named layouts are used,
 * because without its opener each settings scope has file -1 and the operations give up. Other
 * code reaches these functions by the names registered in install_palette_layouts.
 */
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/PaletteVisibility.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/WindowMenu.h"
#include "commands/shortcuts/SCKManager.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Lists.h"
#include "platform/ui/MacWindows.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/display/Monitors.h"
#include "window/objects/WindowObjects.h"

namespace {

// Numbers as CPaletteMgr::GetAt takes them. Restoring the start-up places covers 1 to 5, but
// visibility and menu marks only 1 to 3.
constexpr short kToolbox = 1, kBrushSelector = 2, kPropertyBar = 3, kLastFixed = 5;
// Pixels left between stacked palettes, and between a palette and the edge it was moved in from.
constexpr short kGap = 2;
// Beyond the reach of snapping, so that a palette moved to the fixed ones snaps to them alone.
constexpr short kClear = 40;
// How far from the screen's edge a fixed palette still stands at it.
constexpr short kEdgeReach = 10;

// The outer frame with its title bar, in screen coordinates. A missing palette or window gives an
// empty rectangle, so widths and heights taken from it are 0.
Rect structure_of(const palette* p) {
    Rect r{0, 0, 0, 0};
    if (p && p->window) GetWindowBounds(p->window, kWindowStructureRgn, &r);
    return r;
}

bool shown(const palette* p) { return p && p->window && IsWindowVisible(p->window); }

}  // namespace

// Puts the numbered palettes back where the interface data recorded them. An entry that is missing
// or carries another number leaves its palette untouched.
void restore_palette_places() {
    for (short n = 1; n <= kLastFixed; ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        save_palette_state_info e;
        // Cleared first, so that a field the lookup does not fill reads as 0.
        std::memset(&e, 0, sizeof e);
        if (!p || !p->window || !get_interface_palette_data(n, &e) || e.number != n) continue;
        if (n == kToolbox || n == kBrushSelector) {
            palette_state* s = p->current_state;
            // The current state's fold flag counts where there is a state, otherwise the palette's
            // own. The switch call takes no target, so it is made only when the flag and the
            // record disagree.
            const bool folded = s ? s->collapsed : p->collapsed;
            if (folded != (e.collapsed != 0)) temp_switch_palette_states(p);
        }
        Rect r = e.rect;
        // An all-zero rectangle counts as no stored place, and the window stays where it is.
        if (r.top || r.left || r.bottom || r.right) {
            Monitors::instance().ensureVisible(r, false);
            MoveWindow(p->window, r.left, r.top, false);
        }
        // Palettes 4 and 5 get their place back but keep their visibility and marks.
        if (n > kPropertyBar) continue;
        // While everything is hidden, a palette recorded as shown stays off the screen. The marks
        // below still take the record's values, so a later show-all can find it.
        if (e.shown && !palettes_hidden)
            ShowWindow(p->window);
        else
            HideWindow(p->window);
        if (compiled_interface_object* o = palette_window_object(p)) {
            o->shown = e.shown != 0;
            o->previous_shown = e.prev_shown != 0;
        }
        // Palettes 1, 2 and 3 have the menu categories 59, 60 and 61.
        classic_palette_menu_category(short(58 + n));
    }
}

// Stacks the visible score card palettes in at most two columns from the right, around the fixed
// palettes that are already on the screen. It must therefore run after those have been placed and
// shown.
void arrange_palettes_by_default() {
    // Rect runs top, left, bottom, right, so this is 1024 wide and 768 high. It is the area used
    // if the call below leaves it unfilled.
    Rect screen{0, 0, 768, 1024};
    GetAvailableWindowPositioningBounds(nullptr, &screen);
    // The columns dock at the screen's right edge, beside the toolbox where it stands there, and
    // a column under the brush selector bar near the top of the screen's right half starts below
    // it (each kept clear of them), so that a new document gets the rest of the screen whole.
    short right = screen.right, bottom = screen.bottom;
    const short top = short(screen.top + kGap);
    const short middle = short(screen.left + (screen.right - screen.left) / 2);
    // On a screen from 0 to 1440, a toolbox frame from 1390 to 1440 reaches past 1430 and lies
    // right of the middle at 720, so the columns end at 1390 - 40 = 1350.
    if (const palette* toolbox = CPaletteMgr::GetAt(kToolbox); shown(toolbox)) {
        const Rect s = structure_of(toolbox);
        if (s.right >= screen.right - kEdgeReach && s.left > middle) right = short(s.left - kClear);
    }
    // Left empty when the selector is hidden or stands elsewhere; column_top then returns the
    // plain top.
    Rect selector{0, 0, 0, 0};
    if (const palette* p = CPaletteMgr::GetAt(kBrushSelector); shown(p)) {
        const Rect s = structure_of(p);
        if (s.right > middle && s.top < screen.top + (screen.bottom - screen.top) / 4) selector = s;
    }
    // The top of a column of that width ending at that right edge.
    auto column_top = [&](short column_right, short width) {
        // The two spans are compared with 20 pixels of slack on each side. For a selector from 900
        // to 1400 with its bottom at 60, a column 200 wide ending at 1440 gives 1460 > 900 and
        // 1220 < 1400, so it starts at 60 + 40 = 100.
        const bool under = selector.right > selector.left &&
                           column_right + kClear / 2 > selector.left &&
                           column_right - width - kClear / 2 < selector.right;
        return under ? std::max<short>(top, short(selector.bottom + kClear)) : top;
    };
    // A visible property bar lowers the limit: the columns end the gap above its top.
    if (const palette* bar = CPaletteMgr::GetAt(kPropertyBar); shown(bar))
        bottom = std::min<short>(bottom, short(structure_of(bar).top - kGap));
    short columnRight = right, columnWidth = 0;
    short y = -1;  // the column's next top; -1 until its first palette
    bool secondColumn = false;
    for (long n = 6; n < CPaletteMgr::GetCount(); ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        if (!p || !(p->flags & kPaletteScoreCard) || !shown(p)) continue;
        // Both rectangles are needed: the stacking measures the outer frame, while MoveWindow
        // takes the top left of the content.
        const Rect s = structure_of(p), c = [&] {
            Rect r{0, 0, 0, 0};
            GetWindowBounds(p->window, kWindowContentRgn, &r);
            return r;
        }();
        const short w = short(s.right - s.left), h = short(s.bottom - s.top);
        // Columns from the right, so that the documents opening at the screen's left stay clear:
        // what does not fit the first goes to a second beside it while both keep the screen's
        // left half free, and otherwise waits hidden for the Window menu.
        if (y >= 0 && y + h > bottom) {
            // Reached only when the column already holds something, so a palette taller than the
            // screen is still placed at the top of an empty column. With columnRight 1440 and the
            // widest palette 200, the next column ends at 1238; a palette 240 wide would start at
            // 998, right of a middle at 720, and is accepted.
            const short nextRight = short(columnRight - columnWidth - kGap);
            if (secondColumn || nextRight - w < middle) {
                // The column's state is left alone here, so a shorter palette later in the order
                // can still fill the remaining room.
                ShowHidePaletteWindow(p, false, true, false);
                continue;
            }
            secondColumn = true;
            columnRight = nextRight;
            columnWidth = 0;
            y = -1;
        }
        // The start is worked out from the first palette's width alone; the column's later
        // palettes follow below it.
        if (y < 0) y = column_top(columnRight, w);
        // The difference between content and frame is added, so that the frame lands on the
        // column: with a title bar 16 pixels high, the content goes 16 below y.
        MoveWindow(p->window, short(columnRight - w + (c.left - s.left)), short(y + (c.top - s.top)), false);
        y = short(y + h + kGap);
        // Keeps the widest palette so far, which decides where a second column may end.
        columnWidth = std::max(columnWidth, w);
    }
}

// Moves palettes that reach outside the desktop back in, hidden ones too, without changing their
// size.
void keep_palettes_inside() {
    Rect desktop{0, 0, 768, 1024};
    GetAvailableWindowPositioningBounds(nullptr, &desktop);
    for (long n = 0; n < CPaletteMgr::GetCount(); ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        if (!p || !p->window) continue;
        const Rect s = structure_of(p);
        // Kept the gap off the edge, so that a saved layout does not snap its content (and so
        // its frame past the edge) back to it.
        short dh = 0, dv = 0;
        // With the desktop ending at 1440, a frame from 1400 to 1500 gets dh = 1440 - 2 - 1500 =
        // -62 and ends at 1438.
        if (s.right > desktop.right) dh = short(desktop.right - kGap - s.right);
        // Tested with the shift already applied but recomputed from the old left, so a palette
        // wider than the desktop ends up with its left side visible. The vertical pair works the
        // same way for the top.
        if (s.left + dh < desktop.left) dh = short(desktop.left + kGap - s.left);
        if (s.bottom > desktop.bottom) dv = short(desktop.bottom - kGap - s.bottom);
        if (s.top + dv < desktop.top) dv = short(desktop.top + kGap - s.top);
        // A frame exactly on the edge passes both tests and is not moved, so docked palettes stay
        // docked.
        if (!dh && !dv) continue;
        Rect c{0, 0, 0, 0};
        GetWindowBounds(p->window, kWindowContentRgn, &c);
        MoveWindow(p->window, short(c.left + dh), short(c.top + dv), false);
    }
}

// --- Named layouts, clean-up, showing and hiding all -------------------------------------------

short num_palette_layouts = 0;
// Held for the set_palette_layout and get_palette_layout operations; nothing else here reads it.
short palette_layout_mode = 0;

namespace {

// The program's callbacks for the settings file, the layout menu and the alerts. An entry may be
// null, so test it before each call.
PaletteLayoutServices g_layout;
constexpr short kNameList = 400, kGeneralList = 1;
// Indexes into the string lists: kReservedName and the four title and prompt strings belong to
// kNameList, the other two to kGeneralList.
constexpr short kUntitled = 6, kReservedName = 105, kNameTooLong = 596;
constexpr short kTitleShort = 89, kPromptShort = 90, kTitleLong = 91, kPromptLong = 92;
constexpr short kFirstUserPalette = 6;
// Score card sections whose owning palettes cleanup_palettes puts away.
constexpr short kHiddenSections[] = {12, 40, 44};

using PString = std::vector<unsigned char>;

// Copies the length byte and the characters, so a three-letter name takes 4 bytes. Null becomes an
// empty name of one zero byte, which keeps element 0 readable.
PString pstring(const unsigned char* s) { return s ? PString(s, s + s[0] + 1) : PString{0}; }

// Compares byte for byte, so case matters. Null equals nothing, not even another null.
bool same_name(const unsigned char* a, const unsigned char* b) {
    return a && b && a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The settings file current for the scope (file -1: there is none).
struct SettingsScope {
    // The opener fills previous, and the closer gets it back together with the file.
    short file = -1, previous = -1;
    explicit SettingsScope(bool write) {
        if (g_layout.open_settings_file) file = g_layout.open_settings_file(write, &previous);
    }
    // Runs on every way out of a scope, which is what lets the functions below return early
    // without closing the file themselves.
    ~SettingsScope() {
        if (file != -1 && g_layout.close_settings_file) g_layout.close_settings_file(file, previous);
    }
    // A copy would close the same file a second time.
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;
};

// With loading switched off, the lookup does not read the resource's data. The switch is global to
// the Resource Manager, so it must go back on before anything else fetches a resource.
bool has_resource(ResType type, short id) {
    SetResLoad(false);
    Handle h = Get1Resource(type, id);
    SetResLoad(true);
    if (h) ReleaseResource(h);
    return h != nullptr;
}

void remove_resource(ResType type, short id) {
    if (Handle h = Get1Resource(type, id)) {
        // RemoveResource only takes the entry out of the current file's map; the handle is then
        // the program's to dispose of. The caller writes the change with UpdateResFile.
        RemoveResource(h);
        DisposeHandle(h);
    }
}

// Layouts and their partners lie kPartnerOffset apart: an id in the lower range goes up by it, an
// id in the upper range comes down.
short partner_of(short id) { return id < kFirstLayoutId + kPartnerOffset ? short(id + kPartnerOffset) : short(id - kPartnerOffset); }

// The id of the named layout in the current file, 0 when there is none.
short named_layout_id(const unsigned char* name) {
    // Only the id is wanted, so the record's data is not loaded.
    SetResLoad(false);
    Handle h = Get1NamedResource(kPaletteLayoutType, name);
    SetResLoad(true);
    if (!h) return 0;
    ResID id = 0;
    ResType type = 0;
    Str255 ignored;
    GetResInfo(h, &id, &type, ignored);
    ReleaseResource(h);
    return id;
}

// Copies the data, so that the bytes outlive the handle and the closing of the file. The found
// flag tells a missing resource from an empty one.
std::vector<char> resource_bytes(ResType type, short id, bool* found) {
    std::vector<char> out;
    Handle h = Get1Resource(type, id);
    *found = h != nullptr;
    if (!h) return out;
    // The master pointer can be null when the data did not load; the result is then empty although
    // found is true.
    if (*h) out.assign(*h, *h + GetHandleSize(h));
    ReleaseResource(h);
    return out;
}

// Reads the record of the type and id, applies it, and removes it from the file when refused.
bool apply_stored(ResType type, short id) {
    bool found = false;
    std::vector<char> record;
    {
        // This read scope closes before the record is applied, so the file is free to be opened
        // again for writing if the record is refused.
        SettingsScope s(false);
        if (s.file == -1) return false;
        record = resource_bytes(type, id, &found);
    }
    if (!found) return false;
    // False here means the record failed verification, before any palette was touched.
    if (apply_palette_layout_record(record.data(), record.size())) return true;
    SettingsScope s(true);
    if (s.file == -1) return false;
    remove_resource(type, id);
    UpdateResFile(s.file);
    return false;
}

Rect structure_rect(const palette* p) { return structure_of(p); }

void move_structure_to(palette* p, short left, short top) {
    if (p) move_window_frame_to(p->window, left, top);
}

// Score card palettes refresh their own menu item, and palettes 1 to 3 refresh categories 59 to
// 61. Others have no item to refresh here.
void palette_menus(palette* p) {
    if (!p) return;
    if (p->flags & kPaletteScoreCard) score_card_palette_update_menu(p);
    else if (p->number >= kToolbox && p->number <= kPropertyBar) classic_palette_menu_category(short(58 + p->number));
}

// The widest rectangle that shorts can hold, so the whole window is covered whatever its size or
// origin.
void inval_palette(palette* p) {
    if (!p || !p->window) return;
    Rect all{-32768, -32768, 32767, 32767};
    InvalWindowRect(p->window, &all);
}

// Returns a copy of the order, so callers can show and hide windows while walking it even if the
// window list is relinked meanwhile. The palette queue is circular and palettes() itself is its
// end mark.
std::vector<compiled_interface_object*> palette_objects_in_window_order() {
    std::vector<compiled_interface_object*> out;
    for (WindowObject* o = first_window_object(); o; o = o->next())
        if (auto* c = dynamic_cast<compiled_interface_object*>(o)) out.push_back(c);
    // Palettes whose windows are not linked in the window list are still palettes.
    for (queue* q = palettes()->next; q != palettes(); q = q->next)
        if (compiled_interface_object* c = palette_window_object(palette_of(q));
            c && std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
    return out;
}

void hidden_menus() {
    score_card_update_all_menus();
    for (short c : {short(59), short(60), short(61)}) classic_palette_menu_category(c);
}

// An item without a handle is skipped, so a dialog that lacks it does no harm.
void put_dialog_text(DialogRef d, short item, const unsigned char* text) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, item, &type, &h, &box);
    if (h) SetDialogItemText(h, text);
}

// The text is emptied first, so a missing item reads as an empty string. The buffer must hold a
// full Str255 of 256 bytes.
void dialog_text(DialogRef d, short item, unsigned char* text) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box;
    text[0] = 0;
    GetDialogItem(d, item, &type, &h, &box);
    if (h) GetDialogItemText(h, text);
}

// Centres across and leaves a third of the spare height above. On a screen 1024 by 768, a frame of
// 400 by 300 goes to left 312 and top 156.
void centre_window(WindowRef w) {
    if (!w) return;
    Rect screen{0, 0, 768, 1024}, r{0, 0, 0, 0};
    GetAvailableWindowPositioningBounds(nullptr, &screen);
    GetWindowBounds(w, kWindowStructureRgn, &r);
    const short width = short(r.right - r.left), height = short(r.bottom - r.top);
    Rect c{0, 0, 0, 0};
    GetWindowBounds(w, kWindowContentRgn, &c);
    const short left = short(screen.left + (screen.right - screen.left - width) / 2);
    const short top = short(screen.top + (screen.bottom - screen.top - height) / 3);
    MoveWindow(w, short(left + c.left - r.left), short(top + c.top - r.top), false);
}

void enable_item(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    // For HiliteControl, 255 is the inactive state and 0 the normal one.
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) HiliteControl(c, on ? 0 : 255);
}

}  // namespace

Rect window_frame(WindowRef w) {
    Rect r{0, 0, 0, 0};
    if (w) GetWindowBounds(w, kWindowStructureRgn, &r);
    return r;
}

// Moves by the outer frame. MoveWindow wants the content's corner, so the frame's thickness is
// added: with content 20 below the frame's top, a wanted top of 100 becomes 120.
void move_window_frame_to(WindowRef w, short left, short top) {
    if (!w) return;
    const Rect s = window_frame(w);
    Rect c{0, 0, 0, 0};
    GetWindowBounds(w, kWindowContentRgn, &c);
    MoveWindow(w, short(left + c.left - s.left), short(top + c.top - s.top), false);
}

// Null installs an empty table, after which no settings file opens and named layouts do nothing.
void install_palette_layout_services(const PaletteLayoutServices* services) {
    g_layout = services ? *services : PaletteLayoutServices{};
}

bool apply_palette_layout_record(const char* bytes, size_t length) {
    // The one check before anything changes. The loop below trusts header.count and does not
    // compare it with the length again.
    if (!bytes || !verify_PLOC(bytes, length)) return false;
    save_interface_data_header header;
    // Copied out rather than cast, since the bytes need not be aligned for the struct.
    std::memcpy(&header, bytes, sizeof header);
    // The layout's record is the one read while it is applied; the start-up record comes back
    // after, so that the default arrangement and the quit-time save keep working.
    std::vector<char> startup = interface_data();
    interface_data().assign(bytes, bytes + length);
    for (int i = 0; i < header.count; ++i) {
        save_palette_state_info e;
        // Entries of equal size follow the header directly, so entry i begins at sizeof header + i
        // * sizeof e.
        std::memcpy(&e, bytes + sizeof header + size_t(i) * sizeof e, sizeof e);
        palette* p = e.number > 0 ? CPaletteMgr::GetAt(e.number) : nullptr;
        // A user palette that the record knows but the program lacks is created here and then
        // filled with its sections. A missing fixed palette is skipped instead.
        if (e.kind != 0 && e.number >= kFirstUserPalette) {
            if (!p) p = create_empty_score_card_palette(e.rect);
            if (p && (p->flags & kPaletteScoreCard)) {
                score_card_restore_layout(p, e.sections, kEntrySectionRecords);
                set_score_card_scroll_offset(p, e.scroll_offset);
            }
        }
        if (!p || !p->window) continue;
        Rect r = e.rect;
        // Moves the stored rectangle back to the monitor edges it was attached to, which matters
        // when the screen's size differs from when the layout was saved.
        edge_snap(e.snap_borders, &r);
        MoveWindow(p->window, r.left, r.top, true);
        short width = short(r.right - r.left), height = short(r.bottom - r.top);
        if (p->number == kToolbox && gToolboxDefaultHeight > 0) height = gToolboxDefaultHeight;
        // Only the palettes sized by their user take the record's size; the others keep the
        // size of the page they show.
        if ((p->flags & kPaletteScoreCard) && width > 0 && height > 0) {
            p->width = width;
            p->height = height;
            SizeWindow(p->window, width, height, false);
        }
        // toggle_palette only flips, so it is called only when the window disagrees with the
        // record.
        if ((e.shown != 0) != bool(IsWindowVisible(p->window))) toggle_palette(p);
        // Must follow the toggle: showing a palette while all are hidden runs end_palettes_hidden,
        // which clears this mark on palettes that are still hidden.
        if (compiled_interface_object* o = palette_window_object(p)) o->previous_shown = e.prev_shown != 0;
    }
    const auto& state = interface_state_services();
    if (state.color_palette_kind) {
        // Only the bits in 0x60 are compared, so a difference elsewhere in the byte does not
        // toggle the palette type.
        const UInt8 now = UInt8(state.color_palette_kind() & 0x60);
        if (now != (header.color_palette_kind & 0x60)) {
            ToggleColorPalType(false);
            if (state.set_color_palette_kind) state.set_color_palette_kind(header.color_palette_kind ? 0x20 : 0);
        }
    }
    for (long n = kFirstUserPalette; n < CPaletteMgr::GetCount(); ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        if (!p || !(p->flags & kPaletteScoreCard)) continue;
        compiled_interface_object* o = palette_window_object(p);
        // Read before the synch and written back after it, so that the record's mark survives
        // whatever the rebuilding does to it.
        const bool previous = o && o->previous_shown;
        // A palette that the synch rejects is disposed of; the others get a new scroll bar, a
        // redraw and a fresh menu item.
        if (score_card_synch(p, true, false)) {
            score_card_redo_scroll_bar(p, true);
            inval_palette(p);
            score_card_palette_update_menu(p);
            if (o) o->previous_shown = previous;
        } else {
            DisposePalette(p);
        }
    }
    adjust_docking_windows();
    // Set after all the toggles, since showing a palette clears the flag.
    palettes_hidden = header.palettes_hidden != 0;
    interface_data() = std::move(startup);
    return true;
}

bool restore_palette_layout(ResType type, short id) { return apply_stored(type, id); }

bool restore_palette_layout_named(const unsigned char* name) {
    if (!name || !name[0]) return false;
    short id = 0;
    {
        SettingsScope s(false);
        if (s.file == -1) return false;
        // The lookup scope closes before apply_stored runs, because that opens the file for
        // itself.
        id = named_layout_id(name);
        // A partner record stands for the layout 1000 below it.
        if (id > kLastLayoutId) {
            // The partner's own record is not applied; without a matching layout in the lower
            // range the restore fails.
            id = short(id - kPartnerOffset);
            if (!has_resource(kPaletteLayoutType, id)) return false;
        }
    }
    return id != 0 && apply_stored(kPaletteLayoutType, id);
}

void restore_palette_layout(short index) {
    MenuRef menu = g_layout.layout_menu ? g_layout.layout_menu() : nullptr;
    if (!menu) return;
    // The index counts from 1, so index 1 is the item at first_pal_layout_menu_id. An index
    // outside the layout items is ignored.
    const short item = short(index + first_pal_layout_menu_id - 1);
    if (item < first_pal_layout_menu_id || item > CountMenuItems(menu)) return;
    Str255 name;
    // The item's text is the key to the stored layout, so the menu must show the resource name
    // unchanged.
    GetMenuItemText(menu, MenuItemIndex(item), name);
    restore_palette_layout_named(name);
}

std::vector<PString> palette_layout_names() {
    std::vector<PString> out;
    SettingsScope s(false);
    if (s.file == -1) return out;
    // At most kLayoutsLooked resources are examined, partners included.
    const short count = std::min<short>(short(Count1Resources(kPaletteLayoutType)), kLayoutsLooked);
    SetResLoad(false);
    // Get1IndResource counts from 1. Loading stays off for the whole loop, which must not be left
    // early without switching it back on.
    for (short i = 1; i <= count; ++i) {
        Handle h = Get1IndResource(kPaletteLayoutType, i);
        if (!h) continue;
        ResID id = 0;
        ResType type = 0;
        Str255 name;
        GetResInfo(h, &id, &type, name);
        ReleaseResource(h);
        // Partners are left out, so a layout with two records is listed once.
        if (id < kFirstLayoutId + kPartnerOffset) out.push_back(pstring(name));
    }
    SetResLoad(true);
    return out;
}

void rebuild_palette_layout_menu() {
    MenuRef menu = g_layout.layout_menu ? g_layout.layout_menu() : nullptr;
    if (!menu) return;
    // Deletes from the bottom up, because deleting an item renumbers those after it. The test
    // against 0 keeps the index valid whatever the first layout item is.
    for (short i = short(CountMenuItems(menu)); i >= first_pal_layout_menu_id && i > 0; --i)
        DeleteMenuItem(menu, MenuItemIndex(i));
    num_palette_layouts = 0;
    // Each layout's item runs the clean-up command with its place in the menu.
    ItemData* command = CSCKManager::GetItem("MenuWindow|Default");
    for (const PString& name : palette_layout_names()) {
        // A Pascal string of one space. The item is made with this placeholder and then given the
        // name as it is stored.
        const unsigned char blank[2] = {1, ' '};
        if (AppendMenuItemText(menu, blank) != noErr) break;
        const MenuItemIndex item = MenuItemIndex(CountMenuItems(menu));
        SetMenuItemText(menu, item, name.data());
        // The property holds the pointer itself, not a copy of the ItemData, so the item must
        // outlive the menu entry.
        if (command) SetMenuItemProperty(menu, item, kItemDataCreator, kItemDataTag, sizeof command, &command);
        ++num_palette_layouts;
    }
}

// Asks for a layout name. The name passed in is the proposal and is overwritten only on
// acceptance; its buffer must hold the length byte plus 31 characters for mode 0, or 63 for other
// modes.
bool do_palette_name_dlog(unsigned char* name, short mode) {
    if (!name) return false;
    // A behind-window of -1 opens the dialog in front of all others. It is shown only after its
    // texts are set.
    DialogRef d = GetNewDialog(kNameDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    WindowRef w = GetDialogWindow(d);
    centre_window(w);
    const short limit = mode == 0 ? 31 : 63;
    Str255 text;
    GetIndString(text, kNameList, mode == 0 ? kTitleShort : kTitleLong);
    SetWTitle(w, text);
    GetIndString(text, kNameList, mode == 0 ? kPromptShort : kPromptLong);
    put_dialog_text(d, 4, text);
    Str255 fallback;
    GetIndString(fallback, kGeneralList, kUntitled);
    put_dialog_text(d, 3, name[0] ? name : fallback);
    SelectDialogItemText(d, 3, 0, 32767);
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    ShowWindow(w);
    bool accepted = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        // Read after each hit, so that the OK button follows whether the field holds any text.
        dialog_text(d, 3, text);
        enable_item(d, 1, text[0] != 0);
        if (hit == 2) break;
        // A click on the prompt selects the whole name for retyping.
        if (hit == 4) SelectDialogItemText(d, 3, 0, 32767);
        if (hit != 1 || text[0] == 0) continue;
        if (text[0] <= limit) {
            // The length byte goes along with the characters, hence the 1 added to the size.
            std::memcpy(name, text, size_t(text[0]) + 1);
            accepted = true;
            break;
        }
        Str255 message;
        GetIndString(message, kGeneralList, kNameTooLong);
        // Here shown is the message text and hides the function of that name. Its first %d is
        // replaced with the limit, such as 63.
        std::string shown(reinterpret_cast<const char*>(message + 1), message[0]);
        const size_t at = shown.find("%d");
        if (at != std::string::npos) shown.replace(at, 2, std::to_string(limit));
        Str255 out;
        // A Pascal string's length is one byte, so a longer message is cut at 255 characters.
        out[0] = UInt8(std::min<size_t>(shown.size(), 255));
        std::memcpy(out + 1, shown.data(), out[0]);
        if (g_layout.message) g_layout.message(out);
        // A name that is too long is replaced with the default one, not shortened, and the dialog
        // goes on.
        put_dialog_text(d, 3, fallback);
        SelectDialogItemText(d, 3, 0, 32767);
    }
    DisposeDialog(d);
    return accepted;
}

// Saves the present arrangement under the given Pascal name, or asks for one when given is null.
// True means the record was written and the menu rebuilt.
bool save_palette_layout(unsigned char* given) {
    // Counted before the name is asked for. Partners are not in the list and do not use up the
    // allowance.
    if (short(palette_layout_names().size()) >= kMaxPaletteLayouts) {
        if (g_layout.stop_alert) g_layout.stop_alert(kTooManyLayoutsAlert);
        return false;
    }
    Str255 name{0};
    if (given) {
        // Works on its own copy, so the caller's string is never changed.
        std::memcpy(name, given, size_t(given[0]) + 1);
    } else {
        GetIndString(name, kGeneralList, kUntitled);
        if (!do_palette_name_dlog(name, 1)) return false;
    }
    Str255 reserved;
    GetIndString(reserved, kNameList, kReservedName);
    if (same_name(name, reserved)) {
        if (g_layout.stop_alert) g_layout.stop_alert(kReservedLayoutNameAlert);
        return false;
    }
    bool saved = false;
    {
        SettingsScope s(true);
        if (s.file == -1) return false;
        if (const short existing = named_layout_id(name)) {
            // Answer 2 declines, and the scope closes the file with nothing removed. Without the
            // alert service the layout is replaced unasked.
            if (g_layout.caution_alert && g_layout.caution_alert(kReplaceLayoutAlert) == 2) return false;
            // Removing the old pair first frees its id, which the search below may then use again.
            remove_resource(kPaletteLayoutType, existing);
            remove_resource(kPaletteLayoutType, partner_of(existing));
        }
        // Takes the lowest free id: with the first two in use, the third is chosen. If the range
        // is full, the id runs past kLastLayoutId and nothing is written.
        short id = kFirstLayoutId;
        while (id <= kLastLayoutId && has_resource(kPaletteLayoutType, id)) ++id;
        const std::vector<char> record = pack_interface_data();
        if (id <= kLastLayoutId && !record.empty()) {
            if (Handle h = NewHandle(Size(record.size()))) {
                // Filled before AddResource, which turns the handle into a resource of the current
                // file.
                std::memcpy(*h, record.data(), record.size());
                AddResource(h, kPaletteLayoutType, id, name);
                // A layout the file did not take is not offered as saved.
                if (ResError() == noErr) saved = WriteAndDetachResource(h) == noErr;
                DisposeHandle(h);
            }
        }
        UpdateResFile(s.file);
    }
    // Done after the scope has closed, as the rebuild opens the settings file again to read the
    // names.
    if (saved) rebuild_palette_layout_menu();
    return saved;
}

void remove_palette_layout(const unsigned char* name) {
    if (!name || !name[0]) return;
    {
        SettingsScope s(true);
        if (s.file == -1) return;
        // The partner goes with whichever record the name finds, so no half of a pair stays
        // behind.
        const short id = named_layout_id(name);
        if (!id) return;
        remove_resource(kPaletteLayoutType, id);
        remove_resource(kPaletteLayoutType, partner_of(id));
        UpdateResFile(s.file);
    }
    rebuild_palette_layout_menu();
}

namespace {

// File-level because the list's draw routine and event filter receive no user data. Both do
// nothing while the list is null, so it is set only while the dialog runs.
ListHandle g_removeList = nullptr;
Rect g_removeRect{0, 0, 0, 0};

void draw_remove_list(DialogRef, DialogItemIndex) {
    if (!g_removeList) return;
    Rect frame = g_removeRect;
    // The border lies one pixel outside the rows, so it does not cover them.
    InsetRect(&frame, -1, -1);
    FrameRect(&frame);
    LUpdate(nullptr, g_removeList);
}

// Returning true ends this ModalDialog call with the chosen item; false leaves the event to the
// dialog's own handling.
Boolean remove_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* item) {
    if (!event || !g_removeList) return false;
    // What is not the dialog's (the windows behind it waiting to be drawn or (de)activated, the
    // program sent to the background and back) goes to the program's handling while a dialog is
    // up; should that refuse, the dialog ends as cancelled.
    const bool other = (event->what == updateEvt || event->what == activateEvt) &&
                       reinterpret_cast<WindowRef>(event->message) != GetDialogWindow(dialog);
    if (other || event->what == osEvt) {
        if (process_modal_event(event, dialog, false, nullptr)) return false;
        *item = 2;
        return true;
    }
    // Falls through to return false, so the dialog still handles its own activation as well.
    if (event->what == activateEvt) LActivate((event->modifiers & activeFlag) != 0, g_removeList);
    if (event->what == mouseDown) {
        Point local = event->where;
        GlobalToLocal(&local);
        Rect all = g_removeRect;
        // Takes in the 15 pixels right of the rows where the scroll bar stands, so clicks there
        // reach the list too.
        all.right = short(all.right + 15);
        if (PtInRect(local, &all)) {
            // A double click names nothing more than the row.
            LClick(local, event->modifiers, g_removeList);
            *item = 20;
            // Item 20 is neither OK nor Cancel, so the caller's loop comes round again and sets
            // the OK button from the new selection.
            return true;
        }
    } else if (event->what == keyDown || event->what == autoKey) {
        const char c = char(event->message & charCodeMask);
        // Character code 3 is the Enter key. Either key reports OK even with no row selected, so
        // the caller checks the selection again.
        if (c == '\r' || c == 3) {
            *item = 1;
            return true;
        }
    }
    return false;
}

}  // namespace

void remove_palette_layout() {
    // Taken once and kept while the dialog is up, because row numbers are used as indexes into it.
    const std::vector<PString> names = palette_layout_names();
    if (names.empty()) return;
    DialogRef d = GetNewDialog(kRemoveLayoutDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    WindowRef w = GetDialogWindow(d);
    centre_window(w);
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, 4, &type, &h, &box);
    g_removeRect = box;
    // The dialog item's rectangle is narrowed by 15 pixels to leave room for the vertical scroll
    // bar.
    g_removeRect.right = short(g_removeRect.right - 15);
    // Right is 1 and the rest 0: one column and no rows yet.
    const Rect data{0, 0, 0, 1};
    SetPortDialogPort(d);
    // Drawing starts switched off, so that adding rows draws nothing; it is turned on once the
    // window is visible.
    g_removeList = LNew(&g_removeRect, &data, Point{16, short(g_removeRect.right - g_removeRect.left)}, 0, w,
                        false, false, false, true);
    if (!g_removeList) {
        DisposeDialog(d);
        return;
    }
    (**g_removeList).selFlags = lOnlyOne | lNoNilHilite;
    for (const PString& n : names) {
        // A row position of 32767 is beyond the end and so appends, which keeps row i equal to
        // names[i].
        const short row = LAddRow(1, 32767, g_removeList);
        LSetCell(n.data() + 1, n[0], Cell{row, 0}, g_removeList);
    }
    // Makes the item call draw_remove_list whenever the dialog redraws it.
    SetDialogItem(d, 4, type, reinterpret_cast<Handle>(draw_remove_list), &box);
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    ShowWindow(w);
    LSetDrawingMode(true, g_removeList);
    PString chosen;
    for (;;) {
        Cell cell{0, 0};
        const bool any = LGetSelect(true, &cell, g_removeList);
        enable_item(d, 1, any);
        DialogItemIndex hit = 0;
        ModalDialog(remove_filter, &hit);
        if (hit == 2) break;
        if (hit != 1) continue;
        cell = Cell{0, 0};
        // Checked again because the keyboard can report OK without a selection; the loop then
        // simply goes on.
        if (!LGetSelect(true, &cell, g_removeList) || cell.v < 0 || size_t(cell.v) >= names.size()) continue;
        chosen = names[size_t(cell.v)];
        break;
    }
    // The list goes before the window it lives in, and the null stops the callbacks from using it
    // during the dialog's disposal.
    LDispose(g_removeList);
    g_removeList = nullptr;
    DisposeDialog(d);
    // Empty means cancelled, since even a blank name has its length byte.
    if (!chosen.empty()) {
        // Names up to 63 characters, as the dialog takes them.
        chosen[0] = std::min<unsigned char>(chosen[0], 63);
        chosen.resize(size_t(chosen[0]) + 1);
        remove_palette_layout(chosen.data());
    }
}

// A layout number from 1 up applies that saved layout. Otherwise the standard arrangement is built
// inside the given area, or in the available screen area when given is null.
void cleanup_palettes(short layout, Rect* given) {
    if (layout >= 1) {
        restore_palette_layout(layout);
        score_card_update_all_menus();
        return;
    }
    Rect area{0, 0, 768, 1024};
    if (given) area = *given;
    else GetAvailableWindowPositioningBounds(nullptr, &area);
    // Comes before the lookups below, so that they see the palettes as the defaults left them.
    RestoreDefaultPalettes();
    palette* bar = CPaletteMgr::GetAt(kPropertyBar);
    palette* selector = CPaletteMgr::GetAt(kBrushSelector);
    palette* toolbox = CPaletteMgr::GetAt(kToolbox);
    if (bar && bar->window) {
        move_structure_to(bar, area.left, area.top);
        ShowHidePaletteWindow(bar, true, true, false);
    }
    if (selector && selector->window) {
        const Rect s = structure_rect(selector);
        move_structure_to(selector, short(area.right - (s.right - s.left)), area.top);
        ShowHidePaletteWindow(selector, true, true, false);
    }
    adjust_docking_windows();
    // The strip along the top that the toolbox and columns start beneath: 51 pixels high unless
    // the property bar's real frame replaces it.
    Rect band{area.top, area.left, short(area.top + 51), area.right};
    if (bar && bar->window) {
        band = structure_rect(bar);
        band.right = area.right;
    }
    if (toolbox && toolbox->window) {
        move_structure_to(toolbox, area.left, short(band.bottom + 1));
        ShowHidePaletteWindow(toolbox, true, true, false);
    }
    // Done by section, as a section's owner is whichever palette holds it now.
    for (short index : kHiddenSections)
        if (score_card_object* s = CScoreCardMgr::GetAt(index)) ShowHidePaletteWindow(s->owner, false, true, true);
    const short firstRight = area.right;
    short right = firstRight, top = short(band.bottom + 1), column = 0;
    bool second = false;
    // Visibility is not tested, so hidden palettes are moved too and take up room in the column.
    for (long n = kFirstUserPalette; n < CPaletteMgr::GetCount(); ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        if (!p || !p->window) continue;
        const Rect s = structure_rect(p);
        const short w = short(s.right - s.left), h = short(s.bottom - s.top);
        // Once, a palette that would reach below the area starts a second column; the
        // stacking stops there and every later palette goes to that same place.
        if (!second && top + h > area.bottom) {
            second = true;
            // With firstRight 1440 and the widest palette 200, right becomes 1241, so a palette
            // 200 wide goes to 1241 - 1 - 200 = 1040.
            right = short(firstRight - column + 1);
            top = short(band.bottom + 1);
        }
        move_structure_to(p, short(right - 1 - w), top);
        if (!second) {
            top = short(top + h + 1);
            column = std::max(column, w);
        }
    }
    score_card_update_all_menus();
    update_show_hide();
}

// With remember set, previous_shown records what was visible and shown is cleared, as hide-all
// needs. Without it, shown alone is kept for show_palettes(false).
void hide_palettes(bool remember) {
    for (compiled_interface_object* o : palette_objects_in_window_order()) {
        palette* p = o->owner();
        if (!p || !p->window) continue;
        const bool visible = IsWindowVisible(p->window);
        // Hidden for a while only (the program sent to the background), a palette keeps its mark
        // and one already put away keeps it too, so that the palettes come back however often
        // the hiding is asked before the showing.
        if (remember) o->shown = o->previous_shown = visible;
        else if (visible) o->shown = true;
        if (!visible) continue;
        ShowHidePaletteWindow(p, false, false, false);
        // Cleared after hiding; previous_shown still says that show-all should bring the palette
        // back.
        if (remember) o->shown = false;
    }
    if (remember) dispose_global_tool_tip();
}

void show_palettes(bool restore) {
    const std::vector<compiled_interface_object*> all = palette_objects_in_window_order();
    // Walks from the last to the first, so the palettes early in the window order are shown last.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        compiled_interface_object* o = *it;
        palette* p = o->owner();
        if (!p || !p->window) continue;
        // After a hide-all, previous_shown decides, and only for restorable palettes; after a
        // passing hide, the shown mark does.
        if (restore ? !(o->previous_shown && o->restorable) : !o->shown) continue;
        ShowHidePaletteWindow(p, true, false, false);
        o->shown = true;
    }
}

// The classic palettes, and every window of the newer interface through the sources their
// visibility follows, the drawer among them.
void hide_all_palettes() {
    hide_palettes(true);
    PaletteVisibility::instance()->hideAll();
    palettes_hidden = true;
    hidden_menus();
}

void show_all_palettes() {
    show_palettes(true);
    PaletteVisibility::instance()->showAll();
    palettes_hidden = false;
    hidden_menus();
}

// The flag picks the direction, not the windows themselves, so update_show_hide has to keep it in
// step with them.
void toggle_all_palettes() {
    if (palettes_hidden) show_all_palettes();
    else hide_all_palettes();
    classic_palette_menu_category(69);
    adjust_docking_windows();
}

void end_palettes_hidden() {
    palettes_hidden = false;
    PaletteVisibility::instance()->forgetHidden();
    classic_palette_menu_category(69);
    // What hide-all put away stays closed: a later show-all does not bring it back.
    for (compiled_interface_object* o : palette_objects_in_window_order()) {
        palette* p = o->owner();
        // Palettes that are visible, or were not marked by hide-all, keep their marks.
        if (!p || !p->window || !o->previous_shown || IsWindowVisible(p->window)) continue;
        o->previous_shown = false;
        o->shown = false;
        palette_menus(p);
    }
}

// Derives the flag from the windows: one visible classic palette is enough to make the menu offer
// hiding.
void update_show_hide() {
    bool any = false;
    for (compiled_interface_object* o : palette_objects_in_window_order())
        if (o->owner() && o->owner()->window && IsWindowVisible(o->owner()->window)) any = true;
    palettes_hidden = !any;
    classic_palette_menu_category(69);
}

void toggle_palette(palette* p) {
    if (!p || !p->window) return;
    if (IsWindowVisible(p->window)) {
        ShowHidePaletteWindow(p, false, true, false);
    } else {
        // Opening one palette while all are hidden gives up the hidden state first, so that the
        // others stay closed.
        if (palettes_hidden) end_palettes_hidden();
        ShowHidePaletteWindow(p, true, true, false);
        palette_to_front(p->window);
    }
    palette_menus(p);
    // Only these two trigger a new docking pass when they come or go.
    if (p->number == kBrushSelector || p->number == kPropertyBar) adjust_docking_windows();
}

void palette_to_front(WindowRef window) {
    if (!window) return;
    BringToFront(window);
    WindowObject* o = find_object(window);
    WindowObject* first = first_window_object();
    if (!o || !first || o == first) return;
    unlink_object(o);
    // The object list keeps its head: the raised window's object goes directly after the first
    // one. The head is fetched again after the unlinking.
    link_object_after(first_window_object(), o);
}

compiled_interface_object* FindPaletteWindowObj(const palette* p) { return palette_window_object(p); }

bool is_palette_visible(const palette* p) { return p && p->window && IsWindowVisible(p->window); }

// A linear search of the circular queue, ending when it returns to the queue's own head. Null when
// no palette has the number.
palette* find_palette_using_index(short number) {
    for (queue* q = palettes()->next; q != palettes(); q = q->next)
        if (palette_of(q)->number == number) return palette_of(q);
    return nullptr;
}

palette_state* find_state_in_pal(palette* p, short number) {
    if (!p) return nullptr;
    // The palette's embedded states member is the end mark and is never itself a state.
    for (queue* q = p->states.next; q != &p->states; q = q->next)
        if (state_of(q)->number == number) return state_of(q);
    return nullptr;
}

void edge_snap(short flags, Rect* r) {
    if (!flags || !r) return;
    // Chosen once from the original position, so the later offsets all refer to the same monitor.
    const Rect m = Monitors::instance().findBestMonitor(*r);
    // Flags are 1 left, 2 top, 4 right and 8 bottom. The rectangle moves without changing size,
    // and right or bottom wins over its opposite because it is applied later. With 4 and a monitor
    // ending at 1440, a span of 1300 to 1420 becomes 1320 to 1440.
    if (flags & 1) OffsetRect(r, short(m.left - r->left), 0);
    if (flags & 4) OffsetRect(r, short(m.right - r->right), 0);
    if (flags & 2) OffsetRect(r, 0, short(m.top - r->top));
    if (flags & 8) OffsetRect(r, 0, short(m.bottom - r->bottom));
}

// Registers the entry points under the names callers look them up by, so a changed string breaks
// its callers without a compile error.
void install_palette_layouts() {
    // The plus turns a lambda without captures into a plain function pointer. The area arrives
    // untyped and must be a Rect or null.
    install_operation("cleanup_palettes", +[](short layout, void* area) {
        cleanup_palettes(layout, static_cast<Rect*>(area));
    });
    // The operation passes no result on, so its caller does not learn whether the layout was
    // saved.
    install_operation("save_palette_layout", +[](void* name) { save_palette_layout(static_cast<unsigned char*>(name)); });
    install_operation("remove_palette_layout", +[] { remove_palette_layout(); });
    install_operation("toggle_all_palettes", +[] { toggle_all_palettes(); });
    install_operation("rebuild_palette_layout_menu", +[] { rebuild_palette_layout_menu(); });
    install_operation("set_palette_layout", +[](short mode) { palette_layout_mode = mode; });
    install_operation("get_palette_layout", +[] { return palette_layout_mode; });
    // The menu update enables and disables the controls registered with the menus' items, which
    // it knows by their command names; the dispatcher opens and closes a control's palette.
    install_operation("enable_disable_palette_object", +[](bool enable, palette_obj* control, bool redraw) {
        enable_disable_palette_object(enable, control, redraw);
    });
    install_operation("get_object_function", +[](palette_obj* control, unsigned char* name) {
        get_object_function(control, name);
    });
    install_operation("temp_switch_palette_states", +[](palette* p) { temp_switch_palette_states(p); });
    // The Window menu names its hide and show item by it.
    install_operation("palettes_hidden", +[] { return palettes_hidden; });
    // The Window menu's toolbox, brush selector and property bar items, and their check marks:
    // 1 shown, 0 hidden, 2 when the palette or its window is missing.
    install_operation("CPaletteMgr::Toggle", +[](short number) { toggle_palette(CPaletteMgr::GetAt(number)); });
    install_operation("CPaletteMgr::IsVisible", +[](short number) { return is_palette_visible(CPaletteMgr::GetAt(number)); });
    install_operation("classic_palette_visible", +[](short number) {
        const palette* p = CPaletteMgr::GetAt(number);
        return short(!p || !p->window ? 2 : is_palette_visible(p) ? 1 : 0);
    });
    // The newer interface's palettes (the sketch pad, the layers panel) by their visibility entry.
    install_operation("PaletteVisibility::toggle", +[](short id) { PaletteVisibility::instance()->toggle(id); });
    install_operation("PaletteVisibility::visible", +[](short id) { return PaletteVisibility::instance()->isVisible(id); });
    install_operation("toggle_tooltips", +[] { toggle_tooltips(); });
    install_operation("get_tool_tips_on", +[] { return get_tool_tips_on(); });
}
