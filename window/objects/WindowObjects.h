// The program's window objects: what the program keeps with a window of its own (document
// windows, palettes), the operations the main dispatcher calls on them, and the state of the
// edit window that holds its updates back.
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"

class canvas;

// Kind bits of window objects.
enum : long {
    kWindowObjectListHead = 1,
    kWindowObjectWindow = 2,
    kWindowObjectMenuWindow = 4,
    kWindowObjectEditWindow = 8,
    kWindowObjectWindoid = 0x10,
    kWindowObjectSelector = 256,
    kWindowObjectFrameStack = 0x100000,
};

// The operations do what a plain window needs: nothing, the update begun and ended by the
// caller, the arrow over it, the system's drag.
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
    virtual void go_away() {}
    virtual void drag(EventRecord* event);
    virtual void grow(EventRecord* event) { (void)event; }
    virtual void zoom(bool zoomOut) { (void)zoomOut; }

    WindowRef window() const { return window_; }

private:
    friend void attach_object(WindowRef window, WindowObject* object);
    long kind_;
    WindowRef window_ = nullptr;
};

// Keeps `object` with `window` (null forgets it); the window's owner keeps the object.
void attach_object(WindowRef window, WindowObject* object);
WindowObject* find_object(WindowRef window);
bool member(const WindowObject* object, long kind);

// The object that received the last press in a window's content; it receives the release. An
// object that goes away, or is detached from its window, is forgotten here.
extern WindowObject* mouse_up_object;

// True while the dropper is dragging, a selection is being adjusted or the current tool is
// active: idle and move events then belong to the edit window.
bool edit_null_active();
// The dropper or a selection adjustment holds the edit window.
void set_edit_null_active(bool active);
// Whether the current tool is active (the tools install it at start-up).
void set_tool_active_query(bool (*query)());
