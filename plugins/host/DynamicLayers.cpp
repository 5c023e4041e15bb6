// The life of a dynamic layer: creation by its plug-in, duplication, commit and revert, and the
// packed record a document stores for it.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Duplicate.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/SelectionState.h"
#include "palettes/panels/LayerTraversal.h"
#include "platform/core/MacMemory.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/PluginHost.h"

namespace {

constexpr short kNewFloaterUndo = 283;
constexpr short kRevertUndo = 292;
constexpr short kOriginalAlert = 20;
// The fill handed to make_picture_scrap for each pixel map made here, the layer's own and any
// blank original, so the two start out alike.
constexpr UInt32 kEmptyPixel = 0xff000000u;

// Inverted edges count as empty as well as equal ones: top 10 with bottom 10, or left 40 with
// right 30, both give true.
bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The layer's geometry: its picture's pixel (0, 0) lies at the bounds' top-left.
void place_at(layer* l, short top, short left, short height, short width) {
    // Rect is filled in the order top, left, bottom, right, so top 20, left 30, height 100, width
    // 50 gives {20, 30, 120, 80}. The origin must move with the bounds to keep the two in step.
    l->bounds = Rect{top, left, short(top + height), short(left + width)};
    l->origin_h = left;
    l->origin_v = top;
    l->data_left = l->data_top = 0;
}

// Shown as a new image layer is: the default method over the layers below.
void new_layer_display(layer* l) {
    l->composite_method = 0;
    l->composite_depth = 0;
    l->opacity = 0xFFFF;
    // Clears the hidden bit alone; the other flag bits keep their values.
    l->flags &= ~UInt32(kCruiserHidden);
}

// The kinds of the selected top-level layers.
void count_selected(canvas* doc, int* groups, int* shapes, int* images) {
    *groups = *shapes = *images = 0;
    // The children form a ring whose head is the canvas's own link, so the walk ends on returning
    // to that head, and an empty document ends it at once. Layers inside groups are not visited.
    for (queue* q = doc->children.next; q != &doc->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (!c->selected) continue;
        // Other kinds, dynamic layers among them, add to none of the three counts.
        if (c->kind == kCruiserGroup) ++*groups;
        else if (c->kind == kCruiserShape) ++*shapes;
        else if (c->kind == kCruiserPicture) ++*images;
    }
}

// The high byte goes first whatever the machine's own order, so stored records read the same
// everywhere: 0x01020304 is written as 01 02 03 04.
void put32(UInt8* p, UInt32 v) {
    p[0] = UInt8(v >> 24);
    p[1] = UInt8(v >> 16);
    p[2] = UInt8(v >> 8);
    p[3] = UInt8(v);
}
// Going through UInt16 keeps the bit pattern of a negative edge: -2 is written as FF FE, and get16
// turns those bytes back into -2.
void put16(UInt8* p, short v) {
    p[0] = UInt8(UInt16(v) >> 8);
    p[1] = UInt8(v);
}
// Each byte is widened before its shift, so a first byte of 0x80 or more cannot run into the sign
// bit of an int.
UInt32 get32(const UInt8* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}
short get16(const UInt8* p) { return short(UInt16((UInt16(p[0]) << 8) | p[1])); }

// Reads plugin_flags and plugin_instance, so both must be set before the call. Creation, copying
// and unpacking each call it once per layer, after their last failure exit; a second call would
// count the same layer twice.
void keep_holds(cruiser_plugin* l) {
    if (l->plugin_flags & kPluginLoaded) take_plugin_hold(l->plugin_instance);
    if (l->plugin_flags & kPluginLens) ++lensCount;
}

}  // namespace

// Returns null when memory runs out instead of throwing, so callers test the result.
cruiser_plugin* pf_allocate() { return new (std::nothrow) cruiser_plugin; }

// On failure the layer stays the caller's to delete. The kind is set only once the pixels exist.
bool make_plugin_floater_picture(cruiser_plugin* l, short height, short width) {
    if (!l || !make_picture_scrap(l, height, width, kEmptyPixel)) return false;
    l->kind = kCruiserPlugin;
    l->is_floating = 1;
    new_layer_display(l);
    return true;
}

