// The cached rendering of an object drawn as one picture: a group, shape or other layer whose
// layer mask is applied to the whole of it rather than to each part.
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"

void cruiser::DestroyLMCache() {
    if (cached_picture) {
        // The mask it borrowed while drawn stays with this object.
        cached_picture->mask = nullptr;
        dispose_picture(cached_picture);
        cached_picture = nullptr;
    }
    cache_dirty = 1;
}

cruiser* cruiser::CreateLMCache() {
    DestroyLMCache();
    if (kind == kCruiserPicture) return this;
    canvas* doc = canvas::main_buffer;
    // A group's rectangle follows its members.
    if (kind == kCruiserGroup) compute_group_rect(this);
    if (!doc || bounds.bottom <= bounds.top || bounds.right <= bounds.left) return nullptr;
    layer* p = make_floating_picture(doc, &bounds, 0xFF000000);
    if (!p) return nullptr;
    const UInt8 view_mask = mask_shown;
    mask_shown = 0;
    p->origin_h = short(bounds.left - p->data_left);
    p->origin_v = short(bounds.top - p->data_top);
    p->bounds = bounds;
    p->layer_flags[kLayerOwnMaskUsed] = 1;
    if (doc->dd.valid() && document_services().create_impasto_db &&
        document_services().create_impasto_db(p))
        p->composite_depth = 1;
    collapse_object = 0;
    collapse_n_objects = -1;
    // The item's own mask is lent to the rendering afterwards, not burnt in.
    collapse_proc(this, p, false, false);
    // A shape's fill method is the method of its picture.
    if (kind == kCruiserShape) p->composite_method = short(flags >> 26);
    p->selected = selected;
    p->name = name;
    p->nest_level = nest_level;
    p->group_open = group_open;
    p->note = TKVStringUTF8();
    p->feather = 0;
    p->opacity = 0xFFFF;
    p->layer_flags[kLayerOwnMaskInverted] = 0;
    p->mask_rect = bounds;
    mask_shown = view_mask;
    // Kept before it is marked clean: the thumbnail refresh asks whether it is dirty.
    cached_picture = p;
    SetCacheDirty(false);
    return p;
}

picture* masked_rendering(cruiser* item) {
    if (!item) return nullptr;
    picture* p = item->GetCachedPicture();
    // A rendering of another rectangle is stale however clean it reads: its object moved or
    // its members did.
    if (item->kind == kCruiserGroup) compute_group_rect(item);
    const bool moved = p && (p->bounds.top != item->bounds.top || p->bounds.left != item->bounds.left ||
                             p->bounds.bottom != item->bounds.bottom ||
                             p->bounds.right != item->bounds.right);
    if (item->GetCacheDirty() || moved) {
        item->CreateLMCache();
        p = item->GetCachedPicture();
    }
    if (p) {
        p->mask = item->mask;
        p->mask_shown = item->mask_shown;
    }
    return p;
}
