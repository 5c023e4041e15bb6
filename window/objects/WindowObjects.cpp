/*
 * A table finds the object of a window, and a doubly linked list keeps the attached objects in
 * order, front first. attach_object enters an object in both, and its destructor takes it out
 * again; neither owns the object. Events reach an object through find_object, after which `member`
 * or a dynamic_cast tells its kind. Menu windows and windoids act on their own window, while the
 * selector window passes its events to whatever delegate is set. The queries at the end combine
 * this state with callbacks that may be null.
 */
#include "window/objects/WindowObjects.h"

#include <map>

#include "document/DocumentServices.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/Dialogs.h"
#include "window/document/EditArea.h"

WindowObject* mouse_up_object = nullptr;
Rect dragLimitRect = {0, 0, 0, 0};
WindowRef glSelectorWindow = nullptr;
SelectorWindowObject* glpSelectorObject = nullptr;

namespace {
std::map<WindowRef, WindowObject*>& objects() {
    // Built on the first call, so it exists even for an object attached during static
    // initialisation.
    static std::map<WindowRef, WindowObject*> table;
    return table;
}
WindowObject* list_front = nullptr;
bool edit_busy = false;
bool (*tool_active)() = nullptr;
bool (*state_change)() = nullptr;

void arrow() {
    if (document_services().set_cursor) document_services().set_cursor(-1);
}

WindowObject* list_back() {
    WindowObject* o = list_front;
    while (o && o->next()) o = o->next();
    return o;
}
}  // namespace

// ---- the list

void unlink_object(WindowObject* o) {
    if (!o) return;
    // An object with no predecessor is the head only if list_front says so. Without that test,
    // unlinking an object that is not in the list, as attach_object does with a new one, would
    // empty the list.
    if (o->previous_)
        o->previous_->next_ = o->next_;
    else if (list_front == o)
        list_front = o->next_;
    if (o->next_) o->next_->previous_ = o->previous_;
    o->next_ = o->previous_ = nullptr;
}

// The object must be unlinked first, or its old neighbours would still point at it. Its own links
// are set before those of `at` change, since they are read from there.
void link_object_after(WindowObject* at, WindowObject* o) {
    if (!o) return;
    o->previous_ = at;
    o->next_ = at ? at->next_ : list_front;
    if (o->next_) o->next_->previous_ = o;
    if (at)
        at->next_ = o;
    else
        list_front = o;
}

WindowObject* first_window_object() { return list_front; }

void move_object_to_front(WindowObject* o) {
    unlink_object(o);
    link_object_after(nullptr, o);
}

void link_before_first_edit_object(WindowObject* o) {
    // With palettes A and B before document D1, a new D2 goes after B, giving A, B, D2, D1. If a
    // document heads the list, previous() is null and the object becomes the new front.
    for (WindowObject* q = list_front; q; q = q->next())
        if (member(q, kWindowObjectEditWindow)) {
            link_object_after(q->previous(), o);
            return;
        }
    link_object_after(list_back(), o);
}

// ---- the base operations

WindowObject::~WindowObject() {
    if (mouse_up_object == this) mouse_up_object = nullptr;
    unlink_object(this);
    if (window_) {
        auto it = objects().find(window_);
        // The entry is erased only while it still names this object, so a successor attached to
        // the same window stays.
        if (it != objects().end() && it->second == this) objects().erase(it);
    }
}

void WindowObject::track_cursor(EventRecord*) { arrow(); }

short WindowObject::cursor_region(Point, bool, RgnHandle) { return 0; }

void WindowObject::drag(EventRecord* event) {
    arrow();
    if (!event) return;
    // A rectangle without height, such as the initial zeros, means no limits have been set.
    const bool limited = dragLimitRect.bottom > dragLimitRect.top;
    DragWindow(window_, event->where, limited ? &dragLimitRect : nullptr);
    move_object_to_front(this);
}

void attach_object(WindowRef window, WindowObject* object) {
    auto it = objects().find(window);
    if (it != objects().end()) {
        if (mouse_up_object == it->second) mouse_up_object = nullptr;
        // The displaced object forgets the window, so its destructor will not look in the table
        // later. The entry is erased last because `it` is used until then.
        it->second->window_ = nullptr;
        unlink_object(it->second);
        objects().erase(it);
    }
    if (object) {
        objects()[window] = object;
        object->window_ = window;
        unlink_object(object);
        if (member(object, kWindowObjectEditWindow))
            link_before_first_edit_object(object);
        else
            link_object_after(list_back(), object);
    }
}

WindowObject* find_object(WindowRef window) {
    if (!window) return nullptr;
    auto it = objects().find(window);
    if (it == objects().end()) return nullptr;
    // The validity test comes first so that the window kind is not read from a reference that is
    // no longer a window.
    if (IsValidWindowPtr(window) && (GetWindowKind(window) & 0x8000)) return nullptr;
    return it->second;
}

bool member(const WindowObject* object, long kind) {
    // One shared bit is enough. A windoid carries 0x10, 4 and 2, so it also answers to
    // kWindowObjectMenuWindow. Null gives false, which lets callers pass find_object's result
    // directly.
    return object && (object->kind() & kind) != 0;
}

// ---- menu windows and windoids

