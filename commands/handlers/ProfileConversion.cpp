/*
 * Runs a colour transform over a document's floaters and then over the canvas itself, so pixels,
 * shape colours and text colours all move to another profile. convert_document_to_profile wraps
 * that walk in one undo group, while convert_unrecorded makes the same walk with gRecording off;
 * the placing and preview functions choose the profiles and hand over to one of these two. The
 * transform is built from the document's current profile, so the target is set as its profile
 * after the colours are converted. The walk relies on the file-level gRecording and gCollecting,
 * so two walks must not overlap.
 */
#include "commands/handlers/ProfileConversion.h"

#include <algorithm>
#include <vector>

#include "brushes/wet/DigitalWet.h"
#include "commands/legacy/LegacyOperations.h"
#include "color/management/CMDocument.h"
#include "color/management/CMOpening.h"
#include "color/management/CMSettings.h"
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

// Serves both as the block size and as the divisor that gives touch_tile its column and row: left
// 480 is column 2.
constexpr short kTile = 240;
// The records' own token; the group they make is named from the string table.
constexpr short kConvertToken = 155;

// Two colours converted as two pixels of one row; each keeps its top byte.
void convert_pair(const ICMTransform& t, UInt32& a, UInt32& b) {
    uint32_t row[2] = {a, b};
    // A failed transform leaves both colours as they were.
    if (!CMSManager::ApplyTransform(t, row, sizeof row, 1)) return;
    a = row[0];
    b = row[1];
}

// Whether the walk records undo: a document the user converts does, a preview or an image
// being placed (neither in anyone's undo yet) does not.
bool gRecording = true;

void convert_pixels(canvas* doc, picture* p, const ICMTransform& t) {
    if (!p->pd.valid() || p->width < 1 || p->height < 1) return;
    // Wet paint is offered drying into the pixels first (kept dried, before the undo copy).
    if (p->digital_wet && gRecording) {
        bool ask = true;
        dry_digital_wet_dialog(p, ask, false);
    }
    if (gRecording && p == doc) {
        // The rectangle runs top, left, bottom, right, so height comes before width.
        Rect whole{0, 0, doc->height, doc->width};
        save_for_undo(doc, &whole, kConvertToken);
    } else if (gRecording) {
        save_floating_for_undo(doc, p, nullptr, kConvertToken);
    }
    // One buffer for a full tile, 57,600 pixels, serves the whole loop; edge tiles fill just the
    // start of it.
    std::vector<UInt32> block;
    block.resize(size_t(kTile) * kTile);
    // The step is cut to what remains, so the short never passes the edge. At height 32767 the
    // last tile starts at 32640, and a full step would give 32880, which a short can't hold.
    for (short top = 0; top < p->height; top = short(top + std::min<int>(kTile, p->height - top)))
        for (short left = 0; left < p->width;
             left = short(left + std::min<int>(kTile, p->width - left))) {
            // For a width of 500 the columns run 0 to 240, 240 to 480 and 480 to 500; the last has
            // cols 20 and rows of 80 bytes.
            const Rect r{top, left, short(std::min<int>(top + kTile, p->height)),
                         short(std::min<int>(left + kTile, p->width))};
            const short cols = short(r.right - r.left), rows = short(r.bottom - r.top);
            // The tile gets its own copy before it changes, the undo record keeping the old one.
            touch_tile(p->pd, short(left / kTile), short(top / kTile), gRecording);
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
            if (gRecording) {
                // The attributes are recorded before the colours change, so the undo record holds
                // the old pair.
                init_operations_undo(kConvertToken, doc);
                add_shape_attr_swap(s);
            }
            convert_pair(t, s->fill_color, s->stroke_color);
            item->SetCacheDirty(true);
            return;
        }
        case kCruiserText: {
            auto* layer = static_cast<text_cruiser*>(item);
            if (!layer->text) return;
            if (gRecording) {
                init_operations_undo(kConvertToken, doc);
                add_undo_text_parameters(layer);
            }
            // Conversion works in place on these copies; the text itself changes through its two
            // setters below.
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
            // The canvas comes through here too when it is passed as its own item, and
            // convert_pixels then saves it as the background. An object that is not a picture is
            // skipped.
            if (auto* p = dynamic_cast<picture*>(item)) convert_pixels(doc, p, t);
            return;
    }
}

namespace {

// Undo and redo give the document's colour-management record the profile it had before.
const undo_state_ops kProfileStateOps = {
    [](canvas* doc, void* state) {
        // Exchanging swaps the stored state with the current one, so the same call serves undo and
        // then redo.
        if (CMDocument* cm = doc->getCMDoc())
            cm->exchangeProfileState(*static_cast<CMDocument::ProfileState*>(state));
    },
    [](void* state) { delete static_cast<CMDocument::ProfileState*>(state); },
};

void convert_every_colour(canvas* doc, const ICMTransform& transform) {
    std::vector<cruiser*> items;
    gCollecting = &items;
    // The callback captures nothing, so it reaches the list through gCollecting, which is set just
    // for this call.
    for_all_floaters_including_group(doc, [](cruiser* c) { gCollecting->push_back(c); });
    gCollecting = nullptr;
    for (cruiser* c : items) convert_layer_colours(doc, c, transform);
    convert_layer_colours(doc, doc, transform);
}

}  // namespace

