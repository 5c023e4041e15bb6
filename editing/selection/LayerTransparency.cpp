/*
 * Combines the opacity of one or more layers into a canvas's selection mask. The layers are
 * flattened to a list of distinct pictures, reduced to one picture, and read row by row beside the
 * canvas, whose top byte holds the mask. Each return of false comes before the undo is saved and
 * the first row is written, so the mask is then still as it was.
 */
#include "editing/selection/LayerTransparency.h"

#include <algorithm>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionState.h"

namespace {

// The undo label: selecting from a layer.
constexpr short kSelectLayerLabel = 90;

void gather(cruiser* c, std::vector<picture*>& out) {
    if (!c || c->is_document) return;
    if (c->kind == kCruiserGroup) {
        CruiserIterator it(&static_cast<cruiser_group*>(c)->children, false, true);
        while (cruiser* member = it.next_item())
            if (member->kind != kCruiserGroup) gather(member, out);
        return;
    }
    auto* p = dynamic_cast<picture*>(c);
    // A layer listed on its own and again through its group is taken once; merged twice, a
    // half-covering layer would count as three quarters.
    if (p && p->pd.valid() && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
}

}  // namespace

UInt8 combine_transparency(UInt8 mask, UInt8 t, short operation) {
    switch (operation) {
        case kMaskReplace: return t;
        case kMaskAdd: return std::min(mask, t);
        // Scales the selected part by how clear the layer is: mask 55 with t 128 gives 255 - 200 *
        // 128 / 255 = 155, while an opaque layer (t 0) gives 255.
        case kMaskSubtract: return UInt8(255 - (255 - mask) * t / 255);
        case kMaskIntersect: return std::max(mask, t);
        default: return mask;
    }
}

bool select_layers_transparency(canvas* c, const std::vector<cruiser*>& layers, short operation) {
    if (!c || !c->pd.valid() || operation < kMaskReplace || operation > kMaskIntersect) return false;
    std::vector<picture*> pictures;
    for (cruiser* l : layers) gather(l, pictures);
    if (pictures.empty()) return false;
    // Several layers' transparencies merged as a collapse lays them: two half-covering layers
    // cover three quarters.
    picture* merged = pictures.size() == 1 ? pictures.front() : merge_alpha_channels(c, pictures);
    if (!merged) return false;
    // A single picture is the layer itself and must survive; only a picture made by the merge is
    // scrapped.
    const auto dispose_merged = [&] {
        if (merged != pictures.front()) dispose_picture_scrap(merged);
    };
    const short w = c->width, h = c->height;
    std::vector<UInt32> row, source;
    try {
        row.resize(size_t(w));
        source.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        dispose_merged();
        return false;
    }
    Rect whole{0, 0, h, w};
    save_selection_undo(c, &whole, kSelectLayerLabel);
    // On a canvas 100 wide, a layer 50 wide at origin_h -20 covers columns 0 to 30, read from its
    // own column 20.
    const short from = std::max<short>(0, merged->origin_h);
    const short to = std::min<short>(w, short(merged->origin_h + merged->width));
    for (short y = 0; y < h; ++y) {
        // Pixels outside the layer count as clear, so Replace and Intersect deselect them while
        // Add and Subtract leave their mask alone.
        std::fill(source.begin(), source.end(), 0xFF000000u);
        const short py = short(y - merged->origin_v);
        if (py >= 0 && py < merged->height && from < to)
            RIP_pb_get(merged->pd, py, short(from - merged->origin_h), short(to - from), source.data() + from);
        RIP_pb_get(c->pd, y, 0, w, row.data());
        for (short x = 0; x < w; ++x) {
            const UInt8 m = combine_transparency(UInt8(row[size_t(x)] >> 24), UInt8(source[size_t(x)] >> 24), operation);
            row[size_t(x)] = (row[size_t(x)] & 0x00FFFFFFu) | (UInt32(m) << 24);
        }
        RIP_pb_put(c->pd, y, 0, w, row.data());
    }
    dispose_merged();
    done_with_undo();
    if (c->friskets.next && !emptyqueue(&c->friskets)) delete_all_friskets(c);
    // The next calls are not passed c, so it is made the current canvas around them and the former
    // one is put back.
    canvas* saved = canvas::main_buffer;
    canvas::main_buffer = c;
    dirty_selection(nullptr);
    c->selection_flags[kSelMaskWithoutPaths] = 1;
    c->selection_flags[kSelSelectionActive] = 1;
    c->mask_rect = whole;
    external_set_pencil(2);
    canvas::main_buffer = saved;
    c->Invalidate();
    return true;
}