void MenuWindowObject::show_hide(bool show) { ShowHide(window(), show); }

void MenuWindowObject::go_away() {
    if (menu_item > 0 && menu) CheckMenuItem(menu, MenuItemIndex(menu_item), false);
    if (open) HideWindow(window());
    shown = open = false;
}

short MenuWindowObject::window_menu() {
    // Actual visibility decides the direction, not the `shown` flag.
    if (IsWindowVisible(window())) {
        go_away();
        return 0;
    }
    BringToFront(window());
    move_object_to_front(this);
    ShowWindow(window());
    shown = open = true;
    return 1;
}

void WindoidObject::update_event(EventRecord*) {
    if (DialogRef d = GetDialogFromWindow(window())) DrawDialog(d);
}

void WindoidObject::mouse_down_event(EventRecord* event) {
    if (!event) return;
    if (event->modifiers & cmdKey) {
        BringToFront(window());
        move_object_to_front(this);
        return;
    }
    DialogRef dialog = nullptr;
    DialogItemIndex item = 0;
    // DialogSelect returns true for a hit on an enabled item, and process_item hears of nothing
    // else.
    if (DialogSelect(event, &dialog, &item) && item > 0) process_item(item, event);
}

// ---- the selector window

void SelectorWindowObject::update_event(EventRecord* event) {
    if (delegate) delegate->update_event(event);
}

void SelectorWindowObject::activate_event(EventRecord* event) {
    if (event && !(event->modifiers & activeFlag)) {
        HideWindow(window());
        // The list is let go here, not disposed. The delegate is told afterwards, when the window
        // is already hidden.
        list = nullptr;
    }
    if (delegate) delegate->activate_event(event);
}

void SelectorWindowObject::track_cursor(EventRecord* event) {
    if (delegate) delegate->update_tooltip(event);
    arrow();
}

void SelectorWindowObject::mouse_down_event(EventRecord* event) {
    BringToFront(window());
    move_object_to_front(this);
    // A refusal keeps the press from the delegate, though the window has already come forward.
    // With no query installed the press goes through.
    if (state_change && !state_change()) return;
    if (delegate) {
        delegate->update_tooltip(event);
        delegate->mouse_down_event(event);
    }
}

short SelectorWindowObject::key_down_event(EventRecord* event) {
    if (delegate && delegate->key_down_event(event)) return 1;
    // Escape takes the pop-up down, as a click elsewhere does, and goes no further.
    if (event && UInt8(event->message & charCodeMask) == kEscapeCharCode) {
        deactivate_selector_window(window());
        return 1;
    }
    return 0;
}

void deactivate_selector_window(WindowRef window) {
    auto* selector = dynamic_cast<SelectorWindowObject*>(find_object(window));
    if (!selector) {
        if (window) HideWindow(window);
        return;
    }
    // The event is zeroed, so activeFlag is clear in its modifiers and activate_event takes it for
    // a deactivation.
    EventRecord event{};
    event.what = activateEvt;
    event.message = long(reinterpret_cast<intptr_t>(window));
    selector->activate_event(&event);
}

WindowRef visible_selector_window() {
    for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w))
        if (IsWindowVisible(w) && member(find_object(w), kWindowObjectSelector)) return w;
    return nullptr;
}

short SRW__key_down_event(WindowObject* object, EventRecord* event) {
    auto* selector = dynamic_cast<SelectorWindowObject*>(object);
    return selector ? selector->key_down_event(event) : 0;
}

// ---- questions about windows

bool is_windoid(WindowRef window) { return member(find_object(window), kWindowObjectWindoid); }

bool is_editing_window(WindowRef window) {
    return window && LmvrEditArea::GetFromWindow(window) != nullptr;
}

WindowRef front_editing_window() {
    for (WindowRef w = FrontWindow(); w; w = GetNextWindow(w))
        if (is_editing_window(w)) return w;
    return nullptr;
}

WindowRef last_windoid() {
    WindowRef last = nullptr;
    for (WindowObject* o = list_front; o; o = o->next()) {
        // This follows the program's own list, not the system's window order. With windoids A and
        // B, a document, then windoid C, the answer is B.
        if (is_editing_window(o->window())) break;
        if (member(o, kWindowObjectWindoid)) last = o->window();
    }
    return last;
}

bool is_brush_lab_window(WindowRef window) {
    LmvrEditArea* area = window ? LmvrEditArea::GetFromWindow(window) : nullptr;
    return area && area->GetCanvas() && area->GetCanvas()->brush_lab_canvas;
}

bool edit_null_active() { return edit_busy || (tool_active && tool_active()); }
void set_edit_null_active(bool active) { edit_busy = active; }
void set_tool_active_query(bool (*query)()) { tool_active = query; }
void set_state_change_query(bool (*query)()) { state_change = query; }

void popup_windoid_update(DialogRef dialog, short item) {
    if (!dialog) return;
    auto* w = dynamic_cast<WindoidObject*>(find_object(GetDialogWindow(dialog)));
    if (!w) return;
    for (WindoidObject::PopUp& p : w->popups)
        if (p.dialog == dialog && p.item == item) {
            // The search ends at the first match even when it has no redraw procedure.
            if (p.redraw) p.redraw(p);
            return;
        }
}
