/*
 * Joins the classic palettes to their windows: events become clicks, cursors, drags and page
 * changes, and windows are sized, snapped and docked. attach_palette_window gives a palette its
 * window object and Carbon handlers; that object passes presses to palette_mouse_down, which
 * offers them to the palette's own objects before those of the shown page. A page change goes
 * through size_to_page, which resizes the window and keeps it on the screen. One object at a time
 * holds the keyboard focus, shared by the focus functions. Presses reach the objects in window
 * coordinates, while moving and snapping work in global ones.
 */
#include "palettes/classic/PaletteWindows.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>

#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/PaletteResize.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/TextObjects.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDPorts.h"
#include "platform/system/Script.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/EditWindow.h"
#include "window/display/Monitors.h"

// The keyboard script to put back when a text field loses the focus; zero means there is none to
// put back.
short g_nKeyScript = 0;

namespace {

constexpr short kToolbox = 1, kBrushSelector = 2, kPropertyBar = 3;
constexpr UInt16 kOptionModifier = 0x800, kShiftModifier = 0x200;
constexpr short kModalCursor = 154;
constexpr short kQuickdrawRectType = 20;

// Not owned. An object that is destroyed while it has the focus must be forgotten first, or the
// key and idle calls would use a dead pointer.
palette_obj* g_focus = nullptr;

// Owns the window objects. The window itself is handed a bare pointer, so an entry may go only
// after the window has let go of it, as detach_palette_window does.
std::map<const palette*, std::unique_ptr<compiled_interface_object>>& window_objects() {
    static std::map<const palette*, std::unique_ptr<compiled_interface_object>> all;
    return all;
}

Rect window_rect(WindowRef w, WindowRegionCode code) {
    Rect r{0, 0, 0, 0};
    if (w) GetWindowBounds(w, code, &r);
    return r;
}

bool visible(const palette* p) { return p && p->window && IsWindowVisible(p->window); }

// The objects of a list walked from the last to the first.
template <typename F>
palette_obj* walk_back(TQueue* head, F take) {
    for (TQueue* e = head->prev; e != head; e = e->prev) {
        auto* o = static_cast<palette_obj*>(e);
        if (take(o)) return o;
    }
    return nullptr;
}

bool takes_click(palette_obj* o, const Point& where) { return (o->flags & kObjTakesClicks) && o->PtInside(where); }

void show_page_objects(palette_state* s, bool show) {
    if (!s) return;
    for (TQueue* e = s->objects.next; e != &s->objects; e = e->next) static_cast<palette_obj*>(e)->ShowHide(show);
}

void inval_all(palette* p) {
    if (!p->window) return;
    // The bounds are global and InvalWindowRect wants local ones: content with top 100, left 50,
    // bottom 300, right 250 becomes 0, 0, 200, 200.
    Rect all = window_rect(p->window, kWindowContentRgn);
    OffsetRect(&all, short(-all.left), short(-all.top));
    InvalWindowRect(p->window, &all);
}

// The window's snapping while the user moves it: its structure rectangle kept to the nearest
// edges within reach.
OSStatus bounds_changing(EventHandlerCallRef, EventRef event, void* data) {
    auto* p = static_cast<palette*>(data);
    UInt32 attributes = 0;
    // If the parameter is missing, attributes stays zero and the event counts as no user drag.
    GetEventParameter(event, kEventParamAttributes, typeUInt32, nullptr, sizeof attributes, nullptr, &attributes);
    if (!p || !p->window || !(attributes & kWindowBoundsChangeUserDrag)) return eventNotHandledErr;
    Rect content{0, 0, 0, 0};
    if (GetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof content, nullptr,
                          &content) != noErr)
        return eventNotHandledErr;
    // A move snaps; a resize keeps the size the user drags out.
    Rect previous{0, 0, 0, 0};
    if (GetEventParameter(event, kEventParamPreviousBounds, typeQDRectangle, nullptr, sizeof previous, nullptr,
                          &previous) == noErr &&
        (previous.right - previous.left != content.right - content.left ||
         previous.bottom - previous.top != content.bottom - content.top))
        return eventNotHandledErr;
    // Edges are compared by the structure rectangle, but the event carries the content. The frame
    // is added for the comparison, and the shift found is then applied to the content: a structure
    // taken from left 6 to left 0 moves the content 6 pixels left, its size unchanged.
    const PaletteFrame f = palette_frame(p);
    Rect structure{short(content.top - f.top), short(content.left - f.left), short(content.bottom + f.bottom),
                   short(content.right + f.right)};
    const Rect before = structure;
    // The palette's own place is no edge to snap to.
    rect_snap_to(structure, p);
    OffsetRect(&content, short(structure.left - before.left), short(structure.top - before.top));
    // Writing the bounds back into the event is what makes the window follow the snapped place;
    // without it the change would stay in this local rectangle.
    SetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, sizeof content, &content);
    return noErr;
}

}  // namespace

