/*
 * Draws a palette's collapsible sections and handles their clicks, and keeps a browser view placed
 * over a palette window. A section owns its objects: draw and hit pass through to them while it is
 * open, and closing it stores them relative to the header until it opens again. A change of state
 * first marks the objects, then moves or re-stacks the sections, fits the window and asks for a
 * redraw. That palette-wide work goes through hooks that have to be installed for it to happen.
 * The browser object keeps a separate window grouped with the palette's and places it again
 * whenever it is drawn or moved.
 */
#include "palettes/classic/ScoreCards.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuState.h"
#include "commands/picks/MenuPicks.h"
#include "palettes/commands/CustomPalCommands.h"
#include "commands/update/MenuCategories.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MacWindows.h"
#include "window/dispatch/MainDispatcher.h"

namespace {

// Calls into the code that manages whole palettes. Each pointer is tested before use, so a section
// still changes its own state with no hooks installed, but nothing is then stacked or fitted
// again.
ScoreCardPaletteHooks g_hooks;

// The palette's stack laid out again and its window fitted, keeping `inView` (when given) in
// sight.
void refit_stack(palette* p, bool resize, score_card_object* inView) {
    // The order matters: the sections get their places first, the window is then fitted to that
    // stack, and the scroll bar comes last because it depends on both.
    if (g_hooks.synch) g_hooks.synch(p, resize, true);
    if (g_hooks.auto_resize) g_hooks.auto_resize(p, inView, false);
    if (g_hooks.redo_scroll_bar) g_hooks.redo_scroll_bar(p, true);
}

constexpr short kTitleThemeFont = 1;
constexpr short kDragCursor = 205, kHeaderCursor = 140;
constexpr ThemeBrush kHeaderRuleBrush = 40;
constexpr UInt16 kShiftModifier = 0x200;
// Side of a grid cell and the margin around the grid, in pixels. A section 200 wide has 180
// between its margins, which holds four cells (176).
constexpr short kGridCell = 44, kGridMargin = 10;

// Takes a colour as 0xRRGGBB. Multiplying by 257 repeats the byte in both halves of the 16-bit
// component, so 0xC0 becomes 0xC0C0 and 0xFF becomes the full 0xFFFF.
void fore(UInt32 rgb) {
    const RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 257), UInt16(((rgb >> 8) & 0xFF) * 257), UInt16((rgb & 0xFF) * 257)};
    RGBForeColor(&c);
}

void line(short h1, short v1, short h2, short v2) {
    MoveTo(h1, v1);
    LineTo(h2, v2);
}

// Calls f for each object in list order, which is also the drawing order. The next link is read
// before the call, so f may unlink or delete the object it is given, but not the one after it.
template <typename F>
void each_object(TQueue& list, F f) {
    for (TQueue* e = list.next; e != &list;) {
        TQueue* next = e->next;
        f(static_cast<palette_obj*>(e));
        e = next;
    }
}

// Walks from the last object to the first and stops at the first for which f returns true. Later
// objects are drawn over earlier ones, so this finds the topmost one under a point.
template <typename F>
bool any_backwards(const TQueue& list, F f) {
    for (TQueue* e = list.prev; e != &list; e = e->prev)
        if (f(static_cast<palette_obj*>(e))) return true;
    return false;
}

// Visits only the section objects of the palette's list, hidden ones included. A null palette has
// none.
template <typename F>
void each_section(palette* p, F f) {
    if (!p) return;
    each_object(p->objects, [&](palette_obj* o) {
        if (o->type == kTypeSection) f(static_cast<score_card_object*>(o));
    });
}

// Follows a press on the part until the release, drawn pressed while the mouse is inside;
// true when released inside.
bool track_part(score_card_object* s, const Rect& part) {
    // Without a window the port is null.
    GrafPtr port = s->owner && s->owner->window ? GetWindowPort(s->owner->window) : nullptr;
    auto show = [&](bool pressed) {
        s->triangle_pressed = pressed;
        if (s->owner) draw_palette(s->owner, &s->rect, 0);
    };
    show(true);
    bool inside = true, first = true;
    for (;;) {
        Point where{0, 0};
        MouseTrackingResult result = 0;
        const OSStatus err = TrackMouseLocation(port, &where, &result);
        const bool released = err != noErr || result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled;
        // When the very first answer is already a release, the position is not tested and inside
        // stays true, so a quick click counts as a click on the part.
        if (released && first) break;
        first = false;
        const bool now = PtInRect(where, &part);
        // Redraws only when the mouse crosses the edge of the part, not on each movement.
        if (now != inside) show(inside = now);
        if (released) break;
    }
    show(false);
    return inside;
}

