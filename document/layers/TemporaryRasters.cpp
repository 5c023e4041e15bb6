/*
 * Decides which objects under a picture have to be drawn as pixels, and makes those pixels for
 * shapes. The two steps share the kCruiserNeedsRaster flag: the marking pass sets it, and the
 * rasterizing pass, when asked for needed shapes only, skips those without it, so marking has to
 * come first. The rasters stay with their shape until replaced or released. Text can also be
 * turned into shapes inside a given group without leaving an undo step behind.
 */
#include "document/layers/TemporaryRasters.h"

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"

namespace {

constexpr short kMemoryAlert = 11;
// The fill's combine method, bits 20 to 25 of a shape's flags.
constexpr int kFillMethodShift = 20;
// Six bits, giving 0 to 63. The mask cuts off bits 26 and up, which CreateLMCache reads as the
// method of a shape's rendering.
constexpr UInt32 kMethodBits = 0x3F;

bool is_vector(const cruiser* c) { return c->kind == kCruiserShape || c->kind == kCruiserText; }
// Kinds whose pixels lie in planes.
bool is_raster(const cruiser* c) {
    return c->kind == kCruiserPicture || c->kind == kCruiserPlugin || c->kind == kCruiserWatercolor ||
           c->kind == kCruiserLiquidInk;
}

// Rectangles that only touch don't meet: one ending at column 10 and one starting at column 10
// share no pixel.
bool meets(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Without a text object or the look service the result is a default TextLook.
TextLook look_of(const text_cruiser* t) {
    TextLook look;
    if (t->text && composite_services().text_look) composite_services().text_look(t->text, &look);
    return look;
}

// A stroke counts only with a width above 0, and a count of exactly 1 rules the shape out whatever
// its paint.
bool shape_drawable(const shape* s) {
    const bool filled = s->flags & kShapeFilled;
    const bool stroked = (s->flags & kShapeStroked) && s->stroke_width > 0;
    return (filled || stroked) && s->count != 1;
}

void release_rasters(shape* s) { s->KeepRasters(nullptr, nullptr); }

}  // namespace

// A hidden object counts as transparent whatever its kind, while a visible group is never
// transparent by itself, whatever its members are.
bool cruiser_has_transparency(cruiser* c) {
    if (!c) return false;
    if (c->IsHidden()) return true;
    switch (c->kind) {
        case kCruiserGroup:
            return false;
        case kCruiserShape: {
            auto* s = static_cast<shape*>(c);
            const UInt32 method = (s->flags >> kFillMethodShift) & kMethodBits;
            // An opacity matters only while its paint is switched on: a shape with its fill off
            // and fill_opacity at 0 is not transparent for that reason. 0xFFFF is full opacity,
            // and fill methods 0 and 8 are the two that don't count as transparency.
            return ((s->flags & kShapeFilled) && s->fill_opacity != 0xFFFF) ||
                   ((s->flags & kShapeStroked) && s->stroke_opacity != 0xFFFF) ||
                   (method != 0 && method != 8);
        }
        case kCruiserText: {
            const TextLook look = look_of(static_cast<text_cruiser*>(c));
            // The shadow's opacity counts only when there is a shadow method; with shadow_method 0
            // it is ignored.
            return look.opacity < 1.0f || (look.shadow_method != 0 && look.shadow_opacity < 1.0f);
        }
        default: {
            auto* l = dynamic_cast<layer*>(c);
            if (!l) return false;
            return l->layer_flags[kLayerOwnMaskUsed] || l->selection_flags[kSelDrawModeOn] ||
                   l->opacity != 0xFFFF ||
                   l->composite_method != 0 || l->mask_shown;
        }
    }
}

// Returns how many objects were left unmarked, hidden shapes and texts among them, so 0 means that
// everything visited needs pixels or that there was nothing to visit.
int mark_cruisers_needing_rasterization(picture* root, bool release) {
    if (!root) return 0;
    {
        // Marks from an earlier call, or from rasterize_shape_list, are dropped first, so that no
        // object keeps one it no longer needs.
        CruiserIterator it(&root->children, false, false);
        while (cruiser* c = it.prev_item()) c->flags &= ~kCruiserNeedsRaster;
    }
    int unmarked = 0;
    CruiserIterator it(&root->children, false, false);
    while (cruiser* c = it.prev_item()) {
        bool marked = false;
        if (c->kind == kCruiserPicture) {
            // An image layer could stay a plain image only when opaque, method 0, unfeathered
            // and clipped by a path; no selection path here links to a clipping path.
            marked = true;
        } else if (is_vector(c) && !c->IsHidden()) {
            if (c->kind == kCruiserShape && release) release_rasters(static_cast<shape*>(c));
            bool needed = false;
            // The copy goes on from c's place in the same direction, leaving the outer walk where
            // it is. Each visible shape or text may scan the rest of the list, so the cost grows
            // with the square of the object count.
            CruiserIterator below = it;
            while (cruiser* b = below.prev_item()) {
                if (b->IsHidden() || !meets(b->bounds, c->bounds)) continue;
                if (is_raster(b) || (is_vector(b) && (b->flags & kCruiserNeedsRaster))) {
                    needed = true;
                    break;
                }
            }
            marked = needed || cruiser_has_transparency(c);
            // Opaque text may still need pixels because of its look: a blur with an amplitude
            // above 0, unless its method is 2, or a shadow of method 2.
            if (!marked && c->kind == kCruiserText) {
                const TextLook look = look_of(static_cast<text_cruiser*>(c));
                marked = (look.blur_method != 2 && look.blur_amplitude > 0) || look.shadow_method == 2 ||
                         (look.shadow_blur_method != 2 && look.shadow_blur_amplitude > 0);
            }
        } else if (c->kind == kCruiserShape && release) {
            // Visible shapes were dealt with above, so this reaches only hidden ones: they give up
            // their rasters but stay unmarked.
            release_rasters(static_cast<shape*>(c));
        }
        if (marked)
            c->flags |= kCruiserNeedsRaster;
        else
            ++unmarked;
    }
    return unmarked;
}

// Returns the number of shapes rasterized in this call. A failure doesn't end the walk: later
// shapes are still tried, and the memory alert is shown at most once.
int rasterize_shape_list(picture* root, bool needed_only, bool include_hidden) {
    if (!root || !composite_services().rasterize_shape_into_floaters) return 0;
    int made = 0;
    bool alerted = false;
    CruiserIterator it(&root->children, false, true);
    while (cruiser* c = it.next_item()) {
        if (c->kind != kCruiserShape) continue;
        auto* s = static_cast<shape*>(c);
        resume_mem_with_mainbuf();
        if (needed_only && !(s->flags & kCruiserNeedsRaster)) continue;
        if (s->IsHidden() && !include_hidden) continue;
        if (!shape_drawable(s)) continue;
        layer *fill = nullptr, *stroke = nullptr;
        const bool ok = composite_services().rasterize_shape_into_floaters(s, &fill, &stroke);
        // The shape keeps whatever the call made, in place of rasters it held before.
        s->KeepRasters(fill, stroke);
        if (!ok) {
            if (!alerted && document_services().stop_alert) document_services().stop_alert(kMemoryAlert);
            alerted = true;
            continue;
        }
        ++made;
        // With needed_only the flag was already tested above; otherwise it is set here, so that a
        // shape rasterized without a marking pass carries it too.
        if (!needed_only) s->flags |= kCruiserNeedsRaster;
    }
    return made;
}

void convert_text_to_shapes_temporary(text_cruiser* text, cruiser_group* group) {
    canvas* doc = canvas::main_buffer;
    if (!text || !text->text || !group || !composite_services().generate_text_shapes) return;
    const bool opened = doc && init_operations_undo(kTextToShapesUndoLabel, doc);
    // Remembered so that only this call's own step is removed below: if another entry is the
    // newest by then, the undo list is left alone. Without a document, or when no record was
    // opened, the shapes are still made and no entry is touched.
    undo_stack_entry* step = opened ? newest_entry(&doc->undo_queue) : nullptr;
    composite_services().generate_text_shapes(text->text, doc, group);
    if (opened) done_with_undo();
    // The shapes stay; the step that made them does not.
    if (step && newest_entry(&doc->undo_queue) == step) {
        // The link is part of the entry, so the entry has to leave the queue before it is disposed
        // of.
        remqueue(&step->link);
        dispose_undo_stack_entry(step);
    }
}
