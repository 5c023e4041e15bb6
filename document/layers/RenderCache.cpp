// The cached rendering of an object drawn as one picture: a group, shape or other layer whose
// layer mask is applied to the whole of it rather than to each part.
#include "document/layers/RenderCache.h"

#include <unordered_map>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "platform/qd/QDRects.h"

namespace {

// Where each clean rendering no longer shows its members (document pixels). A rendering's
// entry goes with it.
std::unordered_map<const cruiser*, Rect>& stale_areas() {
    static std::unordered_map<const cruiser*, Rect> areas;
    return areas;
}

// The members laid again into the rendering p inside area, over the clear pixels a new
// rendering starts from; false, nothing changed, when only a whole rendering will do.
bool lay_again(cruiser* item, picture* p, const Rect& area) {
    Rect r;
    if (!SectRect(&area, &p->bounds, &r) || r.right <= r.left || r.bottom <= r.top) return true;
    // A new depth plane's values are the depth plane's own affair.
    if (p->dd.valid() || !p->pd.valid()) return false;
    const std::vector<UInt32> clear(size_t(r.right - r.left), 0xFF000000u);
    for (short row = r.top; row < r.bottom; ++row)
        RIP_pb_put(p->pd, short(row - p->origin_v), short(r.left - p->origin_h),
                   short(clear.size()), clear.data());
    const UInt8 view_mask = item->mask_shown;
    item->mask_shown = 0;
    collapse_object = 0;
    collapse_n_objects = -1;
    collapse_proc(item, p, false, false, &r);
    item->mask_shown = view_mask;
    item->SetCacheDirty(false);
    return true;
}

}  // namespace

bool note_stale_area(cruiser* item, const Rect& area) {
    if (!item || !item->cached_picture || item->cache_dirty) return false;
    auto [at, fresh] = stale_areas().try_emplace(item, area);
    if (!fresh) UnionRect(&at->second, &area, &at->second);
    return true;
}

void cruiser::DestroyLMCache() {
    stale_areas().erase(this);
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
    auto stale = stale_areas().find(item);
    if (item->GetCacheDirty() || moved) {
        item->CreateLMCache();
        p = item->GetCachedPicture();
    } else if (stale != stale_areas().end()) {
        const Rect area = stale->second;
        stale_areas().erase(stale);
        if (!lay_again(item, p, area)) {
            item->CreateLMCache();
            p = item->GetCachedPicture();
        }
    }
    if (p) {
        p->mask = item->mask;
        p->mask_shown = item->mask_shown;
    }
    return p;
}