// Width in pixels of a Pascal string at 12 points. Size and result are 16.16 fixed point: a result
// of 98304 is 1.5 pixels and rounds to 2. Without a font, or for an empty name, the width is 0.
short title_width(const unsigned char* name) {
    if (!UI_font || !name[0]) return 0;
    const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
    return short(std::lround(StrWidth(UI_font, text.c_str(), 12 << 16) / 65536.0));
}

}  // namespace

void install_score_card_hooks(const ScoreCardPaletteHooks* hooks) { g_hooks = hooks ? *hooks : ScoreCardPaletteHooks{}; }

// A type of 0 gives an ordinary section; each_section finds no other type. The section starts
// shown, as state 0, and registers itself in the update table under its update name.
score_card_object::score_card_object(short id, short type, UInt32 f, palette* p, const Rect* header,
                                     const unsigned char* title, short spareValue, const unsigned char* updateName)
    : palette_obj(id, type ? type : kTypeSection, f, p, nullptr, header, title), spare(spareValue) {
    state_number = 0;
    palette_number = p ? p->number : 0;
    if (updateName) {
        std::memset(update_name, 0, sizeof update_name);
        // The name is a Pascal string, cut to 63 bytes after its length byte. It has to be in
        // place before the registration below, which uses it.
        update_name[0] = std::min<UInt8>(updateName[0], 63);
        std::memcpy(update_name + 1, updateName + 1, update_name[0]);
    }
    update_table_manager(true, update_name, this);
    flags = (flags & ~UInt32(0xF00)) | 0xE00;
    initqueue(&radio_groups);
}

// Leaves the update table first, under the same name it was registered with. The section owns its
// objects and radio groups; each is unlinked before it is deleted, so the lists stay valid
// throughout.
score_card_object::~score_card_object() {
    update_table_manager(false, update_name, this);
    // Objects first: a member leaves its group when it goes.
    while (objects.next != &objects) {
        TQueue* e = objects.next;
        TQueue::Remove(e);
        delete static_cast<palette_obj*>(e);
    }
    while (!emptyqueue(&radio_groups)) {
        queue* q = radio_groups.next;
        remqueue(q);
        delete group_of(q);
    }
}

// The header's clickable parts are computed from rect on each call, so they follow the section
// when it moves. The triangle takes the first 15 pixels and the title starts where it ends; both
// leave out the bottom row, where the rule is drawn.
Rect score_card_object::triangle_rect() const { return Rect{rect.top, rect.left, short(rect.bottom - 1), short(rect.left + 15)}; }
Rect score_card_object::title_rect() const {
    return Rect{rect.top, short(rect.left + 15), short(rect.bottom - 1), short(rect.left + 15 + title_width(name))};
}
Rect score_card_object::menu_triangle_rect() const {
    return Rect{short(rect.top + 1), short(rect.right - 12), short(rect.bottom - 1), short(rect.right - 1)};
}
bool show_brush_caution_icon = false;

Rect score_card_object::caution_rect() const {
    // Beside the close box, so that both stay within reach.
    return Rect{short(rect.top + 1), short(rect.right - 46), short(rect.bottom - 1), short(rect.right - 33)};
}

bool score_card_object::caution_shown() const { return section_index == kCautionSection && show_brush_caution_icon; }

// The left edge depends on the header's height. With a header 17 high the box runs from right - 33
// to right - 18, so it begins exactly where the caution icon ends.
Rect score_card_object::close_box_rect() const {
    return Rect{short(rect.top + 1), short(rect.right - 16 - (rect.bottom - rect.top)), short(rect.bottom - 1),
                short(rect.right - 18)};
}

