/*
 * Runs floating palettes whose content is a vertical stack of sections that can be shown, closed,
 * scrolled and dragged between palettes. A registry finds a section by number, while the object
 * list of the section's owner palette gives its order on screen. After a change to that list,
 * score_card_synch lays out the sections and sizes the window, score_card_auto_resize fits the
 * height to the room on the monitor, and score_card_redo_scroll_bar corrects the bar and the
 * offset, in that order. Section rectangles are kept already shifted by the palette's scroll
 * offset, so offset and rectangles have to change together. install_score_card_palettes hands the
 * entry points to the section objects and to the named operations.
 */
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/PaletteVisibility.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuState.h"
#include "commands/menus/WindowMenu.h"
#include "framework/strings/StringTable.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/PaletteResize.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/Sliders.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tools/cursor/CCursor.h"
#include "window/display/Monitors.h"

// Indexed by section number, with a null slot for a number that has no section. The vector holds
// plain pointers: clearing it or replacing a slot deletes no section.
std::vector<score_card_object*> CScoreCardMgr::m_arData;

namespace {

constexpr short kScrollBarType = 21;
constexpr short kHandCursor = 205;
constexpr short kFirstSectionCategory = 126, kLastSectionCategory = 169;
// Marks a category without a section; the table holds it at category 164, so a lookup can give it
// for a category inside the range too.
constexpr short kUnmapped = -1;

// The section each Window-menu category from 126 shows or hides.
constexpr short kCategorySections[] = {
    1,  2,  9,  8,  24, 12, 13, 25, 14, 19,  // 126-135
    18, 20, 17, 22, 26, 28, 23, 21, 27, 38,  // 136-145
    39, 10, 11, 43, 30, 31, 36, 37, 3,  4,   // 146-155
    5,  6,  34, 33, 35, 32, 40, 41, -1, 42,  // 156-165
    44, 45, 16, 46,                          // 166-169
};
// The table is read by category minus 126 without a further bounds check, so it needs exactly 169
// - 126 + 1 = 44 entries; a new category must move the last constant and add an entry together.
static_assert(sizeof kCategorySections / sizeof kCategorySections[0] == kLastSectionCategory - kFirstSectionCategory + 1);

bool visible(const palette* p) { return p && p->window && IsWindowVisible(p->window); }

// The rectangle is in the window's own coordinates, unlike global_bounds below, which gives screen
// coordinates. Without a palette or a window both give an empty rectangle.
Rect port_of(const palette* p) {
    Rect r{0, 0, 0, 0};
    if (p && p->window) GetWindowPortBounds(p->window, &r);
    return r;
}

Rect global_bounds(const palette* p, WindowRegionCode code) {
    Rect r{0, 0, 0, 0};
    if (p && p->window) GetWindowBounds(p->window, code, &r);
    return r;
}

void inval_all(palette* p) {
    if (!p || !p->window) return;
    const Rect all = port_of(p);
    InvalWindowRect(p->window, &all);
}

// Calls f for the sections of a palette in list order and passes over other objects such as the
// scroll bar. The next link is read before f runs, so f may unlink the section it is given, but
// not the one after it.
template <typename F>
void each_section(palette* p, F f) {
    if (!p) return;
    for (TQueue* e = p->objects.next; e != &p->objects;) {
        TQueue* next = e->next;
        auto* o = static_cast<palette_obj*>(e);
        if (o->type == kTypeSection) f(static_cast<score_card_object*>(o));
        e = next;
    }
}

// The height a section takes in the stack: the header alone when closed. It comes from
// content_height rather than from bounds, so it is right even before the section has been laid out
// again.
short whole_height(const score_card_object* s) { return short(kSectionHeader + (s->closed ? 0 : s->content_height)); }

// The section's objects follow it into another palette.
void move_section_objects(score_card_object* s, palette* p) {
    for (TQueue* e = s->objects.next; e != &s->objects; e = e->next) static_cast<palette_obj*>(e)->MoveToPalette(p);
}

// The section leaves its palette's list (its count one less) and joins p's after `after`
// (p's list head: first); a move to another palette takes its objects along.
void relink_section(score_card_object* s, palette* p, TQueue* after) {
    // Kept before the relinking because the owner changes below, and the old palette is still
    // needed for its count. A move within one palette takes one off the count and adds it again,
    // so the count ends unchanged. Positions are not touched here: the caller runs
    // score_card_synch afterwards.
    palette* from = s->owner;
    // Put after itself, it stays where it is.
    if (after == s) after = s->prev;
    // The node has to leave its old list before it is inserted. That is why a target equal to the
    // section itself was replaced by its predecessor: inserting a node after itself would tie it
    // into a ring of its own.
    TQueue::Remove(s);
    if (from) from->object_count = short(from->object_count - 1);
    TQueue::Insert(after ? after : &p->objects, s);
    p->object_count = short(p->object_count + 1);
    if (from != p) {
        s->owner = p;
        s->palette_number = p->number;
        move_section_objects(s, p);
    }
}

palette* new_section_palette_record() {
    auto* p = AllocationRefused("palette record") ? nullptr : new (std::nothrow) palette;
    if (!p) classic_palette_error("no memory for palette record");
    return p;
}

// A window made without its window object (memory refused, told already) takes no events.
bool has_window_object(const palette* p) { return !p->window || palette_window_object(p); }

// The scroll bar at the window's right edge, its procedures found by "Palette Scroll".
bool add_scroll_bar(palette* p, const Rect& r) {
    // False means only that the bar's record could not be allocated, and the callers then dispose
    // of the palette. The object count serves as the new object's number, so it is raised after
    // the constructor has read it.
    const unsigned char empty[1] = {0};
    auto* bar = new (std::nothrow) scroll_bar_object(p->object_count, kScrollBarType, kObjTakesClicks, p, nullptr, &r, empty);
    if (!bar) return false;
    set_name_field(bar->procedure_name, "Palette Scroll");
    p->objects.PushBack(bar);
    p->object_count = short(p->object_count + 1);
    if (p->window) bar->control = NewControl(p->window, &r, empty, true, 0, 0, 1, 16, 0);
    bar->Update(false);
    return true;
}

// The window object made for the window shows the saved shown flags.
void set_window_object_flags(palette* p, bool shown, bool previous) {
    if (compiled_interface_object* o = palette_window_object(p)) {
        o->shown = shown;
        o->previous_shown = previous;
    }
}

short content_height_of(const palette* p) {
    Rect c;
    palette_get_content_rect(p, &c);
    return short(c.bottom - c.top);
}

// The window's port resized, the palette's record following it.
void size_palette_window(palette* p, short width, short height) {
    // The collapsed size is set along with the full size, so both agree after a resize, and the
    // record is kept up to date even for a palette without a window.
    p->width = p->collapsed_width = width;
    p->height = p->collapsed_height = height;
    if (p->window) SizeWindow(p->window, width, height, true);
}

// --- The drag of a header ----------------------------------------------------------------------

struct HeaderDrag {
    // The state of the header drag in progress. It is shared through g_drag because the tracking
    // action gets only a mouse point. marked is the section under the insertion line, and before
    // says whether the line is at its top edge or its bottom edge.
    score_card_object* section = nullptr;
    score_card_object* marked = nullptr;
    bool before = false;
};
HeaderDrag g_drag;

// Draws a two pixel line inside the section's top or bottom edge in exclusive-or mode, so a second
// call with the same arguments erases it. For bounds from 40 to 200, before gives rows 40 to 42,
// otherwise 198 to 200. Each drawing must be paired with one erasure while the bounds are
// unchanged, or a stray line stays behind.
void DrawXORLine(score_card_object* s, bool before) {
    if (!s || !s->owner || !s->owner->window) return;
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(s->owner->window);
    const Rect& b = s->bounds;
    const Rect band = before ? Rect{b.top, b.left, short(b.top + 2), b.right} : Rect{short(b.bottom - 2), b.left, b.bottom, b.right};
    PenMode(srcXor);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    PaintRect(&band);
    PenMode(srcCopy);
    SetPort(saved);
}

// Moves the insertion line as the mouse moves. It returns early when the target is unchanged,
// because drawing the same line again would erase it. The old line is taken away before the new
// one is drawn. The dragged section gets no line, yet it is still recorded as marked, which is how
// score_card_reorder recognises a drop that changes nothing.
void DragScoreCardProc(Point global) {
    bool before = false;
    score_card_object* m = find_drag_track_score_card(global, g_drag.section, before);
    if (m == g_drag.marked && before == g_drag.before) return;
    if (g_drag.marked && g_drag.marked != g_drag.section) DrawXORLine(g_drag.marked, g_drag.before);
    if (m && m != g_drag.section) DrawXORLine(m, before);
    g_drag.marked = m;
    g_drag.before = before;
}

// A translucent outline of the box follows the mouse until the release; the offset it moved
// (0 when the button was already up), the action told each move.
Point DragGrayWindow(const Rect& box, Point start, void (*action)(Point global)) {
    // box and start are both in screen coordinates. The result stays at zero until a move has been
    // tracked, which is also the answer when the overlay window cannot be made.
    Point moved{0, 0};
    WindowRef overlay = nullptr;
    if (CreateNewWindow(kOverlayWindowClass, WindowAttributes(0xA0000000u), &box, &overlay) != noErr || !overlay)
        return moved;
    SetWindowAlpha(overlay, 0.4);
    ShowWindow(overlay);
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(overlay);
    Rect inside{0, 0, short(box.bottom - box.top), short(box.right - box.left)};
    const RGBColor grey{0xE000, 0xE000, 0xE000}, black{0, 0, 0};
    RGBForeColor(&grey);
    PaintRect(&inside);
    RGBForeColor(&black);
    PenSize(2, 2);
    FrameRect(&inside);
    PenSize(1, 1);
    SetPort(saved);
    for (bool first = true;; first = false) {
        Point where{0, 0};
        MouseTrackingResult result = 0;
        const OSStatus err = TrackMouseLocation(nullptr, &where, &result);
        // With a null port the tracked point is in the current port's coordinates, while box and
        // start are global, so the position is read again as a screen point.
        GetGlobalMouse(&where);
        const bool released = err != noErr || result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled;
        // A release on the first pass means there was no drag, so the action is not called and the
        // offset stays zero. On a later release the move and the action below still run once, so
        // the marked target belongs to the point where the button came up.
        if (released && first) break;
        moved = Point{short(where.v - start.v), short(where.h - start.h)};
        MoveWindow(overlay, short(box.left + moved.h), short(box.top + moved.v), true);
        if (action) action(where);
        if (released) break;
    }
    HideWindow(overlay);
    DisposeWindow(overlay);
    return moved;
}

// --- The scroll bar -------------------------------------------------------------------------------

short g_scroll_step = 0;
// The control's value when the press began, set by score_card_scroll_hit together with
// g_scroll_step before TrackControl starts calling score_card_scroll.
SInt16 g_scroll_start = 0;

// Runs again and again while the button is held on an arrow or in the page area. The new value is
// held between 0 and the control's maximum: 95 with a step of 10 and a maximum of 100 gives 100,
// not 105. A call without a part, when the mouse has slid off, does nothing.
void score_card_scroll(ControlRef control, ControlPartCode part) {
    if (!control || part == kControlNoPart) return;
    const SInt16 value = std::clamp<SInt16>(SInt16(GetControlValue(control) + g_scroll_step), 0, GetControlMaximum(control));
    SetControlValue(control, value);
    if (value == g_scroll_start && g_scroll_step == 0) return;
    // The callback gets only the control, so the palette is found by the scroll bar that owns it.
    // At either end of the range the same offset is passed on repeatedly, and
    // score_card_new_scroll_offset returns at once for it.
    for (queue* q = palettes()->next; q != palettes(); q = q->next) {
        palette* p = palette_of(q);
        scroll_bar_object* bar = score_card_get_main_scroll_bar(p);
        if (bar && bar->control == control) {
            score_card_new_scroll_offset(p, value);
            break;
        }
    }
}

// Gives the list metrics through unsigned results. Each pointer may be null, and a negative value
// becomes 0 first, since converting it directly to unsigned would give a very large number.
// Without a bar the results are left as they were.
void scroll_metrics(scroll_bar_object* bar, unsigned long* minimum, unsigned long* total, unsigned long* offset,
                    unsigned long* visibleHeight) {
    if (!bar) return;
    short m = 0, t = 0, o = 0, v = 0;
    score_card_list_metrics(bar->owner, m, t, o, v);
    if (minimum) *minimum = UInt16(std::max<short>(m, 0));
    if (total) *total = UInt16(std::max<short>(t, 0));
    if (offset) *offset = UInt16(std::max<short>(o, 0));
    if (visibleHeight) *visibleHeight = UInt16(std::max<short>(v, 0));
}

void reorder_hook(score_card_object* s, EventRecord* event) {
    if (s) score_card_reorder(s->owner, s, event);
}

}  // namespace