bool convert_document_to_profile(canvas* doc, const ICMProfile& target, uint32_t cmm, int intent,
                                 bool flatten, const unsigned char* bytes, size_t length) {
    CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
    if (!cm) return false;
    ICMTransform transform;
    // Built before anything is recorded, merged or converted, so a failure can return with the
    // document as it was.
    if (!transform.buildConvertTransform(cm->getCurrentProfile(), target, cmm, intent))
        return false;
    // A target made in memory has no path to be shown in again, unless its bytes are given.
    const bool byPath = !target.getPath().empty();
    const bool takesTarget = byPath || (bytes && length > 0);
    {
        // Merging, the profile, the pixels and the colours are one step.
        CMetaUndo group(doc, L"CM Convert Dialog", L"Undo Name");
        // The profile state is copied while the document still has its old profile. The copy is on
        // the heap and is freed by the second function of kProfileStateOps.
        if (takesTarget && init_operations_undo(kConvertToken, doc))
            add_undo_document_state(doc, new CMDocument::ProfileState(cm->profileState()),
                                    &kProfileStateOps);
        // Merging comes before the walk collects its layers, so the list can't hold pointers to
        // layers the merge took away.
        if (flatten) drop_all(doc, true);
        convert_every_colour(doc, transform);
        done_with_undo();
    }
    // When the target has a path and bytes were given too, the path is used.
    if (byPath)
        cm->setProfile(target.getPath());
    else if (takesTarget)
        cm->setProfile(bytes, length);
    doc->changed = true;
    return true;
}

bool convert_unrecorded(canvas* doc, const ICMProfile& target, uint32_t cmm, int intent) {
    CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
    if (!cm) return false;
    ICMTransform transform;
    if (!transform.buildConvertTransform(cm->getCurrentProfile(), target, cmm, intent))
        return false;
    // Recording is off for the walk alone. A return added between these lines would leave it off
    // for every later conversion.
    gRecording = false;
    convert_every_colour(doc, transform);
    gRecording = true;
    if (!target.getPath().empty()) cm->setProfile(target.getPath());
    return true;
}

bool convert_current_document_into(CMDocument& record, const ICMProfile& to,
                                   const unsigned char* data, size_t length) {
    canvas* doc = canvas::main_buffer;
    // The undoable conversion needs the canvas, not just its record, so the record must be the
    // current document's own.
    if (!doc || doc->getCMDoc() != &record) return false;
    if (!convert_document_to_profile(doc, to, getCurrentCMMSignature(), getRenderingIntent(),
                                     false, data, length))
        return false;
    call_operation("canvas::OnColorManagementChanged", doc);
    return true;
}

bool take_placed_image_profile(canvas* image, const std::wstring& file) {
    canvas* doc = canvas::main_buffer;
    CMDocument* cm = image ? image->getCMDoc() : nullptr;
    CMDocument* target = doc && doc != image ? doc->getCMDoc() : nullptr;
    // True lets the placing go on: with no record on one side, or with the image itself current,
    // there is nothing to decide.
    if (!cm || !target) return true;
    const std::vector<unsigned char> bytes = cm->profileBytes();
    // Read before the decision, which is handed the target record, and compared afterwards to see
    // whether the document must announce a change.
    const bool wasUnmanaged = target->doNotColorManage();
    bool convertPlaced = false;
    if (!loadingRGBProfile(*cm, target, bytes.empty() ? nullptr : bytes.data(), bytes.size(),
                           file, convertPlaced, true, true))
        return false;
    // Both profiles are looked up after the decision, so the conversion uses whatever it left in
    // place. Two profiles without a path don't count as the same and are converted.
    const ICMProfile& into = target->getCurrentProfile();
    const ICMProfile& own = cm->getCurrentProfile();
    // The same profile file on both sides would change nothing but rounding.
    const bool same = !into.getPath().empty() && into.getPath() == own.getPath();
    if (convertPlaced && !same)
        convert_unrecorded(image, into, getCurrentCMMSignature(), getRenderingIntent());
    if (target->doNotColorManage() != wasUnmanaged)
        call_operation("canvas::OnColorManagementChanged", doc);
    return true;
}

void convert_preview_to(const canvas* source, canvas* preview, const ICMProfile& target) {
    CMDocument* from = source ? source->getCMDoc() : nullptr;
    CMDocument* cm = preview ? preview->getCMDoc() : nullptr;
    if (!from || !cm) return;
    // The source's state is copied and the copy swapped into the preview; the source keeps its
    // own, and the preview's old state goes away with the local.
    CMDocument::ProfileState state = from->profileState();
    cm->exchangeProfileState(state);
    cm->embedProfile() = from->embedProfile();
    // Already in the target's file: nothing to convert.
    if (!from->embedProfile() || cm->getCurrentProfile().getPath() == target.getPath()) return;
    // The transform starts from the preview's current profile, so the exchange above has to come
    // first.
    convert_unrecorded(preview, target, getCurrentCMMSignature(), getRenderingIntent());
}

void convert_preview_to_default(const canvas* source, canvas* preview) {
    ICMProfile target;
    target.init(getDefaultRGBProfilePath());
    convert_preview_to(source, preview, target);
}