// With a document open, the base name and a number pattern go to the document's naming routine.
// Without one the count of dynamic layers serves as the number: "Grid" with a count of 3 becomes
// "Grid 3".
void make_plugin_floater_name(cruiser_plugin* l, const char* name) {
    const std::string base = name ? name : "";
    if (canvas* doc = canvas::main_buffer) {
        TKVStringUTF8 named;
        set_cruiser_name_to_highest_number(doc, TKVStringUTF8((base + " %d").c_str()), named);
        l->name = named;
    } else {
        l->name = TKVStringUTF8((base + " " + std::to_string(npfloaters)).c_str());
    }
}

// Builds the layer either from the current layer or at a requested size, then enters it in the
// document. Each error return comes before the undo operation is opened, so no failure leaves one
// unfinished.
AIErr zvtNewFloater(void*, void** out_layer, const char* name, int32_t flags, int16_t height, int16_t width,
                    void* pack_data) {
    if (!out_layer) return kBadParameterErr;
    *out_layer = nullptr;
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->edit_area) return kNoDocumentErr;
    // The kind is the dynamic-layer request in progress; outside one there is none to give.
    AI_plugin_instance* kind = gPcp;
    if (!kind || kind->kind != kEntryFloater) return kCantErr;
    cruiser* from = nullptr;
    if (flags & kFloaterFromLayer) {
        int groups, shapes, images;
        count_selected(doc, &groups, &shapes, &images);
        // One selected shape or image may go on, as may none at all. A group is refused even
        // alone, and so is a mix such as one shape with one image, which totals 2.
        if (groups + shapes + images > 1 || groups == 1) return kCantErr;
        from = doc->floating_picture;
        if (!from) {
            // No current layer: the selection, lifted from the canvas, is what the layer is made of.
            bool rectangle = false;
            if (!is_selection(doc, &rectangle) || !float_selection(doc, doc, rectangle, false, false, true))
                return kCantErr;
            from = doc->floating_picture;
            if (!from) return kCantErr;
        }
        // Only a plain image layer can be the source. Anything else must first be committed, and a
        // refusal there is reported as the user stopping.
        if (from->kind != kCruiserPicture || query_operation("is_reference_layer", false, from)) {
            if (!query_operation("commit_to_floater_dialog", false, from)) return kUserStopErr;
            // The commit may have put another layer in place of the old one, so the pointer is
            // read again and its kind checked before use.
            from = doc->floating_picture;
            if (!from || from->kind != kCruiserPicture) return kCantErr;
        }
    }
    cruiser_plugin* l = pf_allocate();
    if (!l) return kOutOfMemoryErr;
    bool from_selection = false;
    short h = height, w = width;
    if (from) {
        // The source's size replaces the height and width the caller asked for.
        h = short(from->bounds.bottom - from->bounds.top);
        w = short(from->bounds.right - from->bounds.left);
    } else if (!h && !w) {
        // Only when both sizes are zero is one chosen here: the selection's rectangle if it has
        // area, otherwise the whole document. A single zero is left to fail the size test below.
        const bool selection = is_selection(doc, nullptr) && !empty(doc->selection_rect);
        from_selection = selection;
        const Rect r = selection ? doc->selection_rect : Rect{0, 0, doc->height, doc->width};
        h = short(r.bottom - r.top);
        w = short(r.right - r.left);
    }
    if (h < 1 || w < 1 || !make_plugin_floater_picture(l, h, w)) {
        delete l;
        return kOutOfMemoryErr;
    }
    if (from) {
        // The original is a copy of the current layer, which the undo record keeps itself.
        auto* original = static_cast<layer*>(duplicate_cruiser(from, nullptr));
        if (!original) {
            delete l;
            return kOutOfMemoryErr;
        }
        l->plugin_picture = original;
        auto* src = static_cast<layer*>(from);
        place_at(l, from->bounds.top, from->bounds.left, h, w);
        l->composite_method = src->composite_method;
        l->composite_depth = src->composite_depth;
        l->opacity = src->opacity;
        l->selected = from->selected;
        l->note = from->note;
        // Copying all the flags replaces the shown state set when the pixels were made, so a layer
        // made from a hidden one stays hidden.
        l->flags = from->flags;
    } else {
        // Only a layer not made from another gets a blank original; the branch above already keeps
        // a copy of its source.
        if (flags & kFloaterKeepsOriginal) {
            layer* original = make_picture_scrap(h, w, kEmptyPixel);
            if (!original) {
                delete l;
                if (document_services().stop_alert) document_services().stop_alert(kOriginalAlert);
                return kOutOfMemoryErr;
            }
            l->plugin_picture = original;
        }
        short top = 0, left = 0;
        if (from_selection) {
            top = doc->selection_rect.top;
            left = doc->selection_rect.left;
        } else if (h != doc->height || w != doc->width) {
            // Centred where the painter is looking: the view's centre, in whole pixels.
            const auto whole = [](Fixed v) { return SInt32((SInt64(v) + 0x8000) >> 16); };
            // The anchor is 16.16 fixed point, rounded to the nearest pixel. An anchor of 100.5
            // rounds to 101, and with a height of 51 the top is 101 - 25 = 76.
            top = short(whole(doc->picture_anchor.y) - h / 2);
            left = short(whole(doc->picture_anchor.x) - w / 2);
        }
        place_at(l, top, left, h, w);
        // A blank original must lie exactly under the layer; with none kept, the cast yields null
        // and the step is skipped.
        if (auto* original = dynamic_cast<layer*>(l->plugin_picture)) place_at(original, top, left, h, w);
        // Its pixels carry their own transparency: a layer that draws only lines (the slicer's
        // grid) would otherwise hide the picture beneath it behind its clear black.
        l->layer_flags[kLayerOwnMaskUsed] = 1;
    }
    // The rectangle is in the layer's own coordinates, starting at 0, 0 wherever the layer lies. A
    // lens is interested in its whole area, other layers start with none.
    l->interest_rect = (flags & kFloaterLens) ? Rect{0, 0, h, w} : Rect{0, 0, 0, 0};
    l->plugin_instance = kind;
    // The handle is stored as given, not duplicated, so the layer and the caller refer to the same
    // block.
    l->plugin_data = static_cast<Handle>(pack_data);
    l->plugin_flags = UInt32(flags);
    l->plugin_canvas = doc;
    keep_holds(l);
    ++npfloaters;
    *out_layer = l;

    init_operations_undo(kNewFloaterUndo, doc);
    // A layer made from another takes over its name and its place, and the name argument is
    // ignored. A fresh one is numbered and appended.
    if (from) {
        l->name = from->name;
        replace_layer_for_undo(doc, from, l);
    } else {
        make_plugin_floater_name(l, name);
        doc->AppendChild(l);
        add_undo_insert(l, doc, doc);
    }
    done_with_undo();
    doc->changed = true;
    // The new layer is the current one; the tool stays the painter's.
    deselect_all_floating_selections(doc);
    set_floating_picture(doc, l);
    inval_back(doc, l, nullptr, true, true);
    doc->Invalidate(l->bounds);
    redo_flo_list();
    menu_update();
    return kNoErr;
}