// --- Registry ----------------------------------------------------------------------------------

score_card_object* CScoreCardMgr::GetAt(long index) {
    // Any index outside the registry, a negative one included, gives null, so callers can pass an
    // unchecked section number and test the result.
    return index >= 0 && index < long(m_arData.size()) ? m_arData[size_t(index)] : nullptr;
}

// Stores a section and returns the one it displaces, which is not deleted. The registry grows as
// needed: storing at 12 with 10 slots makes 13, with 10 and 11 null. A negative index stores
// nothing and returns null.
score_card_object* CScoreCardMgr::SetAt(long index, score_card_object* s) {
    if (index < 0) return nullptr;
    if (long(m_arData.size()) <= index) m_arData.resize(size_t(index) + 1, nullptr);
    score_card_object* old = m_arData[size_t(index)];
    m_arData[size_t(index)] = s;
    return old;
}

long CScoreCardMgr::GetCount() { return long(m_arData.size()); }
void CScoreCardMgr::RemoveAll() { m_arData.clear(); }

// Type 4 is the default and the one IsSectionResizable treats as fixed in size; a numbered section
// has to be listed here to be resizable. The test for custom sections comes first, so their
// numbers need no case.
short GetSectionType(long index) {
    if (index >= kFirstCustomSection) return 1;
    switch (index) {
        case 1: case 2: case 8: return 3;
        case 9: case 30: case 31: case 32: case 33: case 34: case 37: return 2;
        default: return 4;
    }
}

bool IsSectionResizable(long index) { return GetSectionType(index) != 4; }

score_card_object* find_score_card(long index) { return CScoreCardMgr::GetAt(index); }

short score_card_scroll_offset(const palette* p) {
    // The offset is kept in two bytes of the palette's name field, starting at byte 62, so writing
    // over the whole field also changes the scroll position. It is copied as bytes because that
    // place need not be aligned for a short.
    SInt16 v = 0;
    if (p) std::memcpy(&v, p->name + 62, 2);
    return v;
}

void set_score_card_scroll_offset(palette* p, short offset) {
    if (p) std::memcpy(p->name + 62, &offset, 2);
}

// A copy of the order at the time of the call; relinking sections later does not change it.
std::vector<score_card_object*> score_card_sections(palette* p) {
    std::vector<score_card_object*> out;
    each_section(p, [&](score_card_object* s) { out.push_back(s); });
    return out;
}

// Both results are set on failure too: p may be a real palette while s is null. The walk does not
// stop at a match, so if two pages had the same number the later one would be returned.
bool find_palette_state_objects(short number, short state, palette*& p, palette_state*& s) {
    p = CPaletteMgr::GetAt(number);
    s = nullptr;
    if (!p) return false;
    for (queue* q = p->states.next; q != &p->states; q = q->next)
        if (state_of(q)->number == state) s = state_of(q);
    return s != nullptr;
}

