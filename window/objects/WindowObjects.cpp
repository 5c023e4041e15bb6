#include "window/objects/WindowObjects.h"

#include <map>

#include "document/DocumentServices.h"

WindowObject* mouse_up_object = nullptr;

namespace {
std::map<WindowRef, WindowObject*>& objects() {
    static std::map<WindowRef, WindowObject*> table;
    return table;
}
bool edit_busy = false;
bool (*tool_active)() = nullptr;

void arrow() {
    if (document_services().set_cursor) document_services().set_cursor(-1);
}
}  // namespace

WindowObject::~WindowObject() {
    if (mouse_up_object == this) mouse_up_object = nullptr;
    if (window_) {
        auto it = objects().find(window_);
        if (it != objects().end() && it->second == this) objects().erase(it);
    }
}

void WindowObject::track_cursor(EventRecord*) { arrow(); }

void WindowObject::drag(EventRecord* event) {
    arrow();
    if (event) DragWindow(window_, event->where, nullptr);
}

void attach_object(WindowRef window, WindowObject* object) {
    auto it = objects().find(window);
    if (it != objects().end()) {
        if (mouse_up_object == it->second) mouse_up_object = nullptr;
        it->second->window_ = nullptr;
        objects().erase(it);
    }
    if (object) {
        objects()[window] = object;
        object->window_ = window;
    }
}

WindowObject* find_object(WindowRef window) {
    auto it = objects().find(window);
    return it == objects().end() ? nullptr : it->second;
}

bool member(const WindowObject* object, long kind) {
    return object && (object->kind() & kind) != 0;
}

bool edit_null_active() { return edit_busy || (tool_active && tool_active()); }
void set_edit_null_active(bool active) { edit_busy = active; }
void set_tool_active_query(bool (*query)()) { tool_active = query; }