// Makes an independent copy: the original, the pixels and both data handles are duplicated, while
// the plug-in instance and canvas are shared. Returns null if the original or the pixels cannot be
// copied.
cruiser_plugin* pf_copy(cruiser_plugin* src) {
    if (!src) return nullptr;
    cruiser_plugin* copy = pf_allocate();
    if (!copy) return nullptr;
    if (src->plugin_picture) {
        copy->plugin_picture = static_cast<picture*>(duplicate_cruiser(src->plugin_picture, nullptr));
        if (!copy->plugin_picture) {
            delete copy;
            return nullptr;
        }
    }
    // The pixels are copied as an image layer's are.
    src->kind = kCruiserPicture;
    copy->kind = kCruiserPicture;
    cruiser* pixels = duplicate_cruiser(copy, src, nullptr);
    // Both kinds are put back before the result is tested, so the source is a dynamic layer again
    // even when copying fails or is aborted.
    src->kind = kCruiserPlugin;
    copy->kind = kCruiserPlugin;
    if (!pixels || (document_services().test_abort && document_services().test_abort())) {
        delete copy;
        return nullptr;
    }
    copy->selected = src->selected;
    copy->flags = src->flags;
    copy->origin_h = src->origin_h;
    copy->origin_v = src->origin_v;
    copy->bounds = src->bounds;
    copy->name = src->name;
    copy->composite_method = src->composite_method;
    copy->composite_depth = src->composite_depth;
    copy->opacity = src->opacity;
    copy->plugin_flags = src->plugin_flags;
    copy->plugin_canvas = src->plugin_canvas;
    copy->interest_rect = src->interest_rect;
    // Set to the copy's full extent instead of taken from the source: a layer 100 high and 50 wide
    // gives {0, 0, 100, 50}.
    copy->update_rect = Rect{0, 0, short(src->bounds.bottom - src->bounds.top),
                             short(src->bounds.right - src->bounds.left)};
    copy->plugin_instance = src->plugin_instance;
    keep_holds(copy);
    if (src->plugin_data) {
        copy->plugin_data = src->plugin_data;
        // HandToHand swaps the handle for a duplicate. If it fails, the field still holds the
        // source's handle and must be cleared, or two layers would own one block.
        if (HandToHand(&copy->plugin_data) != noErr) copy->plugin_data = nullptr;
    }
    if (src->plugin_aux_data) {
        copy->plugin_aux_data = src->plugin_aux_data;
        if (HandToHand(&copy->plugin_aux_data) != noErr) copy->plugin_aux_data = nullptr;
    }
    if (src->note.Length()) copy->note = src->note;
    return copy;
}