// --- Moving objects ---------------------------------------------------------------------------
// The pages of the compiled source palette keep their objects from the page's own top, so the
// section's content starts where the page does.

void move_state_to_score_card(palette* S, palette_state* T, palette* P, score_card_object* C) {
    if (!S || !T || !P || !C) return;
    // An open section's objects are placed below its header, while those of a closed section get
    // no vertical shift. With the header's bottom at 100, an object 10 below the page top lands at
    // 110 when open and stays at 10 when closed. C->closed must therefore be set before this call.
    const short dv = C->closed ? 0 : C->rect.bottom;
    // Takes the first object until the page is empty and appends it to the section, which keeps
    // the drawing order. Each object loses its page and gains the section as its holder before it
    // is handed to the new palette.
    while (T->objects.next != &T->objects) {
        auto* o = static_cast<palette_obj*>(T->objects.next);
        TQueue::Remove(o);
        C->objects.PushBack(o);
        if (S->number > 0) o->translate(C->rect.left, dv);
        o->state = nullptr;
        o->score_card = C;
        o->state_number = C->closed ? 1 : 0;
        o->MoveToPalette(P);
        o->ShowHide(!C->closed);
    }
    T->object_count = 0;
    while (!emptyqueue(&T->radio_groups)) {
        // Radio groups move as whole queue nodes, each inserted after the current last one, so
        // their order is kept.
        queue* g = T->radio_groups.next;
        remqueue(g);
        insqueue(C->radio_groups.previous, g);
    }
    T->radio_group_count = 0;
    // The page's height becomes both the present height and the lowest one; add_score_card later
    // accepts a saved height only above this minimum.
    C->content_height = C->min_content_height = T->height;
}

void move_score_card_to_state(palette* P, score_card_object* C, palette* S, palette_state* T) {
    if (!P || !C || !S || !T) return;
    // The reverse of the shift in move_state_to_score_card, taken from the header's present place:
    // an object now at 110 under a header ending at 100 goes back to 10. The section's closed flag
    // and rectangle must still match where its objects are.
    const short dv = short(-(C->closed ? 0 : C->rect.bottom));
    while (C->objects.next != &C->objects) {
        auto* o = static_cast<palette_obj*>(C->objects.next);
        TQueue::Remove(o);
        T->objects.PushBack(o);
        if (S->number > 0) o->translate(short(-C->rect.left), dv);
        o->state = T;
        o->score_card = nullptr;
        o->state_number = T->number;
        o->MoveToPalette(S);
    }
    while (!emptyqueue(&C->radio_groups)) {
        queue* g = C->radio_groups.next;
        remqueue(g);
        insqueue(T->radio_groups.previous, g);
    }
    // The page takes the section's present content height, so a section resized in the meantime
    // keeps that height on its page.
    T->height = C->content_height;
}

// --- Building -----------------------------------------------------------------------------------

void add_score_card(palette* P, short a, short b, short c, const char* updateName, short d, bool open, bool shown,
                    short e, short& position) {
    if (!P) return;
    // A section already in the registry is moved to the end of P with its objects; otherwise one
    // is made from page b of palette a. When that page is not found the function returns without
    // advancing position, so the next section takes the place.
    score_card_object* C = CScoreCardMgr::GetAt(b);
    if (C) {
        relink_section(C, P, P->objects.prev);
        if (b >= kFirstCustomSection) {
            C->LayoutCustomControls();
            if (!open) C->close(false);
        }
    } else {
        palette* S = nullptr;
        palette_state* T = nullptr;
        if (!find_palette_state_objects(a, b, S, T)) return;
        Rect content;
        palette_get_content_rect(P, &content);
        const Rect header{position, content.left, short(position + kSectionHeader), short(content.left + kSectionWidth)};
        const unsigned char* title = T->name[0] ? T->name : S->name;
        unsigned char pascal[64] = {0};
        // At most 63 characters are kept, which with the leading length byte fills the 64 byte
        // buffer exactly.
        const size_t n = updateName ? std::min<size_t>(std::strlen(updateName), 63) : 0;
        pascal[0] = UInt8(n);
        if (n) std::memcpy(pascal + 1, updateName, n);
        C = new (std::nothrow) score_card_object(P->object_count, kTypeSection, kObjTakesClicks, P, &header, title, c, pascal);
        if (!C) return;
        C->palette_number = a;
        C->section_index = b;
        C->menu_id = d;
        // Set before the objects are moved in, because move_state_to_score_card reads the closed
        // flag to place and show them.
        C->closed = !open;
        C->state_number = shown ? 0 : 1;
        P->objects.PushBack(C);
        P->object_count = short(P->object_count + 1);
        move_state_to_score_card(S, T, P, C);
        // The content height is known only once the page has been moved in, so the bounds, made
        // for the header alone, are extended here. A closed section keeps bounds equal to its
        // header.
        if (open) {
            C->bounds.bottom = short(C->bounds.bottom + C->content_height);
            C->ro_rect = Rect{C->rect.bottom, C->rect.left, short(C->rect.bottom + C->content_height), C->rect.right};
        }
    }
    position = short(position + kSectionHeader + (C->closed ? 0 : C->content_height));
    // A saved height counts only when it differs from the present one and exceeds the minimum.
    // With a present height and minimum of 80, a saved 120 gives 40 more, while a saved 0 or 60
    // changes nothing.
    const short dv = e != C->content_height && e > C->min_content_height ? short(e - C->content_height) : short(0);
    Rect content;
    palette_get_content_rect(P, &content);
    const short dh = short((content.right - content.left) - (C->rect.right - C->rect.left));
    if (dh != 0 || dv != 0) C->OnParentResize(dh, dv);
    // Registers a new section and writes the same pointer again for an existing one. The early
    // returns above come before this, so a section that could not be made leaves its slot as it
    // was.
    CScoreCardMgr::SetAt(b, C);
}

namespace {
// Asked only for a palette without a saved place. Null, or a function that returns an empty
// rectangle, leaves the palette at the left edge.
Rect (*g_first_place_clearance)() = nullptr;
}

void set_section_first_place_clearance(Rect (*keep_clear)()) { g_first_place_clearance = keep_clear; }

// The rectangle is first brought onto a monitor and only then snapped to the saved borders, so the
// snapping starts from a place that exists on the present screens.
void verify_onscreen(Rect& r, short snapBorders) {
    Monitors::instance().ensureVisible(r, false);
    edge_snap(snapBorders, &r);
}