bool score_card_object::draw(char** pic, Rect* area, short pass) {
    if (!Visible()) return false;
    bool drew = false;
    const Rect& r = rect;
    if (pass == kDrawWindow) {
        RgnHandle saved = NewRgn(), header = NewRgn();
        GetClip(saved);
        RectRgn(header, &r);
        // Intersecting with the clip already set keeps the drawing inside the area being redrawn.
        // The saved clip is put back before the title and the objects are drawn.
        SectRgn(saved, header, header);
        SetClip(header);
        // The bevel is twice the height of the header and one pixel wider at each side, so its
        // lower edge and side edges fall outside the clip. A header from 100 to 117 gets a bevel
        // from 99 to 134.
        const Rect bevel{short(r.top - 1), short(r.left - 1), short(r.bottom + (r.bottom - r.top)), short(r.right + 1)};
        const ThemeButtonDrawInfo info{ThemeDrawState(2), 0, 0x600};
        DrawThemeButton(&bevel, kThemeBevelButton, &info);
        SetClip(saved);
        DisposeRgn(saved);
        DisposeRgn(header);
        RGBColor rule{0, 0, 0};
        GetThemeBrushAsColor(kHeaderRuleBrush, 24, true, &rule);
        RGBForeColor(&rule);
        line(r.left, short(r.bottom - 1), r.right, short(r.bottom - 1));
        fore(triangle_pressed ? 0x00FF00 : 0);
        if (closed) {
            const Rect t{short(r.top + 3), short(r.left + 5), short(r.bottom - 4), short(r.left + 15)};
            palette_draw_triangle(&t, 2);
        } else {
            const Rect t{short(r.top + 5), short(r.left + 3), short(r.bottom - 2), short(r.left + 13)};
            palette_draw_triangle(&t, 4);
        }
        fore(0);
        if (menu_id != -1) {
            const Rect t{short(r.top + 4), short(r.right - 12), short(r.bottom - 5), short(r.right - 2)};
            palette_draw_triangle(&t, 2);
        }
        const Rect box{short(r.top + 3), short(r.right - 29), short(r.bottom - 3), short(r.right - 18)};
        FrameRect(&box);
        line(short(box.left + 2), short(box.top + 2), short(box.right - 3), short(box.bottom - 3));
        line(short(box.right - 3), short(box.top + 2), short(box.left + 2), short(box.bottom - 3));
        // The title stops short of the close box, or of the caution icon when that is shown, so a
        // long name cannot run under either.
        short titleRight = short(box.left - 5);
        if (caution_shown()) {
            // A yellow warning triangle with its mark.
            const Rect c = caution_rect();
            const short mid = short((c.left + c.right) / 2);
            PolyHandle tri = OpenPoly();
            MoveTo(mid, c.top);
            LineTo(short(c.right - 1), short(c.bottom - 1));
            LineTo(c.left, short(c.bottom - 1));
            LineTo(mid, c.top);
            ClosePoly();
            fore(0xF0C000);
            PaintPoly(tri);
            fore(0);
            FramePoly(tri);
            KillPoly(tri);
            line(mid, short(c.top + 4), mid, short(c.bottom - 6));
            line(mid, short(c.bottom - 4), mid, short(c.bottom - 4));
            titleRight = short(c.left - 3);
        }
        const Rect title{short(r.top + 1), short(r.left + 15), short(r.bottom - 2), titleRight};
        const Point size = DrawQDText(name, title, kTitleThemeFont, teFlushLeft, UInt32(0));
        // Where the drawn title ends, cut to the room it had. GetCursor starts the drag area from
        // this value, so it is only as recent as the last window draw.
        title_end = short(title.left + std::min<short>(size.h, short(title.right - title.left)));
        drew = true;
    }
    if (!closed) {
        each_object(objects, [&](palette_obj* o) {
            // The object's draw is called before drew is tested; the other way round, the first
            // object that drew would keep the rest from being drawn.
            if (o->state_number == 0) drew = o->draw(pic, area, pass) || drew;
        });
        if (pass == kDrawWindow) {
            fore(0);
            line(bounds.left, short(bounds.bottom - 1), bounds.right, short(bounds.bottom - 1));
            drew = true;
        }
    }
    return drew;
}