// --- Window object ------------------------------------------------------------------------------

compiled_interface_object::compiled_interface_object(palette* p)
    : WindoidObject(kWindowObjectCompiledInterface | kWindoidKindBits), palette_(p) {}

void compiled_interface_object::update_event(EventRecord*) {
    if (!palette_ || !palette_->window) return;
    SetPortWindowPort(palette_->window);
    draw_palette(palette_, nullptr, 0);
}

void compiled_interface_object::mouse_down_event(EventRecord* event) {
    if (!palette_ || !event) return;
    CPI_update_tooltip(palette_, event);
    if (palette_->window) {
        SetPortWindowPort(palette_->window);
        // In front of the other palettes, without taking the activation from the document.
        BringToFront(palette_->window);
        move_object_to_front(this);
    }
    palette_mouse_down(palette_, event);
}

void compiled_interface_object::track_cursor(EventRecord* event) {
    using Vexlo::Lumivar::CCursor;
    // The arrow stays when no object answers. GetCursor gives -1 for no cursor of its own, and the
    // walk then goes on to the objects further back in the list.
    int cursor = CCursor::kArrow;
    palette* p = palette_;
    if (p && event) CPI_update_tooltip(p, event);
    if (p && event) {
        // With a page shown, its objects alone are asked for a cursor; the palette's own are asked
        // when there is no page.
        TQueue* head = p->current_state ? &p->current_state->objects : &p->objects;
        for (TQueue* e = head->prev; e != head; e = e->prev) {
            palette_obj* found = static_cast<palette_obj*>(e)->FindObject(event->where);
            if (!found || found->state_number != p->current_state_number) continue;
            // The same test stops the press in palette_mouse_down, so the cursor shows beforehand
            // that the tool will not answer.
            if (p->number == kToolbox && in_moveable_modal && found->type != kQuickdrawRectType) {
                cursor = kModalCursor;
                break;
            }
            const short c = found->GetCursor(event);
            if (c != -1) {
                cursor = c;
                break;
            }
        }
    }
    CCursor::set_cursor(cursor);
}

void compiled_interface_object::go_away() {
    Vexlo::Lumivar::CCursor::set_cursor(Vexlo::Lumivar::CCursor::kArrow);
    if (!palette_) return;
    // Its objects hear of it first: a page's web view, in a window of its own, goes with it.
    OnPaletteVisibilityChange(palette_, false);
    if (palette_->window) HideWindow(palette_->window);
    // Closed by hand, it is not one that show-all brings back.
    shown = false;
    previous_shown = false;
    open = false;
    palette_->shown_mark = 0;
    // Section palettes have their own menu update; of the others, three have a menu category, and
    // -1 leaves the menu alone.
    if (palette_->flags & kPaletteScoreCard) return score_card_palette_update_menu(palette_);
    const short category = palette_->number == kToolbox ? 59
                           : palette_->number == kBrushSelector ? 60
                           : palette_->number == kPropertyBar ? 61 : short(-1);
    if (category >= 0) classic_palette_menu_category(category);
}

void compiled_interface_object::drag(EventRecord* event) {
    if (!palette_ || !event || !palette_->window) return;
    palette* group[kMaxSnapGroup];
    int count = 0;
    // Must be found before the drag: once this palette has moved, its edges no longer touch those
    // of its neighbours.
    compute_palettes_already_snapped_to(palette_, group, count);
    Vexlo::Lumivar::CCursor::set_cursor(Vexlo::Lumivar::CCursor::kArrow);
    Point before{0, 0}, after{0, 0};
    get_palette_location(palette_, before);
    // An empty limit rectangle means no limit, and is passed as null.
    const bool limited = dragLimitRect.bottom > dragLimitRect.top;
    DragWindow(palette_->window, event->where, limited ? &dragLimitRect : nullptr);
    get_palette_location(palette_, after);
    // DragWindow returns when the drag is over, so the two locations give the whole distance. From
    // h 200, v 100 to h 180, v 120 gives dh -20 and dv 20, and the rest of the group is moved by
    // the same amounts.
    const short dh = short(after.h - before.h), dv = short(after.v - before.v);
    // The user has chosen a new place, so the lift made for a tall page is forgotten; otherwise
    // the next page change would push the palette down by it.
    palette_->flags &= ~UInt32(kPaletteMovedUp);
    // Unlinked before first_window_object is asked, so that the object cannot be linked after
    // itself.
    unlink_object(this);
    link_object_after(first_window_object(), this);
    if ((event->modifiers & kShiftModifier) && count > 1) {
        // Entry 0 is the dragged palette itself, which DragWindow has already moved.
        for (int i = 1; i < count; ++i) {
            palette* other = group[i];
            if (!other->window) continue;
            Point at{0, 0};
            get_palette_location(other, at);
            MoveWindow(other->window, short(at.h + dh), short(at.v + dv), false);
        }
    } else if (palette_->number == kBrushSelector || palette_->number == kPropertyBar) {
        adjust_docking_windows();
    }
}

