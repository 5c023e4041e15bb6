// A text layer turned into image layers of its pixels (the text and its shadow, a group when
// both show) or into shape layers of its character outlines, each an undoable step that puts
// the new layers where the text layer was.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/Grouping.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/text/CText.h"
#include "editing/text/TextPlacement.h"
#include "editing/text/TextRecorders.h"
#include "platform/resources/Resources.h"

namespace {

// The rows rendered at once: a band of the layer, never the whole of a large one.
constexpr int kBand = 240;
constexpr short kShadowName = 259;
constexpr short kTextToLayersKind = 312, kTextToShapesKind = 313;

// Sides round outwards so that no partly covered pixel is cut off: top 10.2 becomes 10 and bottom
// 20.1 becomes 21. The clamp comes before the cast because a Rect holds 16-bit sides. Null bounds
// give the zero rectangle, which empty() recognises.
Rect rounded_out(const DTBounds& b) {
    if (b.Null()) return Rect{0, 0, 0, 0};
    auto side = [](double v) { return short(std::clamp(v, -32768.0, 32767.0)); };
    return Rect{side(std::floor(b.top)), side(std::floor(b.left)), side(std::ceil(b.bottom)),
                side(std::ceil(b.right))};
}

bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// An empty rectangle is left out rather than merged, since a zero rectangle would stretch the
// union to the document's origin.
Rect joined(const Rect& a, const Rect& b) {
    if (empty(a)) return b;
    if (empty(b)) return a;
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

TKVStringUTF8 index_string(short index) {
    Str255 s;
    GetIndString(s, 1, index);
    return TKVStringUTF8(ConstStringPtr(s));
}


// The text layer's name from its text: line breaks as spaces, at most 31 bytes.
TKVStringUTF8 name_from(CText* t) {
    std::string s = t->GetText();
    std::replace(s.begin(), s.end(), '\r', ' ');
    if (s.size() > 31) {
        // The cut backs off while the first byte dropped is a UTF-8 continuation byte, so that no
        // character is split. With 30 ASCII letters and then a two-byte character, the byte at
        // index 31 is a continuation, n falls to 30 and the whole character goes.
        size_t n = 31;
        while (n > 0 && (UInt8(s[n]) & 0xC0) == 0x80) --n;
        s.resize(n);
    }
    return TKVStringUTF8(s);
}

}  // namespace

bool CText::TextVisible() const { return !Empty() && opacity != 0; }

bool CText::ShadowVisible() const { return shadowMethod != 0 && !Empty() && shadowOpacity != 0; }

// Draws the text, or its shadow when shadow is set, through one buffer reused down the layer's
// height. The opacity o is not applied to the pixels here; it becomes the layer's own opacity at
// the end.
void CText::TileRenderText(::layer* l, float o, const CPixel& colour, const TKVStringUTF8& name,
                           bool shadow) {
    const Rect r = l->bounds;
    const int width = r.right - r.left;
    std::vector<UInt32> band;
    if (width > 0) {
        try {
            band.resize(size_t(width) * kBand);
        } catch (const std::bad_alloc&) {
            band.clear();
        }
    }
    // The colour goes under the coverage so that partly covered pixels carry it already.
    const UInt32 clear = (colour.Get() & 0x00FFFFFFu) | 0xFF000000u;
    for (int top = r.top; !band.empty() && top < r.bottom; top += kBand) {
        // The last band takes what is left: a layer 500 rows high is drawn as 240, 240 and 20
        // rows.
        const int rows = std::min(kBand, int(r.bottom) - top);
        // The buffer still holds the previous band's pixels, so it is refilled before each
        // rendering.
        std::fill(band.begin(), band.end(), clear);
        DTAffine2D view;
        view.InitIdent();
        // The shift brings the band's top left corner to 0,0 of the buffer, so the clip below
        // starts at zero for every band.
        view.Translate(Vector2D(-float(r.left), -float(top)));
        const Rect clip{0, 0, short(rows), short(width)};
        if (shadow)
            RenderShadowOnly(view, band.data(), width, rows, clip);
        else
            RenderTextOnly(view, band.data(), width, rows, clip);
        // The layer's pixel map is addressed relative to its origin, hence the subtraction from
        // document coordinates.
        for (int y = 0; y < rows; ++y)
            RIP_pb_put(l->pd, short(top + y - l->origin_v), short(r.left - l->origin_h),
                       short(width), band.data() + size_t(y) * size_t(width));
    }
    l->name = name;
    // Full opacity is handled apart because 1.0 would scale to 65536, which does not fit 16 bits.
    // A value of 0.5 gives 32768.
    l->opacity = o == 1.0f ? 0xFFFF : UInt16(std::trunc(double(o) * 65536.0 + 0.5));
    l->selected = 0;
}

// Makes up to two layers without placing them in the document. True with both pointers null means
// that nothing shows. On false one layer may already exist, and the caller has to dispose of it,
// as convert_text_to_layers does.
bool CText::RasterizeTextIntoLayers(::layer*& text, ::layer*& shadow, bool& shadowBelow,
                                    const TKVStringUTF8& name) {
    text = shadow = nullptr;
    shadowBelow = shadowMethod != 2;
    const bool textShown = TextVisible(), shadowShown = ShadowVisible();
    if (!textShown && !shadowShown) return true;
    canvas* d = doc ? doc : canvas::main_buffer;
    DTBounds b;
    GetTextDisplayBounds(b);
    const Rect textRect = rounded_out(b);
    GetShadowDisplayBounds(b);
    Rect shadowRect = rounded_out(b);
    // With shadow method 2 the shadow lies above the text, and its layer must also cover the
    // text's own rectangle.
    if (shadowMethod == 2) shadowRect = joined(shadowRect, textRect);
    if (textShown) {
        if (empty(textRect) || !(text = make_clear_layer(d, textRect))) return false;
        TileRenderText(text, opacity, fill, name, false);
        text->composite_method = compositeMethod;
    }
    if (shadowShown) {
        if (empty(shadowRect) || !(shadow = make_clear_layer(d, shadowRect))) return false;
        TileRenderText(shadow, shadowOpacity, shadowFill, index_string(kShadowName), true);
        shadow->composite_method = shadowCompositeMethod;
    }
    return true;
}

// Fills a group that the caller has already inserted and given its nest level. When just one of
// text and shadow shows, its outlines go straight into the group; when both do, each gets a
// subgroup. The subgroup inserts are recorded for undo, so the caller's undo step must be open.
void CText::GenerateShapes(canvas* d, cruiser_group* group) {
    if (!placement || !group) return;
    const bool textShown = TextVisible(), shadowShown = ShadowVisible();
    if (textShown && !shadowShown) {
        placement->GenerateShapesBody(d, group);
    } else if (shadowShown && !textShown) {
        placement->GenerateShapesShadow(d, group);
    } else if (textShown && shadowShown) {
        const Rect none{0, 0, 0, 0};
        cruiser_group* body = make_empty_cruiser_group(&none, group->name);
        // The second group is tried only if the first was made, so a null shade covers both
        // failures and leaves at most body to dispose of.
        cruiser_group* shade = body ? make_empty_cruiser_group(&none, index_string(kShadowName)) : nullptr;
        if (!shade) {
            if (body) dispose_cruiser(body);
            return;
        }
        body->nest_level = shade->nest_level = short(group->nest_level + 1);
        // The child appended last lies on top: the shadow for method 2, the text otherwise.
        // convert_text_to_layers stacks its layers by the same rule.
        if (shadowMethod == 2) {
            group->AppendChild(body);
            group->AppendChild(shade);
        } else {
            group->AppendChild(shade);
            group->AppendChild(body);
        }
        add_undo_insert(shade, nullptr, d);
        add_undo_insert(body, nullptr, d);
        placement->GenerateShapesBody(d, body);
        placement->GenerateShapesShadow(d, shade);
        // Both subgroups start with a zero rectangle, so their bounds can be computed only once
        // the shapes are in.
        compute_group_rect(body);
        compute_group_rect(shade);
    }
}

namespace {

// The new layer in the text layer's place, current when the text layer was.
void place_after(canvas* doc, cruiser* where, cruiser* c, bool selected) {
    c->nest_level = where->nest_level;
    // The layer goes directly after where, so of two layers placed after the same one, the second
    // ends up nearer to it and below the first.
    insqueue(&where->link, &c->link);
    add_undo_insert(c, nullptr, doc);
    if (selected) {
        set_floating_picture(doc, c);
        c->selected = 1;
    }
}

}  // namespace

bool convert_text_to_layers(text_cruiser* t, bool open_undo) {
    canvas* doc = canvas::main_buffer;
    // The text layer must be linked into the layer list, as it is the anchor the new layers are
    // inserted after.
    if (!doc || !t || !t->text || !t->link.next) return false;
    CText* text = t->text;
    if (text->Empty() || (!text->TextVisible() && !text->ShadowVisible())) return false;
    const TKVStringUTF8 name = name_from(text);
    inval_floating_selection(doc, t);
    layer* body = nullptr;
    layer* shadow = nullptr;
    bool below = true;
    // Rendering comes before the undo step is opened and before the mask is taken, so a failure
    // has just the new layers to clean up.
    if (!text->RasterizeTextIntoLayers(body, shadow, below, name)) {
        if (body) dispose_cruiser(body);
        if (shadow) dispose_cruiser(shadow);
        return false;
    }
    if (!body && !shadow) return false;
    layer_mask* mask = t->mask;
    // The mask is detached so that the text layer and its replacement never both hold it; it is
    // handed on, or given back, at the end.
    t->mask = nullptr;
    t->SetCacheDirty(true);
    rec_text_to_layers();
    // With open_undo false no step is opened or closed here, and the inserts and the delete are
    // recorded in whatever step the caller has open.
    if (open_undo) init_operations_undo(kTextToLayersKind, doc);
    const bool selected = t->selected != 0;
    cruiser_group* group = nullptr;
    if (body && shadow) {
        const Rect none{0, 0, 0, 0};
        group = make_empty_cruiser_group(&none, name);
    }
    if (group) {
        place_after(doc, t, group, false);
        // This must follow place_after, which gives the group the text layer's nest level.
        body->nest_level = shadow->nest_level = short(group->nest_level + 1);
        if (below) {
            group->AppendChild(shadow);
            group->AppendChild(body);
        } else {
            group->AppendChild(body);
            group->AppendChild(shadow);
        }
        for (layer* l : {body, shadow}) inval_floating_selection(doc, l);
    } else {
        // Without a group for both, each goes in the text layer's place, the upper placed first.
        layer* upper = below ? body : shadow;
        layer* lower = below ? shadow : body;
        if (upper) place_after(doc, t, upper, selected);
        if (lower) place_after(doc, t, lower, selected);
        for (layer* l : {body, shadow})
            if (l) inval_floating_selection(doc, l);
    }
    t->selected = 0;
    // The document must not keep the text layer as its current one once it is deleted. A new
    // single layer that place_after made current is not affected.
    if (doc->floating_picture == t) set_floating_picture(doc, nullptr);
    add_undo_delete(t, nullptr);
    if (group) {
        compute_group_rect(group);
        if (selected) {
            group->selected = 1;
            set_floating_picture(doc, group);
        }
        // Inside a caller's own step the group is merged into one layer, which takes the text's
        // name. If collapse_group returns null, the group stays.
        if (!open_undo) {
            if (layer* one = collapse_group(group)) {
                one->name = name;
                set_floating_picture(doc, one);
            }
        }
    }
    if (open_undo) done_with_undo();
    doc->changed = true;
    if (doc->floating_picture && mask) {
        doc->floating_picture->mask = mask;
        doc->floating_picture->SetCacheDirty(true);
    } else if (mask) {
        // The text layer is still written to after add_undo_delete, so that call must leave it
        // allocated.
        t->mask = mask;
    }
    text_layers_changed();
    return true;
}

bool text_layer_shows_nothing(const cruiser* c) {
    if (!c || c->kind != kCruiserText) return false;
    const CText* text = static_cast<const text_cruiser*>(c)->text;
    // A transparent text whose shadow shows still has the shadow's pixels to give.
    return text && (text->Empty() || (text->GetOpacity() == 0 && !text->ShadowVisible()));
}

// The blank layer is made before the undo step opens, so a failed allocation returns without a
// step to close.
bool replace_text_by_empty_layer(text_cruiser* t) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !text_layer_shows_nothing(t) || !t->link.next) return false;
    layer* blank = make_clear_layer(doc, Rect{0, 0, 0, 0});
    if (!blank) return false;
    blank->kind = kCruiserPicture;
    blank->opacity = 0xFFFF;
    name_this_layer(blank, doc);
    inval_floating_selection(doc, t);
    init_operations_undo(kTextToLayersKind, doc);
    const bool selected = t->selected != 0;
    place_after(doc, t, blank, selected);
    t->selected = 0;
    // A text layer that is current but not selected is not replaced by place_after, so it is
    // cleared from the document here.
    if (doc->floating_picture == t) set_floating_picture(doc, selected ? blank : nullptr);
    add_undo_delete(t, nullptr);
    done_with_undo();
    doc->changed = true;
    mask_list_reset();
    text_layers_changed();
    return true;
}

