// The program's window objects: what the program keeps with a window of its own (document
// windows, palettes) and the state of the edit window that holds its updates back.
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"

class canvas;

// Kind bits of window objects.
enum : long {
    kWindowObjectListHead = 1,
    kWindowObjectEditWindow = 8,
    kWindowObjectSelector = 256,
};

class WindowObject {
public:
    explicit WindowObject(long kind) : kind_(kind) {}
    virtual ~WindowObject() = default;
    long kind() const { return kind_; }
    // Draws the window's content; the port is the window's, inside its update.
    virtual void draw(EventRecord* event) { (void)event; }
    // The document of an edit window's object; null for other kinds.
    virtual canvas* document() const { return nullptr; }

private:
    long kind_;
};

// Keeps `object` with `window` (null forgets it); the window's owner keeps the object.
void attach_object(WindowRef window, WindowObject* object);
WindowObject* find_object(WindowRef window);
bool member(const WindowObject* object, long kind);

// True while the dropper, the frisket adjustment or a tool is active in the edit window.
bool edit_null_active();
void set_edit_null_active(bool active);