// Replaces the dynamic layer with an image layer, made from its present pixels when from_layer is
// true and from the kept original otherwise. It opens no undo operation itself;
// pf_revert_to_original wraps the call in one.
bool pf_to_floater(cruiser_plugin* l, bool from_layer) {
    canvas* doc = l ? l->plugin_canvas : nullptr;
    if (!l || !doc || (!from_layer && !l->plugin_picture)) return false;
    auto* source = from_layer ? static_cast<layer*>(l) : dynamic_cast<layer*>(l->plugin_picture);
    if (!source) return false;
    const short kind = source->kind;
    const UInt32 flags = source->flags;
    // The original does not follow the layer as it is moved, renamed or annotated, so it takes
    // these values now and the image appears where the layer is.
    if (source != l) {
        source->selected = l->selected;
        source->flags = l->flags;
        source->origin_h = l->origin_h;
        source->origin_v = l->origin_v;
        source->bounds = l->bounds;
        source->note = l->note;
        source->name = l->name;
    }
    source->flags &= ~UInt32(kCruiserHidden);
    source->kind = kCruiserPicture;
    cruiser* copy = duplicate_cruiser(source, &source->bounds);
    source->kind = kind;
    // When the layer is its own source, its flags must be restored before the copy takes them
    // below; otherwise a hidden layer would come back shown.
    if (source == l) source->flags = flags;
    source->selected = 0;
    if (!copy) return false;
    copy->kind = kCruiserPicture;
    copy->name = l->name;
    copy->flags = l->flags;
    // Noted before the replacement, after which the current layer may no longer be this one.
    const bool was_current = doc->floating_picture == l;
    replace_layer_for_undo(doc, l, copy);
    if (was_current) set_floating_picture(doc, copy);
    doc->Invalidate(copy->bounds);
    doc->changed = true;
    if (document_services().init_flo_list) document_services().init_flo_list();
    redo_flo_list();
    menu_update();
    return true;
}

bool pf_revert_to_original() {
    canvas* doc = canvas::main_buffer;
    cruiser_plugin* l = doc ? dynamic_cast<cruiser_plugin*>(doc->floating_picture) : nullptr;
    if (!l || l->kind != kCruiserPlugin || !l->plugin_picture) return false;
    if (!init_operations_undo(kRevertUndo, doc)) return false;
    const bool done = pf_to_floater(l, false);
    // The undo operation is closed whether or not the conversion succeeded.
    done_with_undo();
    return done;
}