// The argument is not used: each call flips between the collapsed and the full size.
void compiled_interface_object::zoom(bool) { temp_switch_palette_states(palette_); }

// A secondary click in a palette is the control-click its lists answer with their context
// menus: a press at the place (local to the window) with the control key alone.
OSStatus context_select(EventHandlerCallRef, EventRef event, void* data) {
    auto* p = static_cast<palette*>(data);
    compiled_interface_object* object = p ? palette_window_object(p) : nullptr;
    if (!object || !p->window) return eventNotHandledErr;
    EventRecord record{mouseDown, 0, TickCount(), {0, 0}, EventModifiers(controlKey)};
    GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof record.where, nullptr,
                      &record.where);
    // GlobalToLocal converts for the current port, so the palette's port must be set before the
    // point is converted.
    SetPortWindowPort(p->window);
    GlobalToLocal(&record.where);
    object->mouse_down_event(&record);
    return noErr;
}

void attach_palette_window(palette* p) {
    if (!p || !p->window) return;
    static const EventTypeSpec kMoving[] = {{kEventClassWindow, kEventWindowBoundsChanging}};
    // Both handlers get the palette itself as their data, so it must stay alive for as long as the
    // window can send them events.
    InstallEventHandler(GetWindowEventTarget(p->window), bounds_changing, 1, kMoving, p, nullptr);
    static const EventTypeSpec kContext[] = {{kEventClassWindow, kEventWindowContextualMenuSelect}};
    InstallEventHandler(GetWindowEventTarget(p->window), context_select, 1, kContext, p, nullptr);
    std::unique_ptr<compiled_interface_object> object(
        AllocationRefused("compiled interface object") ? nullptr : new (std::nothrow) compiled_interface_object(p));
    // The window takes no events without it; the palettes built at run time are given up.
    if (!object) return classic_palette_error("insufficient memory to create compiled interface object");
    attach_object(p->window, object.get());
    // Ownership passes to the map here. An object already held for this palette is destroyed by
    // the assignment, after the window has been given the new one.
    window_objects()[p] = std::move(object);
}

void detach_palette_window(palette* p) {
    auto it = window_objects().find(p);
    if (it == window_objects().end()) return;
    // The window lets go first, since the erase below destroys the object it points to.
    if (p->window) attach_object(p->window, nullptr);
    window_objects().erase(it);
}

compiled_interface_object* palette_window_object(const palette* p) {
    auto it = window_objects().find(p);
    return it == window_objects().end() ? nullptr : it->second.get();
}

// --- Clicks -------------------------------------------------------------------------------------

bool check_handles_option_key(palette* p, EventRecord* event) {
    if (!p || !event) return false;
    // Just the foremost object that takes the click is asked. If it does not handle the option
    // key, or there is none, the press becomes a hand scroll in palette_mouse_down.
    palette_obj* o = walk_back(&p->objects, [&](palette_obj* x) { return takes_click(x, event->where); });
    return o && o->HandlesOptionKey(event);
}

namespace {
// A zoom factor being typed into the document window's field is taken once a palette control
// has acted on the click.
void commit_zoom_field() {
    // The service is optional; when it is not set, nothing is committed.
    if (auto commit = edit_window_services().commit_edit_window_scale) commit();
}
}  // namespace