palette* build_new_score_card_palette(short number, short count, const score_card_element_descriptor* d) {
    if (!d || count <= 0) return nullptr;
    palette* p = new_section_palette_record();
    if (!p) return nullptr;
    p->number = number;
    p->shown_mark = 1;
    p->reserved16 = -1;
    p->flags = kPaletteScoreCard | kPaletteSectionLayout;
    p->width = p->collapsed_width = short(kSystemScrollBar + kSectionWidth + 2);
    p->height = p->collapsed_height = short(kSystemScrollBar + kSectionHeader * count + 1);
    p->resource_file = -1;
    save_palette_state_info saved;
    std::memset(&saved, 0, sizeof saved);
    saved.shown = saved.prev_shown = 1;
    const bool known = get_interface_palette_data(number, &saved) && saved.number == number;
    // Repeated after the lookup, since a failed or mismatched lookup may already have written into
    // the record. A palette without saved data counts as shown.
    if (!known) saved.shown = saved.prev_shown = 1;
    Rect r = saved.rect;
    // An all-zero rectangle in a known record means no place was saved. A placed palette keeps its
    // saved size through the build, while any other is sized by score_card_auto_resize at the end.
    const bool placed = known && !(r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0);
    if (placed) {
        verify_onscreen(r, saved.snap_borders);
        p->width = p->collapsed_width = short(r.right - r.left);
        p->height = p->collapsed_height = short(r.bottom - r.top);
    } else {
        // Placed later by the arrangement; below the menu bar meanwhile, beside the drawer's
        // handle rather than over it (a palette the arrangement leaves hidden opens there).
        const short top = GetMBarHeight();
        r = Rect{top, 0, short(top + p->height), p->width};
        // The palette grows downward once its sections are laid out: the drawer's columns are
        // kept clear whatever its height.
        if (g_first_place_clearance) {
            const Rect clear = g_first_place_clearance();
            // The rectangle is the content's: its frame and a gap stand beside the drawer too.
            constexpr short kFrameAndGap = 2;
            if (!EmptyRect(&clear) && r.left < clear.right + kFrameAndGap && clear.left < r.right)
                OffsetRect(&r, short(clear.right + kFrameAndGap - r.left), 0);
        }
    }
    const unsigned char empty[1] = {0};
    p->window = create_floating_palette(r, false, false, empty, false);
    attach_palette_window_handlers(p);
    // Tested before the palette is linked into the palette list and the registry, so a failure
    // here leaves no entry behind in either.
    if (!has_window_object(p)) {
        DisposePalette(p);
        return nullptr;
    }
    insqueue(palettes()->previous, &p->link);
    CPaletteMgr::SetAt(number, p);
    short position = 0;
    for (short i = 0; i < count; ++i) {
        add_score_card(p, d[i].source_palette, d[i].index, d[i].spare, d[i].update_name, d[i].menu_id, d[i].open,
                       d[i].shown, d[i].height, position);
        if (d[i].open) p->flags |= kPaletteSectionOpen;
    }
    Rect port = port_of(p);
    // Without a window the port rectangle would be empty, so the scroll bar's place is worked out
    // from the size in the record.
    if (!p->window) port = Rect{0, 0, p->height, p->width};
    const Rect barRect{port.top, short(port.right - kSystemScrollBar), short(port.bottom - kSystemScrollBar), port.right};
    if (!add_scroll_bar(p, barRect)) {
        DisposePalette(p);
        return nullptr;
    }
    if (p->window) SizeWindow(p->window, p->width, p->height, false);
    inval_all(p);
    set_window_object_flags(p, saved.shown != 0, saved.prev_shown != 0);
    set_score_card_scroll_offset(p, 0);
    // Neither resizes nor shows: the sections get their places inside the window as it stands,
    // which preserves a saved size. Showing is left to the caller.
    score_card_synch(p, false, false);
    if (!placed) score_card_auto_resize(p, nullptr, false);
    score_card_redo_scroll_bar(p, true);
    // The saved offset is applied only once the sections have their heights and places. The second
    // pass over the scroll bar then pulls it back if the content has become shorter than when it
    // was saved.
    if (placed && saved.scroll_offset > 0) {
        score_card_set_scroll_translate(p, saved.scroll_offset);
        score_card_redo_scroll_bar(p, true);
    }
    return p;
}

void build_new_brush_controls_palette() {
    std::vector<char>& record = interface_data();
    save_interface_data_header h;
    if (!get_interface_data_header(h)) return;
    // The count in the header is not relied on alone: it is cut to the number of whole entries the
    // record's bytes can hold. With room for three and a half entries and a count of 9, three are
    // read.
    const long entries = std::min<long>(h.count, long(record.size() - sizeof h) / long(sizeof(save_palette_state_info)));
    // Copied first: the builders read the record while they build.
    std::vector<save_palette_state_info> list(size_t(std::max<long>(entries, 0)));
    if (!list.empty()) std::memcpy(list.data(), record.data() + sizeof h, list.size() * sizeof list[0]);
    for (const save_palette_state_info& e : list) {
        // Section palettes take the numbers from 6 up, each once; a record that says otherwise
        // (it may come with an imported workspace) builds nothing over another palette.
        if (e.kind == 0 || e.number < kFirstSectionPalette || CPaletteMgr::GetAt(e.number)) continue;
        std::vector<score_card_element_descriptor> d;
        // The section list ends at the first index of 0 or when the entry's room is used up, so a
        // full list needs no terminator.
        for (int k = 0; k < kEntrySectionRecords && e.sections[k].index != 0; ++k) {
            score_card_element_descriptor one;
            one.index = short(e.sections[k].index);
            one.menu_id = e.sections[k].menu_id;
            one.open = e.sections[k].open != 0;
            one.shown = e.sections[k].shown != 0;
            one.height = e.sections[k].height;
            d.push_back(one);
        }
        palette* p = d.empty() ? nullptr : build_new_score_card_palette(e.number, short(d.size()), d.data());
        // A palette left shown comes back shown, unless all palettes were hidden.
        if (p && e.shown && !palettes_hidden) ShowHidePaletteWindow(p, true, false, false);
    }
    // ToggleColorPalType exchanges the sections without changing the stored kind. set_small_colors
    // would not do here, because it refuses when one of these bits is already set.
    if (interface_state_services().color_palette_kind && (interface_state_services().color_palette_kind() & 0x60))
        ToggleColorPalType(true);
}

palette* create_empty_score_card_palette(const Rect& r) {
    palette* p = new_section_palette_record();
    if (!p) return nullptr;
    p->number = -1;
    p->shown_mark = 1;
    p->reserved16 = -1;
    p->flags = kPaletteScoreCard | kPaletteSectionLayout;
    p->width = p->collapsed_width = short(r.right - r.left);
    p->collapsed_height = 160;
    p->height = short(r.bottom - r.top);
    p->resource_file = -1;
    const unsigned char empty[1] = {0};
    p->window = create_floating_palette(r, false, false, empty, false);
    if (!p->window) {
        // At this point the palette is in no list and has no window, so deleting the record is
        // enough. Once a window exists, the failures below go through DisposePalette.
        delete p;
        return nullptr;
    }
    attach_palette_window_handlers(p);
    if (!has_window_object(p)) {
        DisposePalette(p);
        return nullptr;
    }
    // Takes the lowest free number from 6 up: with 6 and 7 in use and slot 8 empty it is 8, and
    // with no gap it is the registry's present size, which makes SetAt grow by one. The number is
    // settled before the palette is linked and registered.
    long number = 6;
    while (number < CPaletteMgr::GetCount() && CPaletteMgr::GetAt(number)) ++number;
    p->number = short(number);
    insqueue(palettes()->previous, &p->link);
    CPaletteMgr::SetAt(number, p);
    const Rect port = port_of(p);
    const Rect barRect{short(port.top - 1), short(port.right - 10), short(port.bottom - 10), short(port.right + 1)};
    if (!add_scroll_bar(p, barRect)) {
        DisposePalette(p);
        return nullptr;
    }
    SizeWindow(p->window, p->width, p->height, false);
    inval_all(p);
    ShowWindow(p->window);
    set_window_object_flags(p, true, true);
    return p;
}

// --- Showing and hiding -------------------------------------------------------------------------

void OnPaletteVisibilityChange(palette* p, bool shown) {
    if (!p) return;
    for (TQueue* e = p->objects.next; e != &p->objects; e = e->next)
        static_cast<palette_obj*>(e)->OnPaletteVisibilityChange(shown);
}

// Does nothing when the window is already in the wanted state, unless force is set. The objects
// are told before the window changes. With updateWindowObject false the window object's saved
// flags stay as they are; otherwise the old shown flag moves to previous_shown before it is
// replaced.
void ShowHidePaletteWindow(palette* p, bool show, bool updateWindowObject, bool force) {
    if (!p || !p->window) return;
    if (!force && bool(IsWindowVisible(p->window)) == show) return;
    OnPaletteVisibilityChange(p, show);
    if (show)
        ShowWindow(p->window);
    else
        HideWindow(p->window);
    p->shown_mark = show ? 1 : 0;
    if (!updateWindowObject) return;
    if (compiled_interface_object* o = palette_window_object(p)) {
        o->previous_shown = o->shown;
        o->shown = show;
    }
}

// Needs both the section's own flag and a visible window, so a shown section in a hidden palette
// counts as not visible. ToggleScoreCard then shows the palette instead of hiding the section.
bool score_card_visible(const score_card_object* s) { return s && s->Visible() && visible(s->owner); }