// Objects are tried before the header, the topmost first, and one that declines the click lets the
// next try. A click on neither returns false. On the header the parts are tested in turn, and what
// remains of it starts a drag.
bool score_card_object::hit(EventRecord* event) {
    if (!Visible()) return false;
    // While a movable modal dialog is up, the sections it works with take no clicks.
    if (in_moveable_modal && (section_index == 30 || section_index == 31)) return true;
    const Point where = event ? event->where : Point{0, 0};
    if (!closed && any_backwards(objects, [&](palette_obj* o) {
            return (o->flags & kObjTakesClicks) && o->PtInside(where) && o->hit(event);
        }))
        return true;
    if (!PtInRect(where, &rect)) return false;
    // Reached only for a press on the header, so a field being typed in is finished before its
    // section can be closed, hidden or moved.
    deactivate_obj_with_focus();
    if (in_moveable_modal && owner && owner->number == 1) return true;
    const UInt16 modifiers = event ? event->modifiers : 0;
    const Rect triangle = triangle_rect(), title = title_rect(), menuPart = menu_triangle_rect(), box = close_box_rect();
    if (PtInRect(where, &triangle)) {
        if (track_part(this, triangle)) {
            // With Shift the click applies to all the palette's sections, and this section's state
            // decides which way: if it is closed all open, otherwise all close.
            if (modifiers & kShiftModifier)
                closed ? score_card_open_all(owner) : score_card_close_all(owner);
            else
                closed ? open(true) : close(true);
        }
        return true;
    }
    if (PtInRect(where, &title)) {
        // A click on the title of a closed section opens it and closes the others; on an open one
        // it closes that section alone.
        if (closed) {
            score_card_focus(this);
        } else {
            close(true);
            Update(true);
        }
        return true;
    }
    if (const Rect caution = caution_rect(); caution_shown() && PtInRect(where, &caution)) {
        call_operation("brush_caution_alert");
        return true;
    }
    if (menu_id != -1 && PtInRect(where, &menuPart)) {
        // A palette's own menu is built from its command bar; a stored menu of another id is
        // loaded as before.
        if (!menu) menu = GetPaletteMenuHandle(menu_id);
        if (!menu) menu = palette_menu(menu_id);
        if (menu) {
            SetMenuFont(menu, 1, 10);
            // The menu opens just under the header at its right end. PopUpMenuSelect needs global
            // coordinates, so the point is converted through the palette window's port.
            Point at{rect.bottom, short(rect.right - 13)};
            if (owner && owner->window) {
                SetPortWindowPort(owner->window);
                LocalToGlobal(&at);
            }
            const long pick = PopUpMenuSelect(menu, at.v, at.h, 1);
            // The low word is the item number; 0 means the menu was left without a choice.
            if ((pick & 0xFFFF) != 0) {
                if (g_hooks.do_menu)
                    g_hooks.do_menu(pick, short(modifiers), this);
                else
                    do_menu(pick, short(modifiers), this);
                // While a menu is being torn off or keys are being customized, the choice is also
                // stored for the code running that mode.
                if (tearing_off_menu || customizing_keys) tear_off_menu_result = pick;
            }
        }
        return true;
    }
    if (PtInRect(where, &box)) {
        Hide(true);
        return true;
    }
    if (g_hooks.reorder) g_hooks.reorder(this, event);
    return true;
}

void score_card_object::translatedeep(short dh, short dv) {
    // While closed the objects are relative to the header and move with it by themselves.
    if (closed) return;
    each_object(objects, [&](palette_obj* o) { o->translate(dh, dv); });
}

// The header answers with the section itself. A closed section looks no further, since its
// objects' coordinates are then not window coordinates.
palette_obj* score_card_object::FindObject(const Point& p) {
    if (!Visible()) return nullptr;
    if (PtInRect(p, &rect)) return this;
    if (closed) return nullptr;
    palette_obj* found = nullptr;
    any_backwards(objects, [&](palette_obj* o) { return (found = o->FindObject(p)) != nullptr; });
    return found;
}