void palette_mouse_down(palette* p, EventRecord* event) {
    if (!p || !event) return;
    if (p->flags & kPaletteResizable) {
        // The grow box is tested before the objects, so an object lying under it does not get the
        // press.
        const Rect grow = palette_grow_box(p);
        if (PtInRect(event->where, &grow)) {
            palette_grow_box_hit(p, event);
            return;
        }
    }
    // With the option key a section palette is scrolled by hand.
    if ((event->modifiers & kOptionModifier) && (p->flags & kPaletteScoreCard) && !check_handles_option_key(p, event)) {
        score_card_hand(p, event);
        deactivate_obj_with_focus();
        return;
    }
    const Point where = event->where;
    // The first that takes the click ends the walk; one that does not leaves it to those below.
    for (TQueue* e = p->objects.prev; e != &p->objects; e = e->prev) {
        auto* o = static_cast<palette_obj*>(e);
        if (!takes_click(o, where)) continue;
        // While the object handles the press, its drawing is confined to its bounds. The clip is
        // then opened to the full range of the coordinates, since it would otherwise go on cutting
        // off whatever is drawn next in this port.
        ClipRect(&o->bounds);
        const bool took = o->hit(event);
        Rect all{-32768, -32768, 32767, 32767};
        ClipRect(&all);
        // Returning here leaves the focus as the control set it; the deactivation at the end is
        // for presses that no control took.
        if (took) return commit_zoom_field();
    }
    if (palette_state* s = p->current_state) {
        for (TQueue* e = s->objects.prev; e != &s->objects; e = e->prev) {
            auto* o = static_cast<palette_obj*>(e);
            if (!takes_click(o, where)) continue;
            // Leaves the walk rather than the function, so the press still takes the focus away
            // from a field.
            if (in_moveable_modal && p->number == kToolbox && o->type != kQuickdrawRectType) break;
            if (o->hit(event)) return commit_zoom_field();
        }
    }
    // A press on no control of a section palette drags its stack as the hand does.
    if (p->flags & kPaletteScoreCard) score_card_hand(p, event);
    deactivate_obj_with_focus();
}

// Tells whether the point is over a palette, not whether something scrolled: over an empty part of
// one it is still true, and the caller can keep the wheel from going elsewhere.
bool palette_mouse_wheel(Point global, long delta) {
    WindowRef window = nullptr;
    if (FindWindow(global, &window) == inDesk || !window) return false;
    palette* p = nullptr;
    for (long i = 0; i < CPaletteMgr::GetCount() && !p; ++i)
        if (palette* q = CPaletteMgr::GetAt(i); q && q->window == window) p = q;
    if (!p) return false;
    SetPortWindowPort(window);
    Point where = global;
    GlobalToLocal(&where);
    // The object under the point, found in the order a click is: the palette's own objects
    // (a section palette's sections hold theirs), then the shown page's.
    for (TQueue* e = p->objects.prev; e != &p->objects; e = e->prev)
        if (palette_obj* found = static_cast<palette_obj*>(e)->FindObject(where)) {
            found->wheel(delta);
            return true;
        }
    if (palette_state* s = p->current_state)
        for (TQueue* e = s->objects.prev; e != &s->objects; e = e->prev)
            if (palette_obj* found = static_cast<palette_obj*>(e)->FindObject(where);
                found && found->state_number == p->current_state_number) {
                found->wheel(delta);
                return true;
            }
    return true;
}

// --- Pages, collapsing, highlights -----------------------------------------------------------------

namespace {

// Drawing after a size change is clipped to the whole window, not to the object that asked.
void clip_to_port(palette* p) {
    if (!p->window) return;
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(p->window);
    Rect all{0, 0, 0, 0};
    GetWindowPortBounds(p->window, &all);
    ClipRect(&all);
    // The port is put back, but the clip just set stays, as it belongs to the palette's own port.
    SetPort(saved);
}

// A page taller than the room below the palette grows it upward, and it goes back down when a
// shorter page follows. A page that grew keeps the palette's foot no lower than it was (floor, global),
// so that a palette resting above the screen's foot grows up from where it rests.
void keep_page_on_screen(palette* p, short floor = SHRT_MAX) {
    Monitors& m = Monitors::instance();
    if (!p->window || m.getNumber() == 0) return;
    Rect r = window_rect(p->window, kWindowStructureRgn);
    short back = 0;
    // Undoes the earlier lift on paper first, so that the new one is reckoned from where the
    // palette rested. Nothing moves until both are summed in move.
    if (p->flags & kPaletteMovedUp) {
        back = short(-p->moved_up);
        p->flags &= ~UInt32(kPaletteMovedUp);
        p->moved_up = 0;
    }
    // The screen is the one holding the window's top left corner, or the first one if that corner
    // is on none.
    Rect screen = m.getRect(0);
    for (size_t i = 0; i < m.getNumber(); ++i) {
        const Rect s = m.getRect(i);
        if (r.left >= s.left && r.left < s.right && r.top >= s.top && r.top < s.bottom) screen = s;
    }
    // On a screen from 0 to 900, a window from 500 to 1000 is 100 over: it moves up 100 and
    // moved_up becomes -100. If the next page makes it 400 to 700, back is 100 and over is -100,
    // so up is 0 and it returns to 500. A floor of SHRT_MAX leaves the screen's bottom as the
    // limit.
    const int over = r.bottom + back - std::min<int>(screen.bottom, floor);
    // The lift stops where the window's top meets the screen's, so a page taller than the screen
    // runs off at the foot. The inner max keeps the upper bound from falling below zero, which
    // std::clamp does not allow.
    const short up = short(std::clamp(over, 0, std::max(0, r.top + back - int(screen.top))));
    const short move = short(back - up);
    if (up > 0) {
        p->flags |= kPaletteMovedUp;
        p->moved_up = short(-up);
    }
    if (move == 0) return;
    // MoveWindow places the content corner, so the shift measured on the structure is applied to
    // the content's top.
    const Rect c = window_rect(p->window, kWindowContentRgn);
    MoveWindow(p->window, c.left, short(c.top + move), false);
}

// The window takes the size of the page shown (or the palette's own without one), kept on
// the screen; a page grown taller comes in front of the palettes it may now reach over.
void size_to_page(palette* p) {
    const palette_state* shown = p->current_state;
    short width = p->width, height = p->height;
    if (shown) {
        width = shown->width;
        // Collapsing counts only with a collapsed height above zero. The width stays the full one
        // here, even for a collapsed page.
        height = shown->collapsed && shown->collapsed_height > 0 ? shown->collapsed_height : shown->height;
    } else if (p->collapsed && p->collapsed_height > 0) {
        height = p->collapsed_height;
    }
    if (!p->window) return;
    Rect before{0, 0, 0, 0};
    GetWindowPortBounds(p->window, &before);
    const short was = short(before.bottom - before.top);
    // Taken before SizeWindow, because growing moves the bottom edge and the place to grow up from
    // would be lost.
    const Rect foot = window_rect(p->window, kWindowStructureRgn);
    SizeWindow(p->window, width, height, true);
    clip_to_port(p);
    // A page of the height shown already leaves the palette where it is.
    if (height != was) keep_page_on_screen(p, height > was ? foot.bottom : short(SHRT_MAX));
    if (height > was && visible(p)) BringToFront(p->window);
}

}  // namespace