void ShowHideScoreCard(score_card_object* s, bool show, bool open) {
    if (!s) return;
    if (show) {
        palette* p = s->owner;
        if (p && p->window && !IsWindowVisible(p->window)) {
            if (compiled_interface_object* o = palette_window_object(p)) {
                ShowWindow(p->window);
                p->shown_mark = 1;
                o->shown = o->previous_shown = true;
                OnPaletteVisibilityChange(p, true);
            } else {
                ShowHidePaletteWindow(p, true, true, false);
            }
            BringToFront(p->window);
            // Showing the window changes the visible state of every section in it, not just s, so
            // all their menu items are brought up to date. The single update at the end covers s
            // after its own flag has changed.
            score_card_palette_update_menu(p);
        }
        s->Show(true);
        if (open) s->open(true);
    } else {
        s->Hide(true);
    }
    framework_panel_follows_section(s->section_index, show);
    score_card_update_menu(s->section_index);
}

void ShowHideScoreCardByIndex(short index, bool show, bool open) { ShowHideScoreCard(CScoreCardMgr::GetAt(index), show, open); }

void ToggleScoreCard(short index) {
    score_card_object* s = CScoreCardMgr::GetAt(index);
    if (s) ShowHideScoreCard(s, !score_card_visible(s), true);
}

// --- Menus --------------------------------------------------------------------------------------

short score_card_index_of_category(short c) {
    // The range check protects the table access. Category 130 reads entry 4 and gives section 24,
    // while 125 and 170 give the unmapped value without touching the table.
    if (c < kFirstSectionCategory || c > kLastSectionCategory) return kUnmapped;
    return kCategorySections[c - kFirstSectionCategory];
}

bool reset_show_hide_score_card(short c, std::wstring* text) {
    const short index = score_card_index_of_category(c);
    score_card_object* s = index == kUnmapped ? nullptr : CScoreCardMgr::GetAt(index);
    if (!s) return false;
    const bool shown = score_card_visible(s);
    // Each category has two neighbouring keys, odd for a section not visible and even for a
    // visible one: category 128 gives 5 or 6. When the string table lacks the key, the caller's
    // text is left alone.
    const int key = 2 * (c - kFirstSectionCategory) + 1 + (shown ? 1 : 0);
    auto& table = Vexlo::Lumivar::Framework::String::Table::instance();
    const std::wstring k = std::to_wstring(key);
    if (text && table.stringExists(L"402", k)) *text = table.getString(L"402", k);
    return shown;
}

void score_card_update_menu(short index) {
    // Sections below the custom range are looked up in the category table, and one without a
    // category has no menu item to update. Custom sections have a menu of their own, handled
    // below.
    if (index < kFirstCustomSection) {
        for (short c = kFirstSectionCategory; c <= kLastSectionCategory; ++c)
            if (kCategorySections[c - kFirstSectionCategory] == index) {
                classic_palette_menu_category(c);
                return;
            }
        return;
    }
    score_card_object* s = CScoreCardMgr::GetAt(index);
    const auto& services = interface_state_services();
    MenuRef menu = services.custom_palettes_menu ? services.custom_palettes_menu() : nullptr;
    if (!s || !menu) return;
    // Menu items exist only for registered custom sections, so the item is found by counting the
    // filled slots before this one. If the first and third custom slots are filled and the second
    // is empty, the third section has the second item.
    short item = first_cust_pal_menu_id;
    for (short i = kFirstCustomSection; i < index; ++i)
        if (CScoreCardMgr::GetAt(i)) ++item;
    CheckMenuItem(menu, MenuItemIndex(item), score_card_visible(s));
}

void score_card_update_all_menus() {
    for (short c = kFirstSectionCategory; c <= kLastSectionCategory; ++c) classic_palette_menu_category(c);
    // Runs up to the registry's size and so passes empty slots too; score_card_update_menu returns
    // for those without changing a mark.
    for (long i = kFirstCustomSection; i < CScoreCardMgr::GetCount(); ++i) score_card_update_menu(short(i));
}

void score_card_palette_update_menu(palette* p) {
    each_section(p, [](score_card_object* s) { score_card_update_menu(s->section_index); });
}

// --- The colour palette -------------------------------------------------------------------------

bool SwapScoreCards(short a, short b, bool redraw) {
    score_card_object* A = CScoreCardMgr::GetAt(a);
    score_card_object* B = CScoreCardMgr::GetAt(b);
    if (!A || !B || A == B) return false;
    palette* PA = A->owner;
    palette* PB = B->owner;
    if (!PA || !PB) return false;
    // B is inserted after A while A is still in its list, so that once A is removed B stands
    // exactly where A was. A becomes the first object of B's former palette. Each palette loses
    // one section and gains one, so the object counts need no change.
    TQueue::Remove(B);
    TQueue::Insert(A, B);
    TQueue::Remove(A);
    TQueue::Insert(&PB->objects, A);
    A->owner = PB;
    A->palette_number = PB->number;
    // The numbers change hands along with the registry slots: a caller asking for section a
    // afterwards gets the other object. GetAt(index) and section_index must agree, because menus,
    // DisposePalette and the saved layout rely on it.
    A->section_index = b;
    B->section_index = a;
    CScoreCardMgr::SetAt(a, B);
    CScoreCardMgr::SetAt(b, A);
    B->owner = PA;
    B->palette_number = PA->number;
    // Between two palettes the objects have to follow their sections, and B is shown and opened in
    // the place it took over. Within one palette the owner is unchanged, so the objects can stay.
    if (PA != PB) {
        move_section_objects(B, PA);
        move_section_objects(A, PB);
        B->Show(false);
        B->open(false);
        score_card_synch(PA, redraw, true);
        score_card_auto_resize(PA, nullptr, false);
        score_card_redo_scroll_bar(PA, true);
        inval_all(PA);
    }
    // A is put away before its new palette is laid out, so score_card_synch leaves it out of the
    // height and hides the window when no other section is shown.
    A->Hide(false);
    A->close(false);
    score_card_synch(PB, redraw, true);
    if (redraw) {
        score_card_auto_resize(PB, nullptr, false);
        score_card_redo_scroll_bar(PB, true);
    }
    inval_all(PB);
    return true;
}

// Because the swap exchanges the numbers as well, 1 and 7 remain the right arguments each time,
// and a second call gives each object its former number back.
bool ToggleColorPalType(bool redraw) { return SwapScoreCards(1, 7, redraw); }

// Works only from the standard kind: it returns false when a 0x60 bit is already set, since
// another swap would undo the first. The new kind is stored only after the swap has succeeded, so
// the stored kind and the sections stay in step.
bool set_small_colors() {
    const auto& s = interface_state_services();
    const UInt8 bits = s.color_palette_kind ? s.color_palette_kind() : 0;
    if ((bits & 0x60) || !ToggleColorPalType(true)) return false;
    if (s.set_color_palette_kind) s.set_color_palette_kind(0x20);
    return true;
}

// The counterpart of set_small_colors: it needs a 0x60 bit to be set, and clears the kind only
// after the sections were exchanged.
bool set_standard_colors() {
    const auto& s = interface_state_services();
    const UInt8 bits = s.color_palette_kind ? s.color_palette_kind() : 0;
    if (!(bits & 0x60) || !ToggleColorPalType(true)) return false;
    if (s.set_color_palette_kind) s.set_color_palette_kind(0);
    return true;
}

// --- Saved layout -------------------------------------------------------------------------------

void score_card_save_state(palette* p, save_score_card_state* records, int room) {
    // Writes at most room - 1 sections, then a record with index 0 that ends the list when it is
    // read back. With room for 8 and ten sections, the first seven in screen order are saved.
    if (!records || room <= 0) return;
    int k = 0;
    each_section(p, [&](score_card_object* s) {
        // The last record of the room is the terminator's.
        if (k >= room - 1) return;
        records[k++] = save_score_card_state{s->section_index, UInt8(s->closed ? 0 : 1), UInt8(s->Visible() ? 1 : 0),
                                             s->menu_id, s->content_height};
    });
    records[k] = save_score_card_state{0, 0, 0, 0, 0};
}