// Tests the document's current layer. Blur method 2 does not count whatever its amplitude, and the
// shadow's blur matters only while a shadow method is set.
bool text_blur_test(canvas* doc) {
    cruiser* c = doc ? doc->floating_picture : nullptr;
    if (!c || c->kind != kCruiserText || !static_cast<text_cruiser*>(c)->text) return false;
    const CText* text = static_cast<text_cruiser*>(c)->text;
    return (text->GetBlurMethod() != 2 && text->GetBlurAmplitude() > 0) ||
           (text->GetShadowMethod() != 0 && text->GetShadowBlurMethod() != 2 &&
            text->GetShadowBlurAmplitude() > 0);
}

bool convert_text_to_shapes() {
    canvas* doc = canvas::main_buffer;
    cruiser* c = doc ? doc->floating_picture : nullptr;
    if (!c || c->kind != kCruiserText) return false;
    auto* t = static_cast<text_cruiser*>(c);
    CText* text = t->text;
    if (!text || !t->link.next) return false;
    // Blur has no outline: blurred text or a blurred shadow stays a text layer.
    if (text_blur_test(doc)) return false;
    const TKVStringUTF8 name = name_from(text);
    rec_text_to_shapes();
    inval_floating_selection(doc, t);
    init_operations_undo(kTextToShapesKind, doc);
    const bool selected = t->selected != 0;
    const Rect none{0, 0, 0, 0};
    cruiser_group* group = make_empty_cruiser_group(&none, name);
    if (!group) {
        done_with_undo();
        return false;
    }
    // The group goes in before its contents because GenerateShapes derives the subgroups' nest
    // level from it.
    place_after(doc, t, group, false);
    text->GenerateShapes(doc, group);
    t->selected = 0;
    if (doc->floating_picture == t) set_floating_picture(doc, nullptr);
    add_undo_delete(t, nullptr);
    done_with_undo();
    doc->changed = true;
    compute_group_rect(group);
    if (selected) {
        group->selected = 1;
        set_floating_picture(doc, group);
    }
    inval_floating_selection(doc, group);
    text_layers_changed();
    return true;
}