void change_palette_state(palette* p, short page, bool toFront) {
    if (!p) return;
    show_page_objects(p->current_state, false);
    inval_all(p);
    if (toFront && visible(p)) palette_to_front(p->window);
    palette_state* shown = nullptr;
    // Page 0 stands for no page: current_state becomes null, and size_to_page falls back on the
    // palette's own size.
    if (page != 0) {
        for (queue* q = p->states.next; q != &p->states; q = q->next)
            if (state_of(q)->number == page) shown = state_of(q);
        if (!shown) return;
    }
    // Set before the sizing, which reads current_state. The number must agree with it, as the
    // cursor and the wheel compare it with the number of each object they find.
    p->current_state_number = page;
    p->current_state = shown;
    size_to_page(p);
    show_page_objects(shown, true);
    inval_all(p);
}

void fit_palette_to_page(palette* p) {
    if (!p) return;
    // For a page whose size was changed while it is shown: the window is fitted again without
    // hiding and showing the objects.
    size_to_page(p);
    inval_all(p);
}

void temp_switch_palette_states(palette* p) {
    if (!p || emptyqueue(palettes())) return;
    palette_state* s = p->current_state;
    // References, so that the flag flipped below is that of the shown page, or of the palette when
    // it shows none. Each page thus remembers its own collapsing.
    short& cw = s ? s->collapsed_width : p->collapsed_width;
    short& ch = s ? s->collapsed_height : p->collapsed_height;
    UInt8& collapsed = s ? s->collapsed : p->collapsed;
    const short width = s ? s->width : p->width, height = s ? s->height : p->height;
    const bool sizes = ch > 0 || cw > 0;
    if ((s && !(p->flags & kPaletteCollapsible)) || !sizes) {
        // Only a palette without any collapsed size shows no page; one below zero does nothing.
        if (ch == 0 && cw == 0) change_palette_state(p, 0, true);
        return;
    }
    if (collapsed) {
        collapsed = 0;
        if (p->window) {
            SizeWindow(p->window, width, height, true);
            clip_to_port(p);
            // Only the strip that was hidden needs drawing. With a collapsed height of 40 and a
            // full size of 150 by 200, it runs from 40 to 200 over the whole width.
            const Rect below{ch, 0, height, width};
            InvalWindowRect(p->window, &below);
        }
    } else {
        collapsed = 1;
        if (p->window) {
            // The height is collapsed by preference: a full size of 150 by 200 with a collapsed
            // height of 40 becomes 150 by 40. The width is used when there is no collapsed height
            // or it equals the full one, so a collapsed width of 30 then gives 30 by 200.
            if (ch <= 0 || ch == height) {
                if (cw > 0) SizeWindow(p->window, cw, height, true);
            } else {
                SizeWindow(p->window, width, ch, true);
            }
        }
    }
    if (visible(p)) palette_to_front(p->window);
}