// The content height grows by dv even while the section is closed, so the next opening uses the
// new height. A grid section then arranges its buttons again for the new width.
void score_card_object::OnParentResize(short dh, short dv) {
    palette_obj::OnParentResize(dh, dv);
    content_height = short(content_height + dv);
    ro_rect.bottom = short(ro_rect.bottom + dv);
    ro_rect.right = short(ro_rect.right + dh);
    each_object(objects, [&](palette_obj* o) { o->OnParentResize(dh, dv); });
    if (flags & kObjGridSection) LayoutCustomControls();
}

// Redraws only when the section belongs to the state its palette is showing, so a hidden section
// causes no drawing.
void score_card_object::Update(bool redraw) {
    if (owner && state_number == owner->current_state_number) palette_obj::Update(redraw, rect);
}

void score_card_object::Enable(bool enable, bool redraw) {
    if (disabled == !enable) return;
    disabled = !enable;
    Update(redraw);
}

short score_card_object::GetCursor(EventRecord* event) {
    const Point where = event ? event->where : Point{0, 0};
    // The drag cursor covers the empty part of the header, from 16 pixels past the title to just
    // before the close box. The rest of the header has its own cursor; below it the section's
    // first object is asked, and -1 means there is none.
    const Rect drag{rect.top, short(title_end + 16), rect.bottom, short(rect.right - 30)};
    if (PtInRect(where, &drag)) return kDragCursor;
    if (PtInRect(where, &rect)) return kHeaderCursor;
    if (objects.next == &objects) return -1;
    return static_cast<palette_obj*>(objects.next)->GetCursor(event);
}

// The topmost clickable object under the mouse decides alone. Returning true ends the walk even
// when its answer is no, so an object beneath it is not asked.
bool score_card_object::HandlesOptionKey(EventRecord* event) const {
    if (closed) return false;
    const Point where = event ? event->where : Point{0, 0};
    bool answer = false;
    any_backwards(objects, [&](palette_obj* o) {
        if (!(o->flags & kObjTakesClicks) || !o->PtInside(where)) return false;
        answer = o->HandlesOptionKey(event);
        return true;
    });
    return answer;
}

void score_card_object::OnPaletteVisibilityChange(bool visible) {
    if (!Visible() || closed) return;
    each_object(objects, [&](palette_obj* o) { o->OnPaletteVisibilityChange(visible); });
}

// The same variables pass through every object in turn, so each one works on what those before it
// left.
void score_card_object::GetLimits(short& a, short& b, short& c, short& d) {
    each_object(objects, [&](palette_obj* o) { o->GetLimits(a, b, c, d); });
}

void score_card_object::Constrain(short& a, short& b) {
    each_object(objects, [&](palette_obj* o) { o->Constrain(a, b); });
}

// Sets the state of the section's objects: 0 shows them and 1 hides them. Objects in state -1 are
// left alone, so a section being opened or shown does not bring them up.
void score_card_object::set_marks(short mark) {
    each_object(objects, [&](palette_obj* o) {
        if (o->state_number == -1) return;
        o->state_number = mark;
        o->ShowHide(mark == 0);
    });
}

// Shifts the sections that come later in the palette's list. The flag is set only after this
// section has been visited, so it does not move itself.
void score_card_object::move_following(short dv) {
    if (!owner) return;
    bool after = false;
    each_section(owner, [&](score_card_object* s) {
        if (after) s->translate(0, dv);
        after = after || s == this;
    });
}

// Without wholeWindow the redraw runs from this header to the bottom of the window, as the
// sections above have not moved. In a window 400 high with the header at 150, rows 150 to 400 are
// redrawn. A header that reaches the bottom edge has nothing below it to redraw.
void score_card_object::after_change(score_card_object* opened, bool wholeWindow) {
    if (!owner) return;
    refit_stack(owner, true, opened);
    if (!owner->window) return;
    Rect window{0, 0, 0, 0};
    GetWindowBounds(owner->window, kWindowContentRgn, &window);
    OffsetRect(&window, short(-window.left), short(-window.top));
    if (!wholeWindow) {
        if (rect.bottom >= window.bottom) return;
        window.top = std::max<short>(rect.top, 0);
    }
    InvalWindowRect(owner->window, &window);
}