// Safe to repeat: an original already present is kept and reported as success. A blank one is made
// only for a layer whose flags ask for it and whose bounds have area.
bool pf_give_original(cruiser_plugin* l) {
    if (!l) return false;
    if (l->plugin_picture) return true;
    if (!(l->plugin_flags & kFloaterKeepsOriginal) || empty(l->bounds)) return false;
    const short h = short(l->bounds.bottom - l->bounds.top), w = short(l->bounds.right - l->bounds.left);
    layer* original = make_picture_scrap(h, w, kEmptyPixel);
    if (!original) return false;
    place_at(original, l->bounds.top, l->bounds.left, h, w);
    l->plugin_picture = original;
    return true;
}

// Layout: two caller bytes, a 32-byte identifier at 2, flags at 34, four rectangle edges from 38,
// the data length at 46, then the data and one zero byte. A null layer gives an empty record.
std::vector<UInt8> pf_pack_save_obj(const cruiser_plugin* l, UInt8 first, UInt8 second) {
    const size_t n = l && l->plugin_data ? size_t(GetHandleSize(l->plugin_data)) : 0;
    std::vector<UInt8> record(kPackedFloaterHead + n + 1, 0);
    if (!l) return {};
    record[0] = first;
    record[1] = second;
    if (l->plugin_instance) {
        const UInt8* id = l->plugin_instance->identifier;
        // The identifier's first byte is its length, so a length of 20 copies 21 bytes. The copy
        // stops at the field's 32 bytes, and the unused rest stays zero.
        std::memcpy(&record[2], id, std::min<size_t>(size_t(id[0]) + 1, 32));
    }
    put32(&record[34], l->plugin_flags);
    put16(&record[38], l->interest_rect.top);
    put16(&record[40], l->interest_rect.left);
    put16(&record[42], l->interest_rect.bottom);
    put16(&record[44], l->interest_rect.right);
    put32(&record[46], UInt32(n));
    if (n) std::memcpy(&record[kPackedFloaterHead], *l->plugin_data, n);
    return record;
}

// Every check, and the search for the kind, comes before the layer or the two output bytes are
// touched, so a damaged or unknown record leaves them as they were.
unpack_result pf_unpack_save_obj(const UInt8* record, size_t size, cruiser_plugin* l, UInt8* first, UInt8* second) {
    // This size test must come first: it keeps the fixed fields readable and the subtraction below
    // from wrapping round.
    if (!record || !l || size < kPackedFloaterHead) return unpack_result::damaged;
    const UInt32 n = get32(record + 46);
    // The stored length must lie within the record.
    if (n > size - kPackedFloaterHead) return unpack_result::damaged;
    unsigned char identifier[32];
    std::memcpy(identifier, record + 2, 32);
    // The field holds the length byte and at most 31 characters.
    if (identifier[0] > 31) return unpack_result::damaged;
    Handle data = nullptr;
    if (n) {
        data = NewHandle(Size(n));
        if (!data) return unpack_result::damaged;
        std::memcpy(*data, record + kPackedFloaterHead, n);
    }
    AI_plugin_instance* kind = lookup_plugin_floater(identifier);
    static const unsigned char kLegacyText[] = "\x14KVR Dynamic Text Flo";
    // The length byte 0x14 is 20, so 21 bytes cover the whole name. This case applies only when no
    // such kind is registered and the record carries data.
    const bool legacy = !kind && n && std::memcmp(identifier, kLegacyText, 21) == 0;
    if (!kind && !legacy) {
        if (data) DisposeHandle(data);
        return unpack_result::unknown_kind;
    }
    if (first) *first = record[0];
    if (second) *second = record[1];
    // The old holds go by the old flags and instance, so they are released before either is
    // overwritten.
    release_plugin_floater(l);
    l->plugin_flags = get32(record + 34);
    l->interest_rect = Rect{get16(record + 38), get16(record + 40), get16(record + 42), get16(record + 44)};
    if (l->plugin_data) DisposeHandle(l->plugin_data);
    l->plugin_data = data;
    // Legacy text leaves with its flags, rectangle and data filled in, but no instance is assigned
    // and no holds are taken.
    if (legacy) return unpack_result::legacy_text;
    l->plugin_instance = kind;
    keep_holds(l);
    return unpack_result::kind_found;
}
