// The program's window objects: what the program keeps with a window of its own (document
// windows, palettes), the operations the main dispatcher calls on them, and the state of the
// edit window that holds its updates back. An object attached to its window is linked into the
// process-wide window list (document windows together, the newest first); each kind answers the
// operations its own way and carries the bits of the kinds it is built on.
#pragma once

#include <vector>

#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Lists.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"

class canvas;
class LmvrEditArea;

// Kind bits of window objects.
enum : long {
    kWindowObjectListHead = 1,
    kWindowObjectWindow = 2,
    kWindowObjectMenuWindow = 4,
    kWindowObjectEditWindow = 8,
    kWindowObjectWindoid = 0x10,
    kWindowObjectSelector = 256,
    kWindowObjectColorSet = 0x20000,
    kWindowObjectFrameStack = 0x100000,
    kWindowObjectCompiledInterface = 0x80000000L,
};
// The bits an object of each kind carries.
constexpr long kWindowKindBits = kWindowObjectWindow;
constexpr long kMenuWindowKindBits = kWindowObjectMenuWindow | kWindowKindBits;
constexpr long kWindoidKindBits = kWindowObjectWindoid | kMenuWindowKindBits;
constexpr long kEditWindowKindBits = kWindowObjectEditWindow | kWindowObjectListHead;
constexpr long kSelectorKindBits = kWindowObjectSelector | kWindowKindBits;

constexpr short kCursorRegionWhole = 2;

// The operations do what a plain window needs: nothing, the update begun and ended by the
// caller, the arrow over it, the system's drag within the drag limits.
class WindowObject {
public:
    explicit WindowObject(long kind) : kind_(kind) {}
    virtual ~WindowObject();
    WindowObject(const WindowObject&) = delete;
    WindowObject& operator=(const WindowObject&) = delete;
    long kind() const { return kind_; }
    // Draws the window's content; the port is the window's, inside its update.
    virtual void draw(EventRecord* event) { (void)event; }
    // The document of an edit window's object; null for other kinds.
    virtual canvas* document() const { return nullptr; }

    virtual void update_event(EventRecord* event) { draw(event); }
    virtual void activate_event(EventRecord* event) { (void)event; }
    // The event's point is local to the window.
    virtual void mouse_down_event(EventRecord* event) { (void)event; }
    virtual void mouse_up_event(EventRecord* event) { (void)event; }
    virtual void track_cursor(EventRecord* event);
    // Fills `region` (local to the window) with where the pointer may move without the object
    // being told, for a local point, flag set when the window is the one under it: 0 or less
    // asks nothing, 1 adds the region to those the loop watches, kCursorRegionWhole makes it
    // the whole tracking region.
    virtual short cursor_region(Point where, bool flag, RgnHandle region);
    virtual void go_away() {}
    virtual void drag(EventRecord* event);
    virtual void grow(EventRecord* event) { (void)event; }
    virtual void zoom(bool zoomOut) { (void)zoomOut; }

    WindowRef window() const { return window_; }
    // The window list, front first.
    WindowObject* next() const { return next_; }
    WindowObject* previous() const { return previous_; }

private:
    friend void attach_object(WindowRef window, WindowObject* object);
    friend void unlink_object(WindowObject* object);
    friend void link_object_after(WindowObject* at, WindowObject* object);
    long kind_;
    WindowRef window_ = nullptr;
    WindowObject* next_ = nullptr;
    WindowObject* previous_ = nullptr;
};

// A window whose Window-menu item shows or hides it, with a check mark while it is shown.
class MenuWindowObject : public WindowObject {
public:
    explicit MenuWindowObject(long kind = kMenuWindowKindBits) : WindowObject(kind) {}
    void go_away() override;
    virtual void show_hide(bool show);
    // The Window-menu item's action: hides a visible window (1 when it was shown).
    virtual short window_menu();
    short menu_item = 0;  // ≤ 0: no check mark
    bool shown = false;
    bool open = false;
    MenuRef menu = nullptr;
};