void score_card_restore_layout(palette* P, const save_score_card_state* records, int room) {
    if (!P || !records) return;
    // Cleared first and set again by any restored section that is both shown and open, so the flag
    // reflects the records and not the earlier state.
    P->flags &= ~UInt32(kPaletteSectionOpen);
    for (int k = 0; k < room && records[k].index != 0; ++k) {
        score_card_object* s = CScoreCardMgr::GetAt(records[k].index);
        // A record for a section that does not exist is passed over, and the remaining ones are
        // still restored.
        if (!s || !s->owner) continue;
        // Appending in record order makes the list order match the saved one. Sections of P that
        // the records do not name stay ahead of the restored ones. No places are computed here, so
        // a layout pass has to follow.
        relink_section(s, P, P->objects.prev);
        // The scroll bar stays the palette's last object.
        if (scroll_bar_object* bar = score_card_get_main_scroll_bar(P)) {
            TQueue::Remove(bar);
            P->objects.PushBack(bar);
        }
        if (records[k].open)
            s->open(false);
        else
            s->close(false);
        if (records[k].shown)
            s->Show(false);
        else
            s->Hide(false);
        if (records[k].shown && records[k].open) P->flags |= kPaletteSectionOpen;
    }
}

void DisposePalette(palette* p) {
    if (!p) return;
    // The objects are told that they are no longer visible while the window and the objects still
    // exist.
    if (p->window) {
        OnPaletteVisibilityChange(p, false);
        HideWindow(p->window);
    }
    // The sections that still hold on to it are forgotten by the registry.
    each_section(p, [](score_card_object* s) {
        // The slot is cleared only if it still holds this very section, so another section
        // registered under the number is kept. This has to come before dispose_palette, while the
        // section list can still be walked.
        if (CScoreCardMgr::GetAt(s->section_index) == s) CScoreCardMgr::SetAt(s->section_index, nullptr);
    });
    dispose_palette(p);
}

// --- Layout ---------------------------------------------------------------------------------------

void score_card_list_metrics(palette* p, short& minimum, short& total, short& offset, short& visibleHeight) {
    // Only visible sections count, a closed one with its header alone. An open section with 200 of
    // content above a closed one gives 200 plus two headers, less one while the palette's open
    // flag is set. minimum is 0 in every case.
    minimum = 0;
    total = 0;
    each_section(p, [&](score_card_object* s) {
        if (s->Visible()) total = short(total + whole_height(s));
    });
    if (total != 0 && p && (p->flags & kPaletteSectionOpen)) total = short(total - 1);
    offset = score_card_scroll_offset(p);
    visibleHeight = content_height_of(p);
}

// Puts flags, window size and section places in line with the section list. False is returned only
// for a palette without sections, which score_card_reorder takes as the sign to dispose of it; a
// palette whose sections are all hidden just has its window hidden and gives true.
bool score_card_synch(palette* P, bool resize, bool show) {
    if (!P) return true;
    Rect content;
    palette_get_content_rect(P, &content);
    short W = short(content.right - content.left), H = short(content.bottom - content.top);
    // Kept to compare with the flags computed below: a change in them calls for a resize even when
    // width and height stay the same.
    const UInt32 flags = P->flags;
    int count = 0, shownCount = 0;
    bool allClosed = true;
    score_card_object* last = nullptr;
    each_section(P, [&](score_card_object* s) {
        ++count;
        if (s->Visible()) {
            ++shownCount;
            last = s;
            if (!s->closed) allClosed = false;
        }
        if ((s->flags & kObjGridSection) && resize) s->LayoutCustomControls();
    });
    if (allClosed)
        P->flags &= ~UInt32(kPaletteResizable | kPaletteSectionOpen);
    else
        P->flags |= kPaletteResizable | kPaletteSectionOpen;
    P->flags |= kPaletteSectionLayout;
    if (count == 0) return false;
    if (shownCount == 0) {
        ShowHidePaletteWindow(P, false, true, false);
        return true;
    }
    // With a single visible section the window takes exactly that section's size and scrolling
    // starts from the top. If it is open and of the fixed type, the palette cannot be resized
    // either.
    if (shownCount == 1) {
        W = short(last->rect.right - last->rect.left);
        H = whole_height(last);
        set_score_card_scroll_offset(P, 0);
        if (!last->closed && !IsSectionResizable(last->section_index)) P->flags &= ~UInt32(kPaletteResizable);
    }
    if (show) ShowHidePaletteWindow(P, true, true, false);
    W = std::max<short>(W, kSectionWidth);
    if (resize && P->window) {
        // Measured again because the flags may have changed since the first measurement, and the
        // difference between port and content is needed as it is now.
        palette_get_content_rect(P, &content);
        const Rect port = port_of(P);
        if (W != content.right - content.left || H != content.bottom - content.top || flags != P->flags) {
            // The frame around the content at the flags now in force.
            const short side = short((port.right - port.left) - (content.right - content.left));
            const short below = (P->flags & kPaletteSectionOpen) ? kSystemScrollBar : 0;
            size_palette_window(P, short(W + side), short(H + below));
            const Rect structure = global_bounds(P, kWindowStructureRgn);
            const short bar = GetMBarHeight();
            // A title bar under the menu bar could not be grabbed, so the window is moved down by
            // the overlap: a top at 10 with a menu bar of 24 moves it by 14.
            if (structure.top < bar) {
                const Rect c = global_bounds(P, kWindowContentRgn);
                MoveWindow(P->window, c.left, short(c.top + (bar - structure.top)), false);
            }
        }
    }
    palette_get_content_rect(P, &content);
    const short L = content.left, R = content.right;
    // The stack starts above the content by the scroll offset: with the content at 0 and an offset
    // of 30 the first section begins at -30. This is what keeps the stored rectangles in window
    // coordinates.
    short y = short(content.top - score_card_scroll_offset(P));
    each_section(P, [&](score_card_object* s) {
        // The width is adjusted before the visibility test, so hidden sections also follow the
        // palette's width and fit when they are shown again.
        if (s->rect.right - s->rect.left != R - L) {
            short dh = short((R - L) - (s->rect.right - s->rect.left)), dv = 0;
            s->Constrain(dh, dv);
            s->OnParentResize(dh, dv);
        }
        if (!s->Visible()) return;
        // The distance is taken from the old rectangle, so the objects must be moved before rect
        // is overwritten below; the other way round it would come out as zero and they would stay
        // behind.
        const short dh = short(L - s->rect.left), dv = short(y - s->rect.top);
        s->translate(dh, dv);
        // A closed section's objects keep their places below the header; only sideways moves.
        if (s->closed && dh != 0)
            for (TQueue* e = s->objects.next; e != &s->objects; e = e->next) static_cast<palette_obj*>(e)->translate(dh, 0);
        s->rect = Rect{y, L, short(y + kSectionHeader), R};
        if (s->closed) {
            s->bounds = s->rect;
            s->ro_rect = Rect{0, 0, 0, 0};
            y = short(y + kSectionHeader);
        } else {
            s->bounds = Rect{y, L, short(y + kSectionHeader + s->content_height), R};
            s->ro_rect = Rect{short(y + kSectionHeader), L, short(y + kSectionHeader + s->content_height), R};
            y = short(y + kSectionHeader + s->content_height);
        }
        if (s->section_index >= kFirstCustomSection) s->LayoutCustomControls();
    });
    inval_all(P);
    return true;
}

