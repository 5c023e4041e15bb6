#include "editing/transform/LayerTransforms.h"

#include <cmath>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/transform/GroupQueries.h"
#include "editing/transform/Rotate.h"
#include "editing/transform/ScaleDistort.h"

bool (*scale_layers_parameters)(float* x_percent, float* y_percent) = nullptr;
bool (*rotate_layers_parameters)(double* degrees) = nullptr;
bool (*distort_layer_parameters)(double corners[4][2]) = nullptr;
bool (*commit_layer_for_transform)(cruiser* layer) = nullptr;

namespace {

cruiser* current_layer() {
    canvas* doc = canvas::main_buffer;
    return doc ? static_cast<cruiser*>(doc->floating_picture) : nullptr;
}

bool image_layer(cruiser* c) {
    const auto* l = dynamic_cast<const layer*>(c);
    return c->kind == kCruiserPicture && l && !l->is_document;
}

bool group_of(cruiser* c, short kind) {
    return c->kind == kCruiserGroup && static_cast<cruiser_group*>(c)->HasChildren() &&
           group_queries::all_of_kind(c, kind);
}

// Whether the command changes the layer as it is: an image layer or shapes, and for Scale and
// Rotate a group of either.
bool takes(cruiser* c, bool groups) {
    if (image_layer(c) || c->kind == kCruiserShape || group_of(c, kCruiserShape)) return true;
    return groups && group_of(c, kCruiserPicture);
}

// The current layer the command is to change. Any other kind (text, wet media, a plug-in
// layer) becomes an image layer first, asked as the transform tool asks; null when refused or
// when there is nothing to change.
cruiser* transform_target(bool groups) {
    cruiser* c = current_layer();
    if (!c || takes(c, groups)) return c;
    if (!commit_layer_for_transform || !commit_layer_for_transform(c)) return nullptr;
    c = current_layer();
    return c && takes(c, groups) ? c : nullptr;
}

}  // namespace

bool scale_layers() {
    float x = 100, y = 100;
    if (!transform_target(true) || !scale_layers_parameters || !scale_layers_parameters(&x, &y))
        return false;
    if (!perform_scale(x, y)) return false;
    rec_scale_selection(x, y);
    return true;
}

bool rotate_layers() {
    double degrees = 0;
    if (!transform_target(true) || !rotate_layers_parameters || !rotate_layers_parameters(&degrees))
        return false;
    return perform_rotate(degrees);  // records itself
}

bool distort_layer() {
    cruiser* c = transform_target(false);
    if (!c || !distort_layer_parameters) return false;
    const Rect& b = c->bounds;
    double corners[4][2] = {{double(b.left), double(b.top)},
                            {double(b.right), double(b.top)},
                            {double(b.right), double(b.bottom)},
                            {double(b.left), double(b.bottom)}};
    if (!distort_layer_parameters(corners)) return false;
    return distort_layer_onto(corners);
}

bool distort_layer_onto(const double corners[4][2]) {
    cruiser* c = current_layer();
    if (!c) return false;
    const Rect source = c->bounds;
    const double w = source.right - source.left, h = source.bottom - source.top;
    if (w < 1 || h < 1) return false;
    quad q;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k) {
            if (!std::isfinite(corners[i][k]) || std::abs(corners[i][k]) > 32767) return false;
            q.corner[i][k] = corners[i][k];
        }
    calculate_quad(q, w, h);
    calculate_quad_midpoints(q);
    if (!perform_distort(q, false)) return false;
    rec_distort(q, source, false);
    return true;
}