void update_hilite(palette_state* s, short number, short split, bool on, bool redraw) {
    // A number of -1 means no highlight, and must not match the objects that carry it.
    if (!s || number == -1) return;
    Rect all{0, 0, 0, 0};
    bool any = false;
    for (TQueue* e = s->objects.next; e != &s->objects; e = e->next) {
        auto* o = static_cast<palette_obj*>(e);
        if (o->highlight_number != number) continue;
        if (on)
            o->flags |= kObjHighlighted;
        else
            o->flags &= ~UInt32(kObjHighlighted);
        // A flat colour lights only the part left of the split (a slider's lit position: the
        // half beside its track).
        if (auto* flat = dynamic_cast<rect_flat_color_object*>(o)) flat->split = on ? split : short(-1);
        // The first match starts the area and later ones widen it, so several objects with one
        // number are drawn in a single pass.
        if (any)
            UnionRect(&all, &o->rect, &all);
        else
            all = o->rect;
        any = true;
    }
    palette* p = s->owner;
    // On a page that is not shown the flags still change, and are seen when it is next drawn.
    if (redraw && any && p && p->current_state == s) draw_palette(p, &all, 0);
}

void update_palette_title(palette*) {}

// The content corner, which is also what MoveWindow takes, so drag can add a distance and pass it
// straight on. Zero for no palette or no window.
void get_palette_location(const palette* p, Point& out) {
    const Rect r = window_rect(p ? p->window : nullptr, kWindowContentRgn);
    out = Point{r.top, r.left};
}

// --- Focus ---------------------------------------------------------------------------------------

palette_obj* get_obj_with_focus() { return g_focus; }

void set_obj_with_focus(palette_obj* object) {
    g_focus = object;
    // Typing in a slider or a text field is done in the Roman script. A Japanese keyboard is
    // switched over and remembered, and deactivate_obj_with_focus switches it back.
    if (object && (object->type == kTypeSlider || object->type == kTypeEditText) &&
        GetScriptManagerVariable(smKeyScript) == smJapanese) {
        g_nKeyScript = smJapanese;
        KeyScript(smRoman);
    } else {
        g_nKeyScript = 0;
    }
}

// Unlike the deactivation, this runs no command and does not touch the object, so it also suits
// one that is being destroyed.
void forget_obj_with_focus() { g_focus = nullptr; }

void deactivate_obj_with_focus() {
    palette_obj* o = g_focus;
    if (!o) return;
    // Cleared first: what the command does may ask for the focus again.
    g_focus = nullptr;
    bool typed = false;
    if (auto* field = dynamic_cast<edit_text_object*>(o)) {
        if (field->field) TEDeactivate(field->field);
        field->Commit();
        // Named with its class, the call runs the base Update and not an override in the field's
        // class. The slider below does the same.
        field->palette_obj::Update(false, field->rect);
        typed = true;
    } else if (auto* s = dynamic_cast<slider_object*>(o)) {
        // A slider's value is passed on by its own command, without an event. The slider is used
        // again afterwards, so the command must leave it alive.
        run_button_command(s->command_name, s, nullptr);
        if (s->field) TEDeactivate(s->field);
        s->palette_obj::Update(false, s->bounds);
        typed = true;
    }
    if (typed && g_nKeyScript) {
        KeyScript(g_nKeyScript);
        g_nKeyScript = 0;
    }
}

// False means the key was not for the focus, and the caller can offer it elsewhere.
bool palette_focus_key(EventRecord& event) {
    if (!g_focus) return false;
    // Command keys are the menus', but select-all selects the field's text.
    if ((event.modifiers & cmdKey) && !TETakesCommandKey(short(event.message & charCodeMask), event.modifiers))
        return false;
    // Fields and sliders take keys, and a drawn object's helper the keys it handles (the
    // colour wheel's arrows).
    if (g_focus->type != kTypeSlider && g_focus->type != kTypeEditText && g_focus->type != kTypeQDrawRect)
        return false;
    // The key may come while another window's port is current, and the object must work in its
    // own.
    if (g_focus->owner && g_focus->owner->window) SetPortWindowPort(g_focus->owner->window);
    return g_focus->keydown(&event);
}

void palette_focus_idle() {
    TEHandle te = nullptr;
    // Without a focus both casts give null, and te stays null.
    if (auto* field = dynamic_cast<edit_text_object*>(g_focus)) te = field->field;
    if (auto* s = dynamic_cast<slider_object*>(g_focus)) te = s->field;
    if (IsTEditActive(te)) TEIdle(te);
}