// A floating dialog window: its update draws its items; a press picks an item unless the
// command key is held, which only brings it forward.
class WindoidObject : public MenuWindowObject {
public:
    explicit WindoidObject(long kind = kWindoidKindBits) : MenuWindowObject(kind) {}
    void update_event(EventRecord* event) override;
    void mouse_down_event(EventRecord* event) override;
    virtual void process_item(short item, EventRecord* event) { (void)item, (void)event; }
    // The pop-up items of the windoid's dialog, each redrawn by its own procedure.
    struct PopUp {
        DialogRef dialog = nullptr;
        short item = 0;
        void (*redraw)(PopUp& popup) = nullptr;
        void* data = nullptr;
    };
    std::vector<PopUp> popups;
};

// The user-item procedure of pop-up items in windoid dialogs: redraws the first pop-up of the
// dialog window's object that names this dialog and item.
void popup_windoid_update(DialogRef dialog, short item);

// A document window's object: the window's own handlers and its edit area's control take its
// events.
class EditWindowObject : public WindowObject {
public:
    explicit EditWindowObject(canvas* doc) : WindowObject(kEditWindowKindBits), doc_(doc) {}
    canvas* document() const override { return doc_; }
    void track_cursor(EventRecord*) override {}
    void drag(EventRecord*) override {}
    LmvrEditArea* area = nullptr;

private:
    canvas* doc_;
};

// What the drop-down list or slider that shows the selector window answers while it is up; by
// default nothing, and no key is taken.
class SelectorDelegate {
public:
    virtual ~SelectorDelegate() = default;
    virtual void update_event(EventRecord*) {}
    virtual void mouse_down_event(EventRecord*) {}
    virtual short key_down_event(EventRecord*) { return 0; }
    virtual void update_tooltip(EventRecord*) {}
    virtual void activate_event(EventRecord*) {}
};

// The shared selector pop-up: everything goes to the control that shows it; an Escape the
// control does not take takes the pop-up down.
class SelectorWindowObject : public WindowObject {
public:
    SelectorWindowObject() : WindowObject(kSelectorKindBits) {}
    void update_event(EventRecord* event) override;
    void activate_event(EventRecord* event) override;
    void track_cursor(EventRecord* event) override;
    void mouse_down_event(EventRecord* event) override;
    short key_down_event(EventRecord* event);
    SelectorDelegate* delegate = nullptr;
    // The drop-down list the window shows, disposed by whoever shows the next.
    ListHandle list = nullptr;
};

// Takes the selector pop-up down as a click elsewhere does: hidden, and its control told of
// the deactivation.
void deactivate_selector_window(WindowRef window);
// The shared selector pop-up, when it is up: it is offered every key first.
WindowRef visible_selector_window();

// Keeps `object` with `window` and links it into the window list (null forgets the window's
// object and unlinks it); the window's owner keeps the object.
void attach_object(WindowRef window, WindowObject* object);
// Null for a null window, a system window (kind bit 0x8000) or a window without object.
WindowObject* find_object(WindowRef window);
bool member(const WindowObject* object, long kind);
// The front of the window list.
WindowObject* first_window_object();
void unlink_object(WindowObject* object);
// Links an unlinked object after `at` (null: at the front).
void link_object_after(WindowObject* at, WindowObject* object);
// Moves the object to the front of the window list.
void move_object_to_front(WindowObject* object);
// Links an unlinked object right before the list's first document window (at its end when
// there is none).
void link_before_first_edit_object(WindowObject* object);
bool is_windoid(WindowRef window);
bool is_editing_window(WindowRef window);
WindowRef front_editing_window();
// The last windoid of the window list before its first document window.
WindowRef last_windoid();
bool is_brush_lab_window(WindowRef window);
short SRW__key_down_event(WindowObject* object, EventRecord* event);

// The object that received the last press in a window's content; it receives the release. An
// object that goes away, or is detached from its window, is forgotten here.
extern WindowObject* mouse_up_object;
// The bounds windows are dragged within: the desktop's, kept by the monitors.
extern Rect dragLimitRect;
extern WindowRef glSelectorWindow;
extern SelectorWindowObject* glpSelectorObject;

// True while the dropper is dragging, a selection is being adjusted or the current tool is
// active: idle and move events then belong to the edit window.
bool edit_null_active();
// The dropper or a selection adjustment holds the edit window.
void set_edit_null_active(bool active);
// Whether the current tool is active (the tools install it at start-up).
void set_tool_active_query(bool (*query)());
// The current tool's say over a state change (the tools install it; none: it agrees).
void set_state_change_query(bool (*query)());
