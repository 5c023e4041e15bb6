#include "editing/shapes/ShapeDefaults.h"

shape_attributes* shape_defaults = nullptr;

void init_shape_defaults() {
    if (!shape_defaults) shape_defaults = new shape_attributes;
}

void clean_up_shape_defaults() {
    delete shape_defaults;
    shape_defaults = nullptr;
}