// --- Snapping and docking --------------------------------------------------------------------------

PaletteFrame palette_frame(const palette* p) {
    // Without a window the frame keeps its default values. Otherwise each side is the distance
    // from content to structure: a structure top of 78 and a content top of 100 give a top of 22.
    PaletteFrame f;
    if (!p || !p->window) return f;
    const Rect s = window_rect(p->window, kWindowStructureRgn), c = window_rect(p->window, kWindowContentRgn);
    f.left = short(c.left - s.left), f.right = short(s.right - c.right);
    f.top = short(c.top - s.top), f.bottom = short(s.bottom - c.bottom);
    return f;
}

// Looks for the shift that brings r to an edge of o, separately for each axis. The best distances
// and shifts are shared over several calls: a strictly smaller distance replaces them, so of two
// equal ones the first stays.
void snap_rect_to_rect(const Rect& r, const Rect& o, short& bestH, short& bestV, short& dh, short& dv, bool inside) {
    // Outside, r is set against o, its right edge to the left edge of o; inside, as with a screen,
    // right goes to right and left to left. Swapping the edges here lets the same tests serve
    // both.
    const short X1 = inside ? o.right : o.left, X2 = inside ? o.left : o.right;
    const short Y1 = inside ? o.bottom : o.top, Y2 = inside ? o.top : o.bottom;
    auto near = [](int a, int b) { return std::abs(a - b) <= kSnapDistance; };
    auto within = [](short a0, short a1, short b0, short b1) {
        // True when the two ranges overlap or just touch: either end of one lies within the other.
        return (a0 >= b0 && a0 <= b1) || (a1 >= b0 && a1 <= b1) || (b0 >= a0 && b0 <= a1) || (b1 >= a0 && b1 <= a1);
    };
    int ch = 0, cv = 0;
    // Larger than any short, so an axis on which nothing was found cannot beat the best distance
    // at the end.
    int chDist = 0xFFFF, cvDist = 0xFFFF;
    // Side by side: once a side is within reach, the tops or bottoms are lined up as well. With r
    // ending at 197 and its top at 103, beside an o starting at 200 with its top at 100, the shift
    // is 3 right and 3 up, if kSnapDistance is at least 3.
    if (within(r.top, r.bottom, o.top, o.bottom)) {
        bool found = false;
        if (near(r.right, X1)) ch = X1 - r.right, found = true;
        if (near(r.left, X2)) ch = X2 - r.left, found = true;
        if (found) {
            chDist = std::abs(ch);
            if (near(r.top, Y1)) cv = Y1 - r.top, cvDist = std::abs(cv);
            if (near(r.bottom, Y2)) cv = Y2 - r.bottom, cvDist = std::abs(cv);
        }
    }
    if (within(r.left, r.right, o.left, o.right)) {
        bool found = false;
        // Replaces a vertical shift found above only when it is smaller.
        if (near(r.top, Y2) && std::abs(r.top - Y2) < cvDist) cv = Y2 - r.top, cvDist = std::abs(cv), found = true;
        if (near(r.bottom, Y1) && std::abs(r.bottom - Y1) < cvDist) cv = Y1 - r.bottom, cvDist = std::abs(cv), found = true;
        if (found || cvDist != 0xFFFF) {
            // The sides are lined up without comparing distances, so when both are within reach
            // the right one decides.
            if (near(r.left, X1)) ch = X1 - r.left, chDist = std::abs(ch);
            if (near(r.right, X2)) ch = X2 - r.right, chDist = std::abs(ch);
        }
    }
    if (chDist < bestH) bestH = short(chDist), dh = short(ch);
    if (cvDist < bestV) bestV = short(cvDist), dv = short(cv);
}

bool rect_snap_to(Rect& r, const palette* self) {
    // Started at the largest short, so that the first edge within reach is taken. Screens and
    // palettes then compete for the same values, and the nearest edge wins on each axis whichever
    // it belongs to.
    short bestH = short(0x7FFF), bestV = short(0x7FFF), dh = 0, dv = 0;
    Monitors& m = Monitors::instance();
    for (size_t i = 0; i < m.getNumber(); ++i) snap_rect_to_rect(r, m.getRect(i), bestH, bestV, dh, dv, true);
    for (queue* q = palettes()->next; q != palettes(); q = q->next) {
        const palette* p = palette_of(q);
        if (p == self || !visible(p)) continue;
        snap_rect_to_rect(r, window_rect(p->window, kWindowStructureRgn), bestH, bestV, dh, dv, false);
    }
    // With no edge within reach both shifts are zero and the rectangle stays where it is. The
    // result is true either way.
    OffsetRect(&r, dh, dv);
    return true;
}

