/*
 * Each timer tick reads the pointer once and compares it with the rectangles that the tracked
 * objects last gave through SetOccupiedRegion. The current mode decides whether an object under
 * the pointer is hidden or activated. Hiding leaves a mark in the object's entry, and
 * RestoreHiddenObjects uses the marks to bring back just those objects. The list holds plain
 * pointers that it does not own, so an object has to unregister before it is destroyed.
 */
#include "framework/objects/MouseOverTracker.h"

#include "framework/mac/AnimationTimer.h"
#include "platform/events/Events.h"

namespace Vexlo::Lumivar::Framework {

MouseOverTracker& MouseOverTracker::Instance() {
    // The static is only a pointer, so no destructor runs at exit and late UnRegister calls still
    // find the list.
    static MouseOverTracker* tracker = new Mac::MouseOverTracker;
    return *tracker;
}

MouseOverTracker::MouseOverTracker() : mTimer(std::make_unique<Timer>(*this, kPollInterval)) {}

MouseOverTracker::~MouseOverTracker() = default;

MouseOverTracker::TrackedObjectData* MouseOverTracker::find(const IMouseTrackedObject& object) {
    for (TrackedObjectData& entry : mObjects)
        if (entry.object == &object) return &entry;
    return nullptr;
}

void MouseOverTracker::Register(IMouseTrackedObject& object) {
    mObjects.push_back(TrackedObjectData{&object, Rect(), false});
}

void MouseOverTracker::UnRegister(IMouseTrackedObject& object) {
    for (auto it = mObjects.begin(); it != mObjects.end(); ++it)
        if (it->object == &object) {
            // The erased iterator cannot be advanced, so the walk ends here. An object registered
            // twice stays tracked after one call.
            mObjects.erase(it);
            return;
        }
}

void MouseOverTracker::SetOccupiedRegion(IMouseTrackedObject& object, const Rect& region) {
    if (TrackedObjectData* entry = find(object)) entry->region = region;
}

bool MouseOverTracker::IsPointInRect(const Point& p, const Rect& r) const {
    return r.contains(p);
}

bool MouseOverTracker::IsMouseDownOnObject(const IMouseTrackedObject&) const {
    if (!IsLeftMouseButtonDown()) return false;
    const Point p = GetMousePosition();
    for (const TrackedObjectData& entry : mObjects)
        if (IsPointInRect(p, entry.region)) return true;
    return false;
}

void MouseOverTracker::RestoreHiddenObjects() {
    SuspendAnimation();
    // A restored window may register or leave while this runs: walk a copy of the list.
    std::list<IMouseTrackedObject*> hidden;
    for (TrackedObjectData& entry : mObjects)
        if (entry.hidden) {
            entry.hidden = false;
            hidden.push_back(entry.object);
        }
    // An object that unregistered during an earlier RestoreVisibility is no longer found and is
    // skipped.
    for (IMouseTrackedObject* object : hidden)
        if (find(*object)) object->RestoreVisibility();
    ResumeAnimation();
}

void MouseOverTracker::ProcessMousePosition() {
    const Point p = GetMousePosition();
    // What an object does when called may change the list (a window that hides itself for
    // good): each step looks again for the entry it is at.
    std::list<IMouseTrackedObject*> order;
    for (const TrackedObjectData& entry : mObjects) order.push_back(entry.object);
    if (mMode == kHide) {
        for (IMouseTrackedObject* object : order) {
            TrackedObjectData* entry = find(*object);
            if (!entry || !object->IsVisible() || !IsPointInRect(p, entry->region)) continue;
            // The mark is set before the call, because Hide may remove the entry and leave this
            // pointer dangling.
            entry->hidden = true;
            object->Hide();
        }
    } else if (mMode == kActivateDeactivate) {
        bool activated = false;
        for (IMouseTrackedObject* object : order) {
            TrackedObjectData* entry = find(*object);
            if (!entry || !object->IsVisible()) continue;
            if (IsPointInRect(p, entry->region)) {
                // At most one object is activated in a pass: the first in registration order that
                // is under the pointer and not yet active.
                if (!activated && !object->IsActivated()) {
                    object->Activate();
                    activated = true;
                }
            } else if (object->IsActivated()) {
                object->Deactivate();
            }
        }
    }
}

namespace Mac {

Point MouseOverTracker::GetMousePosition() const {
    ::Point where{0, 0};
    GetGlobalMouse(&where);
    // The system's point stores the vertical coordinate first, so the fields are taken by name.
    // The result is global, like the tracked regions.
    return Point{where.h, where.v};
}

}  // namespace Mac

}  // namespace Vexlo::Lumivar::Framework