// The sections below move down by the content height, then the objects go back to window
// coordinates: one stored at 10 under a header ending at 120 returns to 130. The shift comes
// before set_marks, so objects told to show themselves are already in place.
void score_card_object::open(bool redraw) {
    if (!closed) return;
    closed = false;
    move_following(content_height);
    bounds = rect;
    bounds.bottom = short(rect.bottom + content_height);
    ro_rect = Rect{rect.bottom, rect.left, short(rect.bottom + content_height), rect.right};
    each_object(objects, [&](palette_obj* o) { o->translate(0, rect.bottom); });
    set_marks(0);
    if (redraw) after_change(this, false);
}

// The reverse of open: an object at 130 under a header ending at 120 is stored at 10. Closed
// objects can then stay untouched however often the header moves.
void score_card_object::close(bool redraw) {
    if (closed) return;
    closed = true;
    move_following(short(-content_height));
    bounds = rect;
    ro_rect = Rect{0, 0, 0, 0};
    each_object(objects, [&](palette_obj* o) { o->translate(0, short(-rect.bottom)); });
    set_marks(1);
    if (redraw) after_change(nullptr, false);
}

// Keeps the closed flag, so Show brings the section back open or closed as it was. Unlike close,
// it does not move the sections below; that is left to the layout pass, which a caller passing
// false has to run itself. The menu is updated either way.
void score_card_object::Hide(bool redraw) {
    if (!Visible()) return;
    set_marks(1);
    state_number = 1;
    if (redraw) after_change(nullptr, true);
    if (g_hooks.update_menu) g_hooks.update_menu(section_index);
}

void score_card_object::Show(bool redraw) {
    if (Visible()) return;
    // A closed section's objects stay hidden under its header.
    if (!closed) set_marks(0);
    state_number = 0;
    if (redraw) after_change(nullptr, true);
    if (g_hooks.update_menu) g_hooks.update_menu(section_index);
}

// Takes over an object whose rectangle is in window coordinates. For a closed section it is made
// relative to the header, as open expects. It joins at the end of the list, so it is drawn last
// and gets clicks first.
void score_card_object::adopt(palette_obj* o) {
    if (!o) return;
    o->score_card = this;
    o->owner = owner;
    o->state = nullptr;
    if (closed) o->translate(0, short(-rect.bottom));
    if (o->state_number != -1) o->state_number = Visible() && !closed ? 0 : 1;
    objects.PushBack(o);
}

// Places the buttons on a grid of 44-pixel cells under the header, either on the cell their
// command names or one after another, with a new row when the next does not fit. Only positions
// change, not sizes.
void score_card_object::LayoutCustomControls() {
    Rect area{rect.bottom, rect.left, short(rect.bottom + content_height), rect.right};
    if (closed) OffsetRect(&area, short(-rect.left), short(-rect.bottom));
    short x = short(area.left + kGridMargin), y = short(area.top + kGridMargin);
    each_object(objects, [&](palette_obj* o) {
        const short w = short(o->rect.right - o->rect.left), h = short(o->rect.bottom - o->rect.top);
        // A button of a custom palette sits on the cell its command names.
        if (const auto* c = dynamic_cast<const Vexlo::Lumivar::Commands::CCustomPalCommand*>(o->command);
            c && c->column >= 0 && c->row >= 0) {
            const short cellLeft = short(area.left + kGridMargin + kGridCell * c->column);
            const short cellTop = short(area.top + kGridMargin + kGridCell * c->row);
            // A button may span several cells and is centred across them: 40 wide over two cells
            // (88) it starts 24 in. One higher than 43 starts at the top of its cell instead of
            // being centred vertically.
            const short span = short(kGridCell * std::max<short>(c->width, 1));
            const short left = short(cellLeft + std::max(0, (span - w) / 2)), top = h > 43 ? cellTop : short(cellTop + (kGridCell - h) / 2);
            o->translate(short(left - o->rect.left), short(top - o->rect.top));
            return;
        }
        // The width is rounded up to whole cells: 50 pixels take two cells, 88, and the object
        // sits 19 in from their left edge.
        const short span = short(kGridCell * ((w + kGridCell - 1) / kGridCell));
        if (x + span > area.right - kGridMargin) {
            x = short(area.left + kGridMargin);
            y = short(y + kGridCell);
        }
        const short left = short(x + (span - w) / 2), top = h > 43 ? y : short(y + (kGridCell - h) / 2);
        o->translate(short(left - o->rect.left), short(top - o->rect.top));
        x = short(x + span);
    });
}