// Finds how far the window can grow up and down before it meets the screen edge or another visible
// palette sharing its left or right edge. With the screen allowing a bottom of 800, the content
// ending at 500 and a neighbour starting at 700 with no frame, down is 200 and downToScreen is
// 300. Palettes overlapping in height are left out.
short score_card_get_max_grow(palette* P, short& up, short& down, short& downToScreen) {
    up = down = downToScreen = 0;
    if (!P || !P->window) return 0;
    const Rect port = global_bounds(P, kWindowContentRgn), structure = global_bounds(P, kWindowStructureRgn);
    const short title = short(port.top - structure.top), frame = short(structure.bottom - port.bottom);
    const Rect screen = Monitors::instance().findBestMonitor(port);
    short highest = short(screen.top + title), lowest = short(screen.bottom - frame);
    downToScreen = short(lowest - port.bottom);
    for (long n = 0; n < CPaletteMgr::GetCount(); ++n) {
        palette* o = CPaletteMgr::GetAt(n);
        if (!o || o == P || !visible(o)) continue;
        const Rect s = global_bounds(o, kWindowStructureRgn);
        if (s.left != structure.left && s.right != structure.right) continue;
        if (s.bottom <= structure.top) {
            // A neighbour above limits this window's title bar, not its content, so the title
            // height is added to the neighbour's bottom edge.
            if (s.bottom + title > highest) highest = short(s.bottom + title);
        } else if (s.top >= structure.bottom) {
            lowest = std::min<short>(lowest, short(s.top - frame));
        }
    }
    up = short(port.top - highest);
    down = short(lowest - port.bottom);
    return up;
}

void score_card_auto_resize(palette* P, score_card_object* C, bool force) {
    if (!P || !P->window) return;
    short minimum = 0, total = 0, offset = 0, H = 0;
    score_card_list_metrics(P, minimum, total, offset, H);
    short up = 0, down = 0, downToScreen = 0;
    score_card_get_max_grow(P, up, down, downToScreen);
    if (force) down = 32000;
    // How much of C would not fit in the present height. Without C it is 0, and the window then
    // grows only into the free space below.
    int excess = C ? whole_height(C) - H - 1 : 0;
    int need = total - H;
    int growDown = 0, growUp = 0;
    if (need < 0) {
        // Shrinks to the content but not below a height of 15: a height of 200 with content of 120
        // shrinks by 80, with content of 5 by 185.
        growDown = std::max(need, 15 - H);
        need -= growDown;
    } else if (need > 0) {
        // Free space below is used first, for the whole content. Past a neighbour, and then
        // upward, the window grows only to show C. With a height of 100, content 400, C 250, down
        // 80 and downToScreen 200, need is 300 and excess 149; 80 go to free space and 69 more
        // over the neighbour, giving 249.
        if (down > 0) {
            const int g = std::min<int>(need, down);
            growDown = g;
            need -= g;
            excess -= g;
        }
        if (excess > 0) {
            if (down < downToScreen) {
                const int e = std::min<int>(excess, downToScreen - down);
                growDown += e;
                need -= e;
                excess -= e;
            }
            if (excess > 0) {
                growUp = std::min<int>(excess, std::max<short>(up, 0));
                need -= growUp;
                excess -= growUp;
            }
        }
    }
    if (growDown != 0 || growUp != 0) {
        int move = 0;
        // A window that was raised to show a section goes back down once no upward growth is
        // needed. moved_up is stored negative, so after a rise of 40 it holds -40 and the return
        // move is +40.
        if ((P->flags & kPaletteMovedUp) && growUp == 0) {
            move = -P->moved_up;
            P->flags &= ~UInt32(kPaletteMovedUp);
        }
        const Rect port = port_of(P);
        size_palette_window(P, short(port.right - port.left), short(port.bottom - port.top + growDown + growUp));
        H = content_height_of(P);
        if (growUp != 0) {
            P->flags |= kPaletteMovedUp;
            P->moved_up = short(-growUp);
            move = -growUp;
        }
        if (move != 0) {
            const Rect c = global_bounds(P, kWindowContentRgn);
            MoveWindow(P->window, c.left, short(c.top + move), false);
        }
    }
    // What growth could not show is reached by scrolling to C. Its bounds include the offset: with
    // a height of 300, offset 50 and C from 200 to 360, the new offset is 50 + 360 - 300 = 110,
    // which puts its bottom at the lower edge. A section too tall to fit is aligned by its top
    // instead. The bounds must come from a finished layout.
    if (need != 0 && C) {
        const short t = C->bounds.top, b = C->bounds.bottom;
        short now = offset;
        if (b > H)
            now = whole_height(C) < H ? short(offset + b - H) : short(offset + t - 1);
        else if (t <= 0)
            now = short(offset + t - 1);
        if (now != offset) score_card_new_scroll_offset(P, std::max<short>(now, 0));
    }
}

scroll_bar_object* score_card_get_main_scroll_bar(palette* p) {
    if (!p) return nullptr;
    for (TQueue* e = p->objects.next; e != &p->objects; e = e->next)
        if (static_cast<palette_obj*>(e)->type == kScrollBarType) return static_cast<scroll_bar_object*>(e);
    return nullptr;
}

// Fits the bar to the window's right edge and, with adjust, pulls back an offset that would leave
// empty space below the content. With a total of 500, 300 visible and an offset of 260, it becomes
// 200. Content shorter than the window gives 0. This changes places but draws no sections.
void score_card_redo_scroll_bar(palette* P, bool adjust) {
    if (!P || !(P->flags & kPaletteSectionLayout)) return;
    scroll_bar_object* bar = score_card_get_main_scroll_bar(P);
    if (!bar) return;
    const Rect port = port_of(P);
    Rect content;
    palette_get_content_rect(P, &content);
    bar->rect = bar->bounds = Rect{port.top, short(port.right - kSystemScrollBar), content.bottom, port.right};
    if (bar->control) {
        SizeControl(bar->control, kSystemScrollBar, short(content.bottom - port.top));
        MoveControl(bar->control, short(port.right - kSystemScrollBar), port.top);
    }
    if (adjust) {
        short minimum = 0, total = 0, offset = 0, shown = 0;
        score_card_list_metrics(P, minimum, total, offset, shown);
        if (total < shown + offset) {
            const short now = std::max<short>(short(total - shown), 0);
            if (now != offset) score_card_set_scroll_translate(P, now);
        }
    }
    bar->Update(false);
}

void score_card_set_scroll_translate(palette* P, short offset) {
    if (!P) return;
    // The old offset is read before it is replaced, and the difference moves all sections, hidden
    // ones too: going from 0 to 30 moves them by -30. Setting the offset without this move would
    // leave the rectangles wrong until the next layout.
    const short old = score_card_scroll_offset(P);
    set_score_card_scroll_offset(P, offset);
    each_section(P, [&](score_card_object* s) { s->translate(0, short(old - offset)); });
}

void score_card_new_scroll_offset(palette* P, short offset) {
    if (!P || !P->window) return;
    const short old = score_card_scroll_offset(P);
    // Stops needless drawing when scrolling goes on at an end of the range or a drag does not
    // change the offset.
    if (old == offset) return;
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(P->window);
    RgnHandle clip = NewRgn();
    GetClip(clip);
    Rect content;
    palette_get_content_rect(P, &content);
    // A composited window keeps no pixels to scroll: the whole content is drawn again.
    const Rect band = content;
    // Limits the drawing to the content, since sections that are partly scrolled out have
    // rectangles reaching beyond it. The caller's clip and port are put back at the end.
    ClipRect(&band);
    score_card_set_scroll_translate(P, offset);
    draw_palette(P, &band, 0);
    ValidWindowRect(P->window, &band);
    draw_palette(P, nullptr, kDrawFrameOnly);
    // Drawn outside the window's paint, and its update taken away: only a flush shows it.
    QDFlushPortBuffer(GetWindowPort(P->window), nullptr);
    SetClip(clip);
    DisposeRgn(clip);
    SetPort(saved);
    if (scroll_bar_object* bar = score_card_get_main_scroll_bar(P)) bar->Update(false);
}

