#include "editing/text/CText.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "document/canvas/Canvas.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "document/view/DrawPicture.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/text/MemorySaver.h"
#include "editing/text/TextPlacement.h"
#include "platform/resources/Resources.h"

namespace {

// The characters' height until the text layers have a size setting: 24 points at 72 pixels
// an inch, the width ratio even.
constexpr double kPointSize = 24.0;

// The placement's scale for a point size at a resolution: an em of 36 units comes out that
// many points high.
double PlacementScale(double points, double resolution) {
    const double pixels = resolution / 72.27 * 2.05 / 3.0 * points;
    return pixels * 0.5 / 12.0;
}

}  // namespace

CText::CText(text_cruiser* l, canvas* d, CanvasTransforms* t, const Vector2D& origin, CFont* f,
             const CPixel& colour)
    : fill(colour), layer(l), doc(d), transforms(t), font(f) {
    if (!font && the_font_list) font = the_font_list->LoadFont("");
    placement = new (std::nothrow) CTextPlacement(this, font, fill, curve);
    if (!placement && DSMFreeMemory())
        placement = new (std::nothrow) CTextPlacement(this, font, fill, curve);
    if (!placement) {
        failed = true;
        return;
    }
    placement->layer = layer;
    curve.SetHeadlinerDialogData(*this);
    const double resolution = doc && doc->resolution > 0 ? doc->resolution : 72.0;
    placement->fMaster.scale = PlacementScale(kPointSize, resolution);
    placement->InitBasePoint(origin);
    if (!placement->SetVJust(2) || !placement->SetHJust(0)) failed = true;
    placement->InitCaretBlink();
}

CText::~CText() { delete placement; }

void CText::Edited() {
    if (!layer) return;
    UpdateFloaterBounds();
    layer->SetCacheDirty(true);
    if (doc) doc->changed = true;
}

bool CText::InsertCharacter(UInt32 code, bool user) {
    if (!placement) return true;
    DTBounds redraw;
    placement->AddAnotherCharacter(long(code), redraw, user);
    Edited();
    return true;
}

bool CText::InsertCarriageReturn(bool user) {
    if (placement) placement->AddCarriageReturn(user);
    Edited();
    return true;
}

bool CText::DeleteCharacter(bool user) {
    if (!placement || placement->Empty()) return false;
    const size_t before = placement->characters.size();
    placement->DeleteLastCharacter(user);
    Edited();
    return placement->characters.size() != before;
}

void CText::MoveCaret(char key) {
    if (placement) placement->MoveCaret(key);
}

void CText::ExtendSelection(char key) {
    if (!placement) return;
    unsigned start, end;
    placement->GetSelection(start, end);
    const unsigned n = unsigned(placement->characters.size());
    if (start > end) std::swap(start, end);
    if (key == 28 && start > 0) --start;
    if (key == 29 && end < n) ++end;
    DTBounds before, after;
    placement->CharRangeBounds(start, end, &before);
    placement->SetSelection(start, end);
    placement->CharRangeBounds(start, end, &after);
    before.Add(after);
    DrawBounds(before);
}

bool CText::SelectionDown(const Vector2D& point, UInt32 modifiers, GrafPort* port) {
    return placement && placement->SelectionDown(point, modifiers, port);
}

void CText::BlinkCaret() {
    if (placement) placement->BlinkCaret();
}

std::string CText::GetText() const { return placement ? placement->GetText() : std::string(); }

void CText::GetDisplayBounds(DTBounds& out) const {
    out.Nullify();
    if (placement) placement->GetDisplayBounds(&out);
}

void CText::UpdateFloaterBounds() {
    if (!layer) return;
    DTBounds b;
    GetDisplayBounds(b);
    if (b.Null()) return;
    CRect r;
    b.ConvertToRect(&r);
    layer->bounds = {short(std::clamp<SInt32>(r.top - 1, -32768, 32767)),
                     short(std::clamp<SInt32>(r.left - 1, -32768, 32767)),
                     short(std::clamp<SInt32>(r.bottom + 1, -32768, 32767)),
                     short(std::clamp<SInt32>(r.right + 1, -32768, 32767))};
    layer->origin_h = layer->bounds.left;
    layer->origin_v = layer->bounds.top;
}

void CText::DrawBounds(const DTBounds& b) {
    if (b.Null() || !doc || !doc->edit_area) return;
    // The window shows the layer only inside its rectangle, which must hold the edit first.
    UpdateFloaterBounds();
    CRect r;
    b.ConvertToRect(&r);
    Rect area{short(std::max<SInt32>(r.top, 0)), short(std::max<SInt32>(r.left, 0)),
              short(std::min<SInt32>(r.bottom, doc->height)),
              short(std::min<SInt32>(r.right, doc->width))};
    if (area.bottom <= area.top || area.right <= area.left) return;
    draw_picture(doc, &area, nullptr);
}

namespace {

// The part of a caller's buffer under clip, as a picture whose first pixel is clip's top-left;
// out is the clip within the buffer.
bool Wrap(CPicture& picture, UInt32* pixels, int width, int height, const Rect& clip, CRect& out) {
    const int top = std::max<int>(clip.top, 0), left = std::max<int>(clip.left, 0);
    const int bottom = std::min<int>(clip.bottom, height), right = std::min<int>(clip.right, width);
    if (!pixels || bottom <= top || right <= left) return false;
    picture.BuildCore(reinterpret_cast<unsigned char*>(pixels + long(top) * width + left),
                      long(width) * 4, right - left, bottom - top, 32, 1, true, 0);
    out = CRect(top, left, bottom, right);
    return picture.IsValid();
}

}  // namespace