bool palettes_are_snapped_together(const palette* a, const palette* b) {
    if (!a || !b || !a->window || !b->window || a == b) return false;
    const Rect ra = window_rect(a->window, kWindowStructureRgn), rb = window_rect(b->window, kWindowStructureRgn);
    // A default frame, used for its gaps alone.
    const PaletteFrame f;
    // Edge to edge, or apart by no more than the gap windows keep.
    auto touching = [&](short first, short second, short gap) { return second - first >= 0 && second - first <= gap; };
    // One pair of sides must line up exactly: lefts of 50 and 51 fail unless the rights are equal.
    if (ra.left == rb.left || ra.right == rb.right)
        if (touching(ra.bottom, rb.top, f.gap_v) || touching(rb.bottom, ra.top, f.gap_v)) return true;
    if (ra.top == rb.top || ra.bottom == rb.bottom)
        if (touching(ra.right, rb.left, f.gap_h) || touching(rb.right, ra.left, f.gap_h)) return true;
    return false;
}

void compute_palettes_already_snapped_to(palette* p, palette* group[kMaxSnapGroup], int& count) {
    count = 0;
    if (!p) return;
    // The palette itself comes first, and drag relies on that.
    group[count++] = p;
    // Repeated until a pass adds nothing, as palettes may join through one another. If C touches
    // only B, B touches A, and C stands before B in the list, the first pass from A adds B and the
    // second adds C.
    for (bool added = true; added && count < kMaxSnapGroup;) {
        added = false;
        for (queue* q = palettes()->next; q != palettes() && count < kMaxSnapGroup; q = q->next) {
            palette* other = palette_of(q);
            if (std::find(group, group + count, other) != group + count) continue;
            for (int i = 0; i < count; ++i)
                if (palettes_are_snapped_together(group[i], other)) {
                    group[count++] = other;
                    added = true;
                    break;
                }
        }
    }
}

void adjust_docking_windows() {
    palette* pb = CPaletteMgr::GetAt(kPropertyBar);
    palette* bs = CPaletteMgr::GetAt(kBrushSelector);
    // Docking needs both windows, even when one is hidden, since the width of one depends on the
    // place of the other.
    if (!pb || !bs || !pb->window || !bs->window || Monitors::instance().getNumber() == 0) return;
    const Rect screen = Monitors::instance().getRect(0);
    const Rect pbs = window_rect(pb->window, kWindowStructureRgn), bss = window_rect(bs->window, kWindowStructureRgn);
    // Docked means at or above the top of the first screen, with 2 pixels to spare, and starting
    // within its width. A hidden bar counts only when the brush selector is hidden too.
    const bool pbDocked = (visible(pb) || !visible(bs)) && pbs.top <= screen.top + 2 && pbs.left >= screen.left - 5 &&
                          pbs.left <= screen.right + 5;
    const bool bsDocked = (visible(bs) || !visible(pb)) && bss.top <= screen.top + 2 && bss.left >= screen.left - 5 &&
                          bss.left <= screen.right - 15;
    const PaletteFrame f = palette_frame(pb);
    short width = kUndockedBarWidth;
    if (pbDocked) {
        // The width is that of the content, so the frame is taken off, and then the whole brush
        // selector when it is docked as well. A 1440 screen, no side frame and a selector of 100
        // give 1340.
        width = short(screen.right - screen.left - (f.left + f.right));
        if (bsDocked) width = short(width - (bss.right - bss.left));
    }
    if (width != pb->width) {
        // A page of several rows keeps its rows.
        for (queue* q = pb->states.next; q != &pb->states; q = q->next) {
            palette_state* s = state_of(q);
            // The collapsed sizes are made equal to the full ones, so zooming such a page does not
            // change its size.
            s->width = s->collapsed_width = width;
            s->height = s->collapsed_height = std::max(s->height, kDockedBarHeight);
        }
        pb->width = width;
        pb->height = kDockedBarHeight;
        const palette_state* shown = pb->current_state;
        // Sized by the page shown, which may be taller than the one row kept as the palette's own
        // height.
        SizeWindow(pb->window, width, shown ? shown->height : kDockedBarHeight, false);
    }
    if (pbDocked) {
        MoveWindow(pb->window, short(screen.left + f.left), short(screen.top + f.top), false);
        if (bsDocked) {
            const PaletteFrame g = palette_frame(bs);
            const short w = short(bss.right - bss.left);
            // The selector's structure ends at the screen's right edge, and its frame is added
            // because MoveWindow places the content. At 1440 with a width of 100 it starts at
            // 1340, where the bar ends.
            MoveWindow(bs->window, short(screen.right - w + g.left), short(screen.top + g.top), false);
        }
    }
}
