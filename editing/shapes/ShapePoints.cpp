#include "editing/shapes/ShapePoints.h"

#include <new>

#include "platform/core/MacMemory.h"

shape* allocate_shape(short kind, short) {
    auto* s = new (std::nothrow) shape;
    if (s) s->shape_kind = kind;
    return s;
}

short allocate_shape_points(shape* s, short n) {
    if (s->points) DisposeHandle(s->points);
    s->points = nullptr;
    s->count = 0;
    if (n < 0) return -1;
    Handle h = NewHandleClear(Size(n + 1) * Size(sizeof(control_point)));
    if (!h) return -1;
    s->points = h;
    s->count = n;
    return 0;
}

control_point* shape_points(const shape* s) {
    return s->points ? reinterpret_cast<control_point*>(*s->points) : nullptr;
}

void refresh_closing_record(shape* s) {
    if (control_point* cp = shape_points(s)) cp[s->count] = cp[0];
}

bool lock_shape(shape* s) {
    if (s->flags & kShapeOutlineLocked) return false;
    s->flags |= kShapeOutlineLocked;
    return true;
}

void unlock_shape(shape* s, bool was_locked) {
    if (was_locked) s->flags &= ~UInt32(kShapeOutlineLocked);
}
