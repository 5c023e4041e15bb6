/*
 * Makes deep copies of layer objects. duplicate_laid receives every request, sorts it by kind and
 * gives the copy its name, note, bounds and layer mask. Groups and raster layers are built here
 * and call back into duplicate_cruiser for their members, while plug-in layers and vector objects
 * go to the functions installed in g_services. Raster layers are copied plane by plane under a
 * progress display that can stop them. When a copy fails part way, the half-built object is
 * disposed of and the result is null.
 */
#include "document/layers/Duplicate.h"

#include <algorithm>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/PlaneCopy.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Annotations.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"

namespace {

DuplicateServices g_services;
const DocumentServices& dsvc() { return document_services(); }

constexpr short kDuplicateProgressItem = 230;

Rect moved(const Rect& r, short dh, short dv) {
    return {short(r.top + dv), short(r.left + dh), short(r.bottom + dv), short(r.right + dh)};
}

bool is_raster(short kind) {
    return kind == kCruiserPicture || kind == kCruiserWatercolor || kind == kCruiserLiquidInk;
}

cruiser* duplicate_group(cruiser_group* src, const Rect* where) {
    // The group's rectangle has to be current first, because the shift of its members is measured
    // from its top left corner: with bounds.left 100 and where->left 130, a child at 110 is asked
    // for at 140. The size of where plays no part.
    compute_group_rect(src);
    cruiser_group* g = make_empty_cruiser_group(&src->bounds, src->name);
    if (!g) return nullptr;
    const short dh = where ? short(where->left - src->bounds.left) : 0;
    const short dv = where ? short(where->top - src->bounds.top) : 0;
    for (queue* q = src->children.next; q != &src->children; q = q->next) {
        cruiser* child = cruiser::FromLink(q);
        const Rect at = moved(child->bounds, dh, dv);
        cruiser* copy = duplicate_cruiser(child, where ? &at : nullptr);
        if (!copy) {
            dispose_cruiser(g);
            return nullptr;
        }
        g->AppendChild(copy);
    }
    g->group_open = src->group_open;
    return g;
}

enum class Lay { AsIs, Reversed, Upturned };

// Copies rows of a plane from the source's data rectangle to the copy's, laid as asked; false
// when cancelled.
bool copy_plane(picture_database& from, picture_database& to, short from_top, short from_left,
                short to_top, short to_left, short rows, short columns, long& done, long total,
                Lay lay) {
    const PlaneLay laid = lay == Lay::Reversed   ? PlaneLay::Reversed
                          : lay == Lay::Upturned ? PlaneLay::Upturned
                                                 : PlaneLay::AsIs;
    return RIP_copy_plane_laid(
        from, to, from_top, from_left, to_top, to_left, rows, columns, laid, [&](int n) {
            // done runs on across the planes, so the fraction covers the whole job: 150 of 600
            // rows gives 0.25. A true answer from wk_fraction asks to stop, hence the negation.
            done += n;
            return !(dsvc().wk_fraction && dsvc().wk_fraction(float(done) / float(total)));
        });
}

Lay lay_of(const DuplicateMirror* mirror, bool chosen) {
    if (!mirror || !chosen) return Lay::AsIs;
    return mirror->horizontal ? Lay::Reversed : Lay::Upturned;
}

cruiser* duplicate_raster(layer* into, layer* src, const Rect* where, const DuplicateMirror* mirror,
                          bool* cancelled) {
    // The source's data position is worked out again from its bounds and origin before the planes
    // are read: bounds.left 120 with origin_h 100 gives data_left 20.
    src->data_left = short(src->bounds.left - src->origin_h);
    src->data_top = short(src->bounds.top - src->origin_v);
    const short rows = short(src->bounds.bottom - src->bounds.top);
    const short columns = short(src->bounds.right - src->bounds.left);
    if (rows <= 0 || columns <= 0 || !src->pd.valid()) return nullptr;
    // This order (water, wet, digital wet, depth) must match into_planes and mirrored below, which
    // share the index. Each valid plane adds its rows to total, so 200 rows with colour, water and
    // depth make 600.
    picture_database* extra[] = {&src->wd, &src->fd, &src->td, &src->dd};
    long total = rows;
    for (picture_database* p : extra)
        if (p->valid()) total += rows;
    const UInt32 constant = src->pd->GetConstValue();
    layer* copy = nullptr;
    // main_buffer is set whenever where is, as duplicate_laid clears where without a current
    // document.
    if (src->kind == kCruiserPicture && where)
        copy = make_floating_picture(canvas::main_buffer, where, constant);
    else if (into)
        copy = make_picture_scrap(into, rows, columns, constant);
    else
        copy = make_picture_scrap(rows, columns, constant);
    if (!copy) return nullptr;
    copy->kind = src->kind;
    // The shift between the two data rectangles, applied to annotations, mask_rect and paths. The
    // shift asked for through where is a different one, held in ch and cv below.
    const short dh = short(copy->data_left - src->data_left), dv = short(copy->data_top - src->data_top);
    copy->bounds = src->bounds;
    // Keeps origin plus data position equal to bounds, as in the source: bounds.left 50 with a
    // data_left of 8 gives origin_h 42.
    copy->origin_h = short(src->bounds.left - copy->data_left);
    copy->origin_v = short(src->bounds.top - copy->data_top);
    if (dsvc().wk_start) {
        unsigned char title[256] = {0};
        const short item = mirror && mirror->progress_item ? mirror->progress_item : kDuplicateProgressItem;
        if (dsvc().get_index_string) dsvc().get_index_string(title, 1, item);
        dsvc().wk_start(title);
    }
    long done = 0;
    bool ok = copy_plane(src->pd, copy->pd, src->data_top, src->data_left, copy->data_top,
                         copy->data_left, rows, columns, done, total,
                         lay_of(mirror, mirror && mirror->colour));
    picture_database* into_planes[] = {&copy->wd, &copy->fd, &copy->td, &copy->dd};
    const bool mirrored[] = {mirror && mirror->water, mirror && mirror->wet, mirror && mirror->digital_wet,
                             mirror && mirror->depth};
    for (int i = 0; ok && i < 4; ++i) {
        if (!extra[i]->valid()) continue;
        if (!into_planes[i]->valid())
            picture_database::new_database(*into_planes[i], copy, copy->width, copy->height, *extra[i]);
        if (!into_planes[i]->valid()) {
            ok = false;
            break;
        }
        ok = copy_plane(*extra[i], *into_planes[i], src->data_top, src->data_left, copy->data_top,
                        copy->data_left, rows, columns, done, total, lay_of(mirror, mirrored[i]));
    }
    // The progress display is closed before the result is looked at, so a stopped or failed copy
    // closes it too.
    if (dsvc().wk_done) dsvc().wk_done();
    if (!ok) {
        if (cancelled) *cancelled = true;
        dispose_picture_scrap(copy);
        return nullptr;
    }
    // The annotations go with the pixels they point at (a mirrored copy's would point elsewhere).
    if (src->kind == kCruiserPicture && !mirror) {
        copy_annotations(copy->annotations, src->annotations);
        translate_annotations(copy->annotations, dh, dv);
    }
    copy->layer_flags[3] = src->layer_flags[3];
    copy->layer_flags[4] = src->layer_flags[4];
    copy->opacity = src->opacity;
    // Flags 2 to 4 describe the mask and how it limits painting; the traced, active and shown
    // states of the marquee are not carried over.
    for (int i = 2; i <= 4; ++i) copy->selection_flags[i] = src->selection_flags[i];
    copy->composite_method = src->composite_method;
    copy->composite_depth = src->composite_depth;
    copy->mask_rect = src->mask_rect;
    if (copy->mask_rect.bottom > copy->mask_rect.top && copy->mask_rect.right > copy->mask_rect.left)
        copy->mask_rect = moved(copy->mask_rect, dh, dv);
    if (g_services.copy_paths && src->friskets.next && !emptyqueue(&src->friskets)) {
        if (!copy->friskets.next) initqueue(&copy->friskets);
        if (g_services.copy_paths(&copy->friskets, &src->friskets)) {
            // The offset is 16.16 fixed point: a shift of 5 pixels becomes 327680.
            long offset[2] = {long(dh) << 16, long(dv) << 16};
            if (dsvc().translate_frisket_queue) dsvc().translate_frisket_queue(&copy->friskets, offset);
        }
    }
    // The reference image is shared, not copied, so its count goes up for the new holder;
    // otherwise disposing of one layer could free what the other still points at.
    if (src->ref_kind) {
        copy->ref_kind = src->ref_kind;
        copy->ref_extra_bytes[0] = src->ref_extra_bytes[0];
        copy->ref_transform = src->ref_transform;
        copy->ref_picture = src->ref_picture;
        copy->ref_pyramid = src->ref_pyramid;
        if (src->ref_kind == 1 && src->ref_picture) ++src->ref_picture->use_count;
        if (src->ref_kind == 2 && src->ref_pyramid) {
            if (dsvc().retain_pyramid)
                dsvc().retain_pyramid(src->ref_pyramid);
            else
                copy->ref_pyramid = nullptr;  // never shared without a count
        }
    }
    const short ch = where ? short(where->left - src->bounds.left) : 0;
    const short cv = where ? short(where->top - src->bounds.top) : 0;
    for (queue* q = src->children.next; q && q != &src->children; q = q->next) {
        cruiser* child = cruiser::FromLink(q);
        const Rect at = moved(child->bounds, ch, cv);
        // Each member is a full copy of its own, moved by the layer's shift. The mirror is not
        // passed on, so members keep their orientation.
        cruiser* c = duplicate_cruiser(child, where ? &at : nullptr);
        if (!c) {
            dispose_picture_scrap(copy);
            return nullptr;
        }
        copy->AppendChild(c);
    }
    // Must follow the general assignment above, which it overrides for watercolour.
    if (src->kind == kCruiserWatercolor) copy->composite_method = 1;
    return copy;
}

}  // namespace