namespace {
// Once every section has changed: one layout pass, the window fitted to the stack (with the
// section given kept in view) and drawn again whole. Fitting after each section would scroll
// to every one in turn and leave the stack at the last.
void after_all_changed(palette* p, score_card_object* inView) {
    if (!p) return;
    refit_stack(p, false, inView);
    if (!p->window) return;
    Rect all{0, 0, 0, 0};
    GetWindowPortBounds(p->window, &all);
    InvalWindowRect(p->window, &all);
}
}  // namespace

void score_card_open_all(palette* p) {
    each_section(p, [](score_card_object* s) { s->open(false); });
    after_all_changed(p, nullptr);
}

void score_card_close_all(palette* p) {
    each_section(p, [](score_card_object* s) { s->close(false); });
    after_all_changed(p, nullptr);
}

// Opens one section and closes the others of its palette. Neither call redraws or fits the window;
// that happens once at the end, with the chosen section kept in view.
void score_card_focus(score_card_object* section) {
    if (!section) return;
    each_section(section->owner, [&](score_card_object* s) {
        if (s == section)
            s->open(false);
        else
            s->close(false);
    });
    after_all_changed(section->owner, section);
}

// --- Browser -----------------------------------------------------------------------------

namespace {
BrowserViewServices g_browser_views;
}

void install_browser_view_services(const BrowserViewServices* services) {
    g_browser_views = services ? *services : BrowserViewServices{};
}

browser_object::browser_object(short id, short type, UInt32 f, palette* p, palette_state* s, const Rect* r,
                               const unsigned char* n)
    : palette_obj(id, type ? type : kTypeBrowser, f, p, s, r, n) {}

browser_object::browser_object(const char*& cursor) : palette_obj(cursor) {}

// Takes down the view and gives up the keyboard focus, so no pointer to the deleted object is left
// as the focus.
browser_object::~browser_object() { HideWebControl(); }

WindowRef browser_object::GetWindowHandle() const {
    return score_card && score_card->owner ? score_card->owner->window : nullptr;
}

// The path is kept even when there is no view yet, and CreateWebControl loads it later. A path too
// long for the buffer is cut, and null clears it.
void browser_object::Navigate(const char* path) {
    std::strncpy(page, path ? path : "", sizeof page - 1);
    page[sizeof page - 1] = 0;
    if (web && g_browser_views.navigate) g_browser_views.navigate(web, page);
    if (view) ShowWindow(view);
}

void browser_object::CreateWebControl() {
    WindowRef w = GetWindowHandle();
    // There is nothing to attach to while the palette window is missing or hidden. The object then
    // stays without a view, and the next window draw tries again.
    if (!w || !IsWindowVisible(w)) return;
    Rect content{0, 0, 0, 0};
    GetWindowBounds(w, kWindowContentRgn, &content);
    if (g_browser_views.create && g_browser_views.container) {
        web = g_browser_views.create(w, rect);
        view = web ? g_browser_views.container(web) : nullptr;
        if (!view) {
            // A control without a container window cannot be placed or shown, so it is destroyed
            // at once and the object is left as if none had been made.
            if (web && g_browser_views.destroy) g_browser_views.destroy(web);
            web = nullptr;
            return;
        }
        if (page[0] && g_browser_views.navigate) g_browser_views.navigate(web, page);
    } else {
        // Without a web control the place is held by a plain panel.
        Rect at = rect;
        // The object's rectangle is local to the palette window, while a new window needs screen
        // coordinates.
        OffsetRect(&at, content.left, content.top);
        if (CreateNewWindow(kPlainWindowClass, kWindowNoTitleBarAttribute, &at, &view) != noErr) view = nullptr;
        if (!view) return;
    }
    bind_to(w);
    place();
    ShowWindow(view);
    // The view takes the keyboard; a field being typed in gives up its text first.
    deactivate_obj_with_focus();
    set_obj_with_focus(this);
}