bool CText::Render(const DTAffine2D& t, UInt32* pixels, int width, int height, const Rect& clip,
                   bool flag) {
    if (!placement || placement->fOpacity <= 0.001f) return true;
    // The glyph renderers take the picture as the whole buffer and clip inside it.
    CPicture picture;
    CRect r;
    if (!Wrap(picture, pixels, width, height, clip, r)) return true;
    picture.BuildCore(reinterpret_cast<unsigned char*>(pixels), long(width) * 4, width, height,
                      32, 1, true, 0);
    return placement->RenderIntoPicture(&picture, r, t, flag);
}

bool CText::RenderSelection(const DTAffine2D& t, UInt32* pixels, int width, int height,
                            const Rect& clip) {
    if (!placement || placement->fOpacity <= 0.001f) return true;
    CPicture picture;
    CRect r;
    if (!Wrap(picture, pixels, width, height, clip, r)) return true;
    return placement->RenderSelectionIntoPicture(&picture, r, t);
}

text_cruiser* new_text(Fixed x, Fixed y, canvas* doc, CanvasTransforms* transforms) {
    auto* layer = new (std::nothrow) text_cruiser;
    if (!layer) return nullptr;
    layer->nest_level = 1;
    const short h = short((SInt64(x) + 32768) >> 16), v = short((SInt64(y) + 32768) >> 16);
    layer->origin_h = h;
    layer->origin_v = v;
    layer->bounds = {v, h, v, h};
    Str255 name;
    GetIndString(name, 1, 635);
    layer->name = TKVStringUTF8(ConstStringPtr(name));
    CPixel colour{0};
    layer->text = new (std::nothrow) CText(layer, doc, transforms, Vector2D(float(h), float(v)),
                                           nullptr, colour);
    if (!layer->text || layer->text->HasFailed()) {
        delete layer->text;
        layer->text = nullptr;
        delete layer;
        return nullptr;
    }
    return layer;
}

namespace {

constexpr short kTextTool = 15;
constexpr short kTextCreateToken = 309;

// Whether the text tool types into the text, whose caret and selection are then shown.
bool Editing(CText* t) {
    const DocumentServices& d = document_services();
    return t->GetCanvas() && text_tool_target(t->GetCanvas()) == t && d.current_tool &&
           d.current_tool() == kTextTool;
}

}  // namespace

void install_text_composite_services(CompositeServices& s) {
    s.render_text = [](CText* t, UInt32* dest, short rows, short columns, short top, short left,
                       const Rect& clip, bool flag) {
        if (!t) return;
        DTAffine2D view;
        view.InitIdent();
        view.Translate(Vector2D(-float(left), -float(top)));
        t->Render(view, dest, columns, rows, clip, flag);
    };
    s.screen_render_text = [](CText* t, const COffsetAffine2D& picture_to_band, UInt32* band,
                              short rows, short columns, const Rect& clip) {
        if (!t) return;
        DTAffine2D view;
        view.Init(&picture_to_band);
        t->Render(view, band, columns, rows, clip, false);
        if (Editing(t)) t->RenderSelection(view, band, columns, rows, clip);
    };
}

void install_text_document_services(DocumentServices& s) {
    s.destroy_text = [](CText* t) { delete t; };
}

void link_new_text(canvas* doc, text_cruiser* layer) {
    if (!doc || !layer) return;
    doc->AppendChild(layer);
    if (init_operations_undo(kTextCreateToken, doc)) {
        add_undo_insert(layer, doc, doc);
        done_with_undo();
    }
    if (doc->floating_picture) doc->floating_picture->selected = 0;
    set_floating_picture(doc, layer);
    layer->selected = 1;
    doc->changed = true;
    if (!layer->text) return;
    layer->text->UpdateFloaterBounds();
    DTBounds shown;
    layer->text->GetDisplayBounds(shown);
    layer->text->DrawBounds(shown);
}

void text_loop(canvas* doc) {
    CText* t = text_tool_target(doc);
    if (t && Editing(t)) t->BlinkCaret();
}

CText* text_tool_target(canvas* doc) {
    if (!doc || !doc->floating_picture) return nullptr;
    cruiser* layer = doc->floating_picture;
    if (layer->kind != kCruiserText || !layer->selected) return nullptr;
    return static_cast<text_cruiser*>(layer)->text;
}

void text_tool_return(canvas* doc) {
    if (CText* t = text_tool_target(doc)) t->InsertCarriageReturn(true);
}

void delete_text_character(canvas* doc) {
    if (CText* t = text_tool_target(doc)) t->DeleteCharacter(true);
}

void text_arrow_key(canvas* doc, char arrow) {
    if (CText* t = text_tool_target(doc)) t->MoveCaret(arrow);
}

void text_arrow_key_select(canvas* doc, char arrow) {
    if (CText* t = text_tool_target(doc)) t->ExtendSelection(arrow);
}

void insert_text_character(canvas* doc, UInt32 character) {
    if (CText* t = text_tool_target(doc)) t->InsertCharacter(character, true);
}

void install_text_undo_services() {
    UndoServices s = undo_services();
    s.text_edit = [](cruiser* layer, bool insert, short at, const char* text) {
        if (!layer || layer->kind != kCruiserText || !text || at < 0) return;
        CText* t = static_cast<text_cruiser*>(layer)->text;
        if (!t || !t->placement) return;
        if (insert)
            t->placement->InsertAt(unsigned(at), text);
        else
            t->placement->RemoveAt(unsigned(at), text);
        t->UpdateFloaterBounds();
        layer->SetCacheDirty(true);
    };
    install_undo_services(&s);
}
