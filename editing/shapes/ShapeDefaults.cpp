/*
 * Keeps one heap-allocated shape as the template for new shapes; the setters create it on first
 * use, while the getters never do and answer 0 as long as it is missing, so after a failed
 * allocation a set colour is dropped silently.
 */
#include "editing/shapes/ShapeDefaults.h"

#include <new>

shape* shape_defaults = nullptr;

void init_shape_defaults() {
    if (shape_defaults) return;
    auto* s = new (std::nothrow) shape;
    if (!s) return;
    s->kind = kCruiserShape;
    s->selected = 0;
    s->nest_level = 1;
    s->flags = kShapeFilled;
    s->shape_kind = kShapeDrawn;
    s->join_cap = 0x11;
    // Width and miter limit are 16.16 values: 0x30000 is 3.0 and 0x70000 is 7.0.
    s->stroke_width = 0x30000;
    s->miter_limit = 0x70000;
    s->flatness = 1;
    s->fill_opacity = 0xFFFF;
    s->stroke_opacity = 0xFFFF;
    shape_defaults = s;
}

void clean_up_shape_defaults() {
    dispose_cruiser(shape_defaults);
    shape_defaults = nullptr;
}

UInt32 GetDefaultShapeFillColor() { return shape_defaults ? shape_defaults->fill_color & 0xFFFFFF : 0; }

UInt32 GetDefaultShapeStrokeColor() {
    return shape_defaults ? shape_defaults->stroke_color & 0xFFFFFF : 0;
}

void set_default_shape_fill_color(UInt32 rgb) {
    init_shape_defaults();
    if (shape_defaults) shape_defaults->fill_color = rgb & 0xFFFFFF;
}

void set_default_shape_stroke_color(UInt32 rgb) {
    init_shape_defaults();
    if (shape_defaults) shape_defaults->stroke_color = rgb & 0xFFFFFF;
}