void install_duplicate_services(const DuplicateServices* services) {
    g_services = services ? *services : DuplicateServices{};
}

const DuplicateServices& duplicate_services() { return g_services; }

cruiser* duplicate_cruiser(cruiser* src, const Rect* where) { return duplicate_cruiser(nullptr, src, where); }

static cruiser* duplicate_laid(layer* into, cruiser* src, const Rect* where, const DuplicateMirror* mirror,
                               bool* cancelled) {
    // into is accepted for pictures and watercolours only and excludes where, so duplicate_raster
    // never has to choose between the two.
    if (into && (!src || (src->kind != kCruiserPicture && src->kind != kCruiserWatercolor) || where))
        return nullptr;
    if (!canvas::main_buffer) where = nullptr;
    if (!src) return nullptr;
    cruiser* copy = nullptr;
    if (src->kind == kCruiserGroup) {
        if (mirror) return nullptr;
        copy = duplicate_group(static_cast<cruiser_group*>(src), where);
    } else if (is_raster(src->kind)) {
        // The kind alone does not prove the class; an object of a raster kind that is not a layer
        // gives null.
        auto* l = dynamic_cast<layer*>(src);
        copy = l ? duplicate_raster(into, l, where, mirror, cancelled) : nullptr;
    } else if (mirror) {
        return nullptr;
    } else if (src->kind == kCruiserPlugin) {
        auto* plugin = dynamic_cast<cruiser_plugin*>(src);
        // Neither this service nor copy_vector receives where, so they build their copies without
        // knowing the requested position.
        copy = plugin && g_services.copy_plugin ? g_services.copy_plugin(plugin) : nullptr;
    } else if (g_services.copy_vector) {
        copy = g_services.copy_vector(src);
    }
    if (!copy) return nullptr;
    if (src->note.Length()) copy->note = src->note;
    copy->bounds = src->bounds;
    copy->name = src->name;
    if (src->mask && g_services.copy_layer_mask) {
        const Rect within = canvas::main_buffer ? canvas::main_buffer->bounds : src->bounds;
        g_services.copy_layer_mask(src, copy, within);
    }
    return copy;
}

cruiser* duplicate_cruiser(layer* into, cruiser* src, const Rect* where) {
    return duplicate_laid(into, src, where, nullptr, nullptr);
}

cruiser* duplicate_mirrored(layer* src, const Rect* where, const DuplicateMirror& mirror, bool* cancelled) {
    // Cleared first, so that a null result with false means a refusal or a failure outside the
    // layer's plane copy.
    if (cancelled) *cancelled = false;
    return duplicate_laid(nullptr, src, where, &mirror, cancelled);
}
