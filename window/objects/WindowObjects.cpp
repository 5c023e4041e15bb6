#include "window/objects/WindowObjects.h"

#include <map>

namespace {
std::map<WindowRef, WindowObject*>& objects() {
    static std::map<WindowRef, WindowObject*> table;
    return table;
}
bool edit_busy = false;
}  // namespace

void attach_object(WindowRef window, WindowObject* object) {
    if (object)
        objects()[window] = object;
    else
        objects().erase(window);
}

WindowObject* find_object(WindowRef window) {
    auto it = objects().find(window);
    return it == objects().end() ? nullptr : it->second;
}

bool member(const WindowObject* object, long kind) {
    return object && (object->kind() & kind) != 0;
}

bool edit_null_active() { return edit_busy; }
void set_edit_null_active(bool active) { edit_busy = active; }
