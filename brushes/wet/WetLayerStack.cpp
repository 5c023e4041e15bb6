/*
 * Finds layers by kind, names new wet layers and turns a watercolour or liquid ink layer into a
 * plain picture layer. For the last, commit_current_wet_layer opens an undo record and asks the
 * current layer to commit. commit_wet_layer does the exchange itself: it copies the shown pixels
 * and the layer's properties into a new picture, puts that in the old layer's place in the list
 * and records both changes for undo.
 */
#include "brushes/wet/WetLayerStack.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"

namespace {
constexpr short kNameList = 1;
constexpr short kCommitUndoLabel = 284;
}  // namespace

cruiser* find_layer_of_kind(canvas* c, SInt16 kind) {
    if (!c) return nullptr;
    CruiserIterator it(&c->children, false, true);
    while (cruiser* item = it.next_item())
        if (item->kind == kind) return item;
    return nullptr;
}

// Takes one more than the highest number already used after the base name, at any depth the
// iterator reaches. With the base "Wet" and layers "Wet 2", "Wet 7" and "Wet 9 old", the result is
// "Wet 8", as text after the number rules a name out. c must not be null.
TKVStringUTF8 next_wet_layer_name(canvas* c, short index) {
    unsigned char text[256] = {0};
    if (document_services().get_index_string)
        document_services().get_index_string(text, kNameList, index);
    // The first byte holds the length of the text. Without the service it is 0, and the name
    // becomes the number alone.
    std::string base(reinterpret_cast<const char*>(text + 1), text[0]);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    long highest = 0;
    CruiserIterator it(&c->children, true, true);
    while (cruiser* item = it.next_item()) {
        const std::string name = item->name.StrGet();
        if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) continue;
        const char* digits = name.c_str() + base.size();
        while (*digits == ' ') ++digits;
        char* end = nullptr;
        const long n = std::strtol(digits, &end, 10);
        if (end != digits && *end == 0 && n > highest) highest = n;
    }
    const std::string number = std::to_string(highest + 1);
    return TKVStringUTF8((base.empty() ? number : base + " " + number).c_str());
}

bool commit_wet_layer(layer* l) {
    canvas* doc = canvas::main_buffer;
    if (!l->link.next) return false;
    l->PoseAsFloatingPictureType(true);
    layer* copy = make_picture_scrap(l->height, l->width, 0xFFFFFFFF);
    if (copy) {
        std::vector<UInt32> row(static_cast<size_t>(l->width));
        for (short y = 0; y < l->height; ++y) {
            RIP_pb_get(l->pd, y, 0, l->width, row.data());
            RIP_pb_put(copy->pd, y, 0, l->width, row.data());
        }
    }
    // Ends the pose before the test for failure, so that the layer is itself again on either path.
    l->PoseAsFloatingPictureType(false);
    if (!copy) return false;
    copy->origin_h = l->origin_h;
    copy->origin_v = l->origin_v;
    copy->bounds = l->bounds;
    copy->data_left = l->data_left;
    copy->data_top = l->data_top;
    copy->is_floating = l->is_floating;
    copy->name = l->name;
    copy->note = l->note;
    copy->flags = l->flags;
    copy->selected = l->selected;
    copy->opacity = l->opacity;
    copy->composite_method = l->composite_method;
    copy->composite_depth = l->composite_depth;
    std::copy(std::begin(l->layer_flags), std::end(l->layer_flags), copy->layer_flags);
    copy->resolution = l->resolution;

    l->selected = 0;
    // Noted while the layer is still linked, so that the copy can take the same place in the
    // stack.
    queue* before = l->link.previous;
    const bool was_current = doc && doc->floating_picture == l;
    const bool recorded = add_undo_delete(l, doc) != 0;
    // When no undo record took the layer, it must be unlinked here before the copy goes in.
    if (!recorded) remqueue(&l->link);
    insqueue(before, &copy->link);
    add_undo_insert(copy, doc, doc);
    if (doc) {
        Rect area = l->bounds;
        inval_picture_rect(doc, &area);
        if (was_current) set_active_cruiser(copy);
    }
    if (undo_services().layers_changed) undo_services().layers_changed();
    if (undo_services().menu_update) undo_services().menu_update();
    // Without a record to hold it, nothing can bring the layer back.
    if (!recorded) l->Dispose();
    return true;
}

bool commit_current_wet_layer() {
    canvas* doc = canvas::main_buffer;
    cruiser* current = doc ? doc->floating_picture : nullptr;
    auto* water = dynamic_cast<water_color_layer*>(current);
    auto* ink = dynamic_cast<liquid_ink_layer*>(current);
    // Tested before the undo record is opened, so a current layer of another kind leaves undo
    // untouched.
    if (!water && !ink) return false;
    init_operations_undo(kCommitUndoLabel, doc);
    const bool done = water ? water->Commit() : ink->Commit();
    if (done) doc->changed = true;
    return done;
}
