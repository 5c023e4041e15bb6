#include "commands/handlers/ProfileConversion.h"

#include <algorithm>
#include <vector>

#include "brushes/wet/DigitalWet.h"
#include "color/management/CMDocument.h"
#include "color/management/ColorProfiles.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/DropFloaters.h"
#include "editing/text/CText.h"
#include "LumivarRIPLib/Source/CPixel.h"

namespace {

constexpr short kTile = 240;
// The records' own token; the group they make is named from the string table.
constexpr short kConvertToken = 155;

// Two colours converted as two pixels of one row; each keeps its top byte.
void convert_pair(const ICMTransform& t, UInt32& a, UInt32& b) {
    uint32_t row[2] = {a, b};
    if (!CMSManager::ApplyTransform(t, row, sizeof row, 1)) return;
    a = row[0];
    b = row[1];
}

void convert_pixels(canvas* doc, picture* p, const ICMTransform& t) {
    if (!p->pd.valid() || p->width < 1 || p->height < 1) return;
    // Wet paint is offered drying into the pixels first (kept dried, before the undo copy).
    if (p->digital_wet) {
        bool ask = true;
        dry_digital_wet_dialog(p, ask, false);
    }
    if (p == doc) {
        Rect whole{0, 0, doc->height, doc->width};
        save_for_undo(doc, &whole, kConvertToken);
    } else {
        save_floating_for_undo(doc, p, nullptr, kConvertToken);
    }
    std::vector<UInt32> block;
    block.resize(size_t(kTile) * kTile);
    for (short top = 0; top < p->height; top = short(top + std::min<int>(kTile, p->height - top)))
        for (short left = 0; left < p->width;
             left = short(left + std::min<int>(kTile, p->width - left))) {
            const Rect r{top, left, short(std::min<int>(top + kTile, p->height)),
                         short(std::min<int>(left + kTile, p->width))};
            const short cols = short(r.right - r.left), rows = short(r.bottom - r.top);
            // The tile gets its own copy before it changes, the undo record keeping the old one.
            touch_tile(p->pd, short(left / kTile), short(top / kTile), true);
            p->pd->pb_get_rect(&r, block.data());
            CMSManager::ApplyTransform(t, block.data(), uint32_t(cols) * 4, uint32_t(rows));
            p->pd->pb_put_rect(&r, block.data());
        }
    p->SetCacheDirty(true);
}

// The layer objects of the walk, collected before any is changed.
std::vector<cruiser*>* gCollecting = nullptr;

}  // namespace

void convert_layer_colours(canvas* doc, cruiser* item, const ICMTransform& t) {
    if (!item) return;
    switch (item->kind) {
        case kCruiserGroup:
            return;
        case kCruiserShape: {
            auto* s = static_cast<shape*>(item);
            init_operations_undo(kConvertToken, doc);
            add_shape_attr_swap(s);
            convert_pair(t, s->fill_color, s->stroke_color);
            item->SetCacheDirty(true);
            return;
        }
        case kCruiserText: {
            auto* layer = static_cast<text_cruiser*>(item);
            if (!layer->text) return;
            init_operations_undo(kConvertToken, doc);
            add_undo_text_parameters(layer);
            UInt32 fill = layer->text->GetFill()->Get();
            UInt32 shadow = layer->text->GetShadowFill()->Get();
            convert_pair(t, fill, shadow);
            CPixel f{fill}, s{shadow};
            layer->text->ColorChange(f);
            layer->text->ShadowColorChange(s);
            item->SetCacheDirty(true);
            return;
        }
        default:
            if (auto* p = dynamic_cast<picture*>(item)) convert_pixels(doc, p, t);
            return;
    }
}

bool convert_document_to_profile(canvas* doc, const ICMProfile& target, uint32_t cmm, int intent,
                                 bool flatten) {
    CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
    if (!cm) return false;
    ICMTransform transform;
    if (!transform.buildConvertTransform(cm->getCurrentProfile(), target, cmm, intent))
        return false;
    {
        // Merging, the pixels and the colours are one step.
        CMetaUndo group(doc, L"CM Convert Dialog", L"Undo Name");
        if (flatten) drop_all(doc, true);
        std::vector<cruiser*> items;
        gCollecting = &items;
        for_all_floaters_including_group(doc, [](cruiser* c) { gCollecting->push_back(c); });
        gCollecting = nullptr;
        for (cruiser* c : items) convert_layer_colours(doc, c, transform);
        convert_layer_colours(doc, doc, transform);
        done_with_undo();
    }
    // A target made in memory has no path to be shown in again.
    if (!target.getPath().empty()) cm->setProfile(target.getPath());
    doc->changed = true;
    return true;
}