void score_card_scroll_hit(scroll_bar_object* bar, EventRecord* event) {
    if (!bar || !event || !bar->control || !bar->owner || !bar->owner->window) return;
    // The point is used in window coordinates, as TestControl expects. Inactive and disabled parts
    // end the call before any state is changed.
    const ControlPartCode part = TestControl(bar->control, event->where);
    if (part == kControlNoPart || part == kControlInactivePart || part == kControlDisabledPart) return;
    switch (part) {
        case kControlUpButtonPart: g_scroll_step = -10; break;
        case kControlDownButtonPart: g_scroll_step = 10; break;
        case kControlPageUpPart: g_scroll_step = -20; break;
        case kControlPageDownPart: g_scroll_step = 20; break;
        default: g_scroll_step = 0; break;
    }
    g_scroll_start = GetControlValue(bar->control);
    // The indicator is tracked without an action, so the content moves once, after the release, to
    // the value where it was left. Arrows and page areas have already scrolled through
    // score_card_scroll by then.
    const ControlPartCode released = TrackControl(bar->control, event->where, part == kControlIndicatorPart ? nullptr : score_card_scroll);
    if (released == kControlIndicatorPart) score_card_new_scroll_offset(bar->owner, GetControlValue(bar->control));
}

void score_card_hand(palette* P, EventRecord* event) {
    if (!P || !event || !P->window) return;
    using Vexlo::Lumivar::CCursor;
    CCursor::set_cursor(kHandCursor);
    short minimum = 0, total = 0, offset = 0, shown = 0;
    score_card_list_metrics(P, minimum, total, offset, shown);
    GrafPtr port = GetWindowPort(P->window);
    Point last = event->where;
    for (bool first = true;; first = false) {
        Point where{0, 0};
        MouseTrackingResult result = 0;
        // Tracking in the window's port gives points in the same coordinates as the event's, so
        // the first difference is a true distance.
        const OSStatus err = TrackMouseLocation(port, &where, &result);
        const bool released = err != noErr || result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled;
        if (released && first) break;
        const short delta = short(where.v - last.v);
        last = where;
        if (delta != 0) {
            // The content follows the mouse, so the offset goes the other way: at 50, dragging
            // down by 20 gives 30 and by 60 gives the minimum. The next line also holds it to
            // total less visible height, or to 0 when everything fits.
            short now = offset > delta ? short(offset - delta) : minimum;
            now = std::max<short>(minimum, std::min<short>(now, short(std::max<short>(total - shown, 0))));
            if (now != offset) {
                score_card_new_scroll_offset(P, now);
                score_card_redo_scroll_bar(P, false);
                offset = now;
            }
        }
        if (released) break;
    }
    CCursor::set_cursor(-1);
}

// Turns a mouse point into an insertion place: a section and the edge the line belongs to. D is
// the section being dragged. Null means the point is over no section palette, or over one without
// sections, and score_card_reorder then makes a new palette.
score_card_object* find_drag_track_score_card(Point global, score_card_object* D, bool& before) {
    before = false;
    WindowRef w = nullptr;
    FindWindow(global, &w);
    if (!w) return nullptr;
    palette* P = nullptr;
    for (queue* q = palettes()->next; q != palettes() && !P; q = q->next)
        if (palette_of(q)->window == w && (palette_of(q)->flags & kPaletteScoreCard)) P = palette_of(q);
    if (!P) return nullptr;
    const Rect content = global_bounds(P, kWindowContentRgn);
    const short v = short(global.v - content.top);
    score_card_object* previous = nullptr;
    const std::vector<score_card_object*> list = score_card_sections(P);
    for (size_t i = 0; i < list.size(); ++i) {
        score_card_object* s = list[i];
        const short t = s->bounds.top, b = s->bounds.bottom, mid = short((t + b) / 2);
        // The upper half of a section means the gap above it, given as the previous section's
        // lower edge so that each gap has one form. For sections at 0 to 100 and 100 to 200, a
        // point at 120 gives the first one and 170 the second. Only the first section, or D
        // itself, is answered with before.
        if (v < mid) {
            if (s == D || !previous) {
                before = true;
                return s;
            }
            return previous;
        }
        if (v < b) {
            // The gap just above D is D's present place, so D itself is returned and the drop
            // changes nothing.
            if (i + 1 < list.size() && list[i + 1] == D) {
                before = true;
                return D;
            }
            return s;
        }
        previous = s;
    }
    return previous;
}

void score_card_reorder(palette* P, score_card_object* S, EventRecord* event) {
    if (!P || !S || !event || !P->window) return;
    const Rect content = global_bounds(P, kWindowContentRgn);
    Rect header = S->rect;
    // The header and the click are turned into screen coordinates, because the overlay and the
    // tracking work in those.
    OffsetRect(&header, content.left, content.top);
    const Point click{short(event->where.v + content.top), short(event->where.h + content.left)};
    g_drag = HeaderDrag{S, nullptr, false};
    const Point moved = DragGrayWindow(header, click, DragScoreCardProc);
    // Erases the last line, which is still drawn when the drag ends. It has to happen before any
    // relinking or layout, while the marked section's bounds are those the line was drawn with.
    if (g_drag.marked && g_drag.marked != S) DrawXORLine(g_drag.marked, g_drag.before);
    score_card_object* M = g_drag.marked;
    const bool before = g_drag.before;
    g_drag = HeaderDrag{};
    if (M == S) return;
    palette* target = nullptr;
    TQueue* after = nullptr;
    if (M) {
        target = M->owner;
        // For a line above M the section goes after M's predecessor, which is the list head when M
        // comes first; relink_section accepts the head as a place.
        after = before ? M->prev : M;
    } else {
        Rect whole = S->bounds;
        OffsetRect(&whole, short(content.left + moved.h), short(content.top + moved.v));
        // The new palette is wide enough for a section of at least the standard width, its scroll
        // bar and two more pixels, and it opens where the outline was dropped.
        whole.right = short(whole.left + std::max<short>(short(whole.right - whole.left), kSectionWidth) + kSystemScrollBar + 2);
        target = create_empty_score_card_palette(whole);
        if (!target) return;
        after = &target->objects;
    }
    if (!target) return;
    relink_section(S, target, after);
    if (target != P) {
        // The section has already left P, so a false result means P has no sections left and its
        // window goes with it. Otherwise P is fitted to what remains.
        if (!score_card_synch(P, true, true))
            DisposePalette(P);
        else {
            score_card_auto_resize(P, nullptr, false);
            score_card_redo_scroll_bar(P, true);
            inval_all(P);
        }
    }
    score_card_synch(target, true, true);
    score_card_auto_resize(target, nullptr, false);
    score_card_redo_scroll_bar(target, true);
    inval_all(target);
}

void install_score_card_palettes() {
    // Static because the address is handed on at the end, so the table has to outlive this call.
    // The wrapper around score_card_synch drops its result to match the hook's type.
    static const ScoreCardPaletteHooks hooks = [] {
        ScoreCardPaletteHooks h;
        h.synch = +[](palette* p, bool redraw, bool show) { score_card_synch(p, redraw, show); };
        h.auto_resize = score_card_auto_resize;
        h.redo_scroll_bar = score_card_redo_scroll_bar;
        h.reorder = reorder_hook;
        h.update_menu = score_card_update_menu;
        return h;
    }();
    install_score_card_hooks(&hooks);
    install_operation("scr_scroll_palette", scroll_metrics);
    install_operation("score_card_scroll_hit", score_card_scroll_hit);
    install_operation("ToggleScoreCard", ToggleScoreCard);
    install_operation("ShowHideScoreCardByIndex", ShowHideScoreCardByIndex);
    // This is the number of registry slots, empty ones included, and not the number of sections;
    // score_card_exists tells which slots are filled.
    install_operation("score_card_count", +[] { return short(CScoreCardMgr::GetCount()); });
    install_operation("score_card_exists", +[](short index) { return CScoreCardMgr::GetAt(index) != nullptr; });
    install_operation("reset_show_hide_score_card", reset_show_hide_score_card);
    install_operation("set_small_colors", +[] { set_small_colors(); });
    install_operation("set_standard_colors", +[] { set_standard_colors(); });
}