// Puts the palette window and the view into a group of their own, so that dragging the palette
// takes the view along.
void browser_object::bind_to(WindowRef palette) {
    if (CreateWindowGroup(kWindowGroupAttrMoveTogether, &group) != noErr) {
        group = nullptr;
        return;
    }
    // The palette's present group has to be read as the parent before the palette joins the new
    // group; afterwards the call would return the new group itself.
    SetWindowGroupParent(group, GetWindowGroup(palette));
    SetWindowGroup(palette, group);
    SetWindowGroup(view, group);
    // Over the palette, without taking the activation from the document.
    BringToFront(view);
    ChangeWindowGroupAttributes(group, kWindowGroupAttrLayerTogether, 0);
}

void browser_object::unbind() {
    // The palette window goes back to the group it was in.
    if (group) ReleaseWindowGroup(group);
    group = nullptr;
}

// Moves the view to the object's place, cut to the visible content of the palette. With the object
// from 100 to 300 and the content ending at 250, the panel is 150 high; with no overlap it shrinks
// to nothing.
void browser_object::place() {
    WindowRef w = GetWindowHandle();
    if (!view || !w) return;
    Rect content{0, 0, 0, 0};
    GetWindowBounds(w, kWindowContentRgn, &content);
    Rect inside{0, 0, short(content.bottom - content.top), short(content.right - content.left)};
    if (score_card) palette_get_content_rect(score_card->owner, &inside);
    // Placing the view moves it alone.
    if (group) ChangeWindowGroupAttributes(group, 0, kWindowGroupAttrMoveTogether);
    if (web && g_browser_views.move) {
        g_browser_views.move(web, rect, inside);
    } else {
        Rect shown;
        if (!SectRect(&rect, &inside, &shown)) shown = Rect{rect.top, rect.left, rect.top, rect.left};
        MoveWindow(view, short(content.left + shown.left), short(content.top + shown.top), false);
        SizeWindow(view, short(shown.right - shown.left), short(shown.bottom - shown.top), true);
    }
    if (group) ChangeWindowGroupAttributes(group, kWindowGroupAttrMoveTogether, 0);
}

void browser_object::ShowWebControl() {
    if (!view)
        CreateWebControl();
    else
        ShowWindow(view);
}

// Destroys the view instead of only hiding it, so showing it again builds a new one and loads the
// stored page. Does nothing without a view, so it may be called repeatedly.
void browser_object::HideWebControl() {
    if (!view) return;
    if (web) {
        // The web control owns its window.
        if (g_browser_views.show) g_browser_views.show(web, false);
        if (g_browser_views.destroy) g_browser_views.destroy(web);
        web = nullptr;
    } else {
        DisposeWindow(view);
    }
    view = nullptr;
    unbind();
    // The keyboard was the view's.
    if (get_obj_with_focus() == this) set_obj_with_focus(nullptr);
}

void browser_object::ShowHide(bool show) { show ? ShowWebControl() : HideWebControl(); }

// The view is grouped with the window it was made for, so it is destroyed and built again for the
// new palette.
void browser_object::MoveToPalette(palette* p) {
    palette_obj::MoveToPalette(p);
    if (!view) return;
    HideWebControl();
    ShowWebControl();
}

// Disabling hides the window but keeps the view and its page. Enabling without a redraw only notes
// that the view is to be shown, and the next draw does it.
void browser_object::Enable(bool enable, bool redraw) {
    if (disabled == !enable) return;
    disabled = !enable;
    if (enable && !redraw)
        show_pending = true;
    else if (view)
        enable ? ShowWindow(view) : HideWindow(view);
}

bool browser_object::draw(char**, Rect*, short pass) {
    if (show_pending && view) {
        ShowWindow(view);
        show_pending = false;
    }
    if (pass != kDrawWindow) return false;
    if (disabled) return true;
    if (!view) ShowWebControl();
    // Placing it on every window draw keeps the view in step with scrolling and with changes of
    // the palette's size.
    if (view) place();
    return true;
}

// The offsets are not needed, because place works from the object's current rectangle.
void browser_object::translatedeep(short, short) { place(); }
