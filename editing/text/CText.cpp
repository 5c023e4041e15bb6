/*
 * Keeps the settings of one text layer, passes each to the CTextPlacement that lays out and draws
 * the characters, and provides the functions the text tool, compositing and undo call. Setters
 * store the value, tell the placement and end in UpdateTransform, which drops the cached character
 * boxes. Sizes, ratio, slant and angle instead pass through UpdateScaling, which rebuilds the
 * master matrix. Edits of the characters go through Edited, so that the layer's rectangle, its
 * cache and the document's changed mark follow. The tool functions find their text with
 * text_tool_target and rename the layer after an edit.
 */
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
#include "document/pictures/PictureMaker.h"
#include "document/view/DrawPicture.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/SelectionState.h"
#include "document/undo/UndoPerform.h"
#include "platform/core/MacMemory.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/text/MemorySaver.h"
#include "editing/text/TextPlacement.h"
#include "editing/text/TextRecorders.h"
#include "editing/text/TextSettings.h"
#include "editing/text/TextSnapshots.h"
#include "platform/resources/Resources.h"
#include "document/text/TextCodes.h"
#include <strings.h>

namespace {

constexpr double kPi = 3.14159265358979323846;
// A setter's value that moves less than this from the one held changes nothing.
constexpr float kChangeTolerance = 0.005f;
// The stop alert of a setting the layout refuses.
constexpr short kSettingAlert = 2;
// The longest font name the packed record holds; a longer one is stored cut at a character
// boundary, so at least this long.
constexpr size_t kFontNameLimit = 63, kCutFontName = kFontNameLimit - 3;

// With the tolerance of 0.005, 1.004 does not differ from 1, while 1.01 does. A NaN differs from
// nothing, as both comparisons are false, so the setters that ask here ignore it.
bool Differs(float now, float wanted) {
    return wanted - kChangeTolerance > now || now > wanted + kChangeTolerance;
}

// The document's services may not be installed, in which case the refusal is silent.
void setting_refused() {
    if (document_services().stop_alert) document_services().stop_alert(kSettingAlert);
}

}  // namespace

// Can end without a usable placement, so whoever makes a CText must ask HasFailed before using it.
// The size is set last because it leads to UpdateScaling, which needs the placement.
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
    // The placement stands at the document's origin; the path carries the text to its place.
    placement->InitBasePoint(Vector2D(0, 0));
    if (!placement->SetVJust(2) || !placement->SetHJust(0)) failed = true;
    placement->InitCaretBlink();
    placement->SetShadowColor(shadowFill);
    placement->SetShadowOffset(Vector2D(float(shadowPosition.h), float(shadowPosition.v)));
    curve.MoveBezier(origin);
    SetPointSize(pointSize);
}

// Only the placement is owned; layer, document and font are left alone.
CText::~CText() { delete placement; }

// To be called after the characters changed: the rectangle is measured from the new layout, so the
// edit has to be finished first.
void CText::Edited() {
    if (!layer) return;
    UpdateFloaterBounds();
    layer->SetCacheDirty(true);
    if (doc) doc->changed = true;
}

void CText::UpdateTransform() {
    if (!placement) return;
    placement->InvalidateCharacterBounds();
    placement->TransformUpdate();
}

void CText::UpdateScaling() {
    if (!placement) return;
    const double v = double(pixelSize) * (1.0 - double(ratio)) / 12.0;
    const double h = double(pixelSize) * double(ratio) / 12.0;
    double xs = 1, ys = 1, size = h;
    if (v > h) {
        xs = h / v;
        // Reached with h at zero only when v is not above it either; the scales then stay 1 and
        // nothing is divided by zero.
        size = v;
    } else if (h != 0) {
        ys = v / h;
    }
    double rotation = angle;
    // With a curve the path does the turning, in degrees, and the master matrix gets none;
    // otherwise the text would be turned twice. The angle held here is in radians.
    if (GetCurveMode() != 0) {
        rotation = 0;
        curve.SetRotationAngle(float(double(angle) * 180.0 / kPi));
    }
    // Init rewrites the whole master matrix, so its offset is read first and handed back in to
    // keep the text where it is.
    const double offset[2] = {placement->fMaster.offset_x, placement->fMaster.offset_y};
    placement->fMaster.Init(false, false, xs, ys, slant, size, rotation, offset);
    placement->fTransform.Master(&placement->fMaster);
    UpdateTransform();
}

// The pixel size follows the document's resolution, or 72 without one: 48 points at 72 become
// about 32.68 pixels. SetPixelSize uses the same factor the other way round, so the two must
// change together.
bool CText::SetPointSize(float p) {
    pointSize = p;
    const double resolution = doc && doc->resolution > 0 ? doc->resolution : 72.0;
    pixelSize = float(resolution / 72.27 * 2.05 / 3.0 * double(p));
    UpdateScaling();
    return true;
}

bool CText::SetPixelSize(float s) {
    pixelSize = s;
    const double resolution = doc && doc->resolution > 0 ? doc->resolution : 72.0;
    pointSize = float(double(s) / (resolution / 72.27 * 2.05 / 3.0));
    UpdateScaling();
    return true;
}

bool CText::SetRatio(float r) {
    ratio = r;
    UpdateScaling();
    return true;
}

bool CText::SetSlant(float s) {
    slant = s;
    UpdateScaling();
    return true;
}

bool CText::SetAngle(float a) {
    angle = a;
    // In curve modes above 1 the angle is only stored here, and takes effect at the next
    // UpdateScaling.
    if (GetCurveMode() <= 1) UpdateScaling();
    return true;
}

bool CText::SetTracking(float t) {
    tracking = t;
    if (placement && !placement->SetTracking(t)) setting_refused();
    UpdateTransform();
    return true;
}

bool CText::SetLeading(float l) {
    leading = l;
    if (placement && !placement->SetLeading(l)) setting_refused();
    UpdateTransform();
    return true;
}

// 0 and 1 are passed on as they are and every other value as 2. False means the value was already
// set, not that it was refused.
bool CText::SetJustification(signed char j) {
    if (j == justification) return false;
    justification = j;
    if (placement && !placement->SetHJust(j == 0 ? 0 : j == 1 ? 1 : 2)) setting_refused();
    UpdateTransform();
    return true;
}

bool CText::SetOpacity(float o) {
    if (!Differs(opacity, o)) return false;
    opacity = o;
    if (placement) placement->SetOpacity(o);
    UpdateTransform();
    return true;
}

bool CText::SetShadowOpacity(float o) {
    if (!Differs(shadowOpacity, o)) return false;
    shadowOpacity = o;
    if (placement) placement->SetShadowOpacity(o);
    UpdateTransform();
    return true;
}

// Blur and motion blur exclude each other: the one not chosen is set to zero before the other
// receives the amplitude, so the placement never ends up with both.
void CText::UpdateBlur() {
    if (!placement) return;
    if (blurMethod == 0) {
        placement->SetMBAmount(0);
        placement->SetFocus(blurAmplitude);
    } else {
        placement->SetFocus(0);
        placement->SetMBAmount(blurAmplitude);
        placement->SetMBAngle(motionDirection);
    }
    UpdateTransform();
}

// Follows UpdateBlur's pattern with the shadow's own settings, so the shadow may be blurred one
// way and the text the other.
void CText::UpdateShadowBlur() {
    if (!placement) return;
    if (shadowBlurMethod == 0) {
        placement->SetShadowMBAmount(0);
        placement->SetShadowFocus(shadowBlurAmplitude);
    } else {
        placement->SetShadowFocus(0);
        placement->SetShadowMBAmount(shadowBlurAmplitude);
        placement->SetShadowMBAngle(shadowMotionDirection);
    }
    UpdateTransform();
}

bool CText::SetBlurAmplitude(float a) {
    if (!Differs(blurAmplitude, a)) return false;
    blurAmplitude = a;
    UpdateBlur();
    return true;
}

bool CText::SetMotionDirection(float d) {
    if (!Differs(motionDirection, d)) return false;
    motionDirection = d;
    UpdateBlur();
    return true;
}

bool CText::SetBlurMethod(signed char m) {
    if (m == blurMethod) return false;
    blurMethod = m;
    UpdateBlur();
    return true;
}

bool CText::SetShadowBlurAmplitude(float a) {
    if (!Differs(shadowBlurAmplitude, a)) return false;
    shadowBlurAmplitude = a;
    UpdateShadowBlur();
    return true;
}

bool CText::SetShadowMotionDirection(float d) {
    if (!Differs(shadowMotionDirection, d)) return false;
    shadowMotionDirection = d;
    UpdateShadowBlur();
    return true;
}

bool CText::SetShadowBlurMethod(signed char m) {
    if (m == shadowBlurMethod) return false;
    shadowBlurMethod = m;
    UpdateShadowBlur();
    return true;
}

// 0 means no shadow, 1 the first kind and any other value the second. The placement's masks are
// freed, so none made for the former kind is used again.
bool CText::SetShadowMethod(signed char m) {
    if (m == shadowMethod) return false;
    shadowMethod = m;
    if (placement) {
        placement->fShadowOn = m != 0;
        placement->fShadowFirstKind = m == 1;
        placement->ResetShadow();
        placement->FreeMasks();
    }
    UpdateTransform();
    return true;
}

bool CText::SetCompositeMethod(short m) {
    if (m == compositeMethod) return false;
    compositeMethod = m;
    if (placement) placement->SetCompositeMethod(m);
    UpdateTransform();
    return true;
}

bool CText::SetShadowCompositeMethod(short m) {
    if (m == shadowCompositeMethod) return false;
    shadowCompositeMethod = m;
    if (placement) placement->SetShadowCompositeMethod(m);
    UpdateTransform();
    return true;
}

// Only stored: the placement is not told and nothing is laid out again.
bool CText::SetColorMethod(signed char m) {
    if (m == colorMethod) return false;
    colorMethod = m;
    return true;
}

bool CText::SetShadowColorMethod(signed char m) {
    if (m == shadowColorMethod) return false;
    shadowColorMethod = m;
    return true;
}

void CText::ColorChange(const CPixel& c) {
    fill = c;
    if (placement) placement->ColorChange(c);
}

void CText::ShadowColorChange(const CPixel& c) {
    shadowFill = c;
    if (placement) placement->SetShadowColor(c);
}

bool CText::SetCurveMode(signed char m) {
    const auto old = static_cast<signed char>(GetCurveMode());
    if (m == old) return false;
    curve.SetCurveMode(m);
    // UpdateScaling asks only whether the mode is 0, so it is needed just when the mode becomes 0
    // or leaves it. The new mode must be in the curve before this call.
    if (old == 0 || m == 0) UpdateScaling();
    UpdateTransform();
    return true;
}

bool CText::SetShadowPosition(const Point& p) {
    if (p.h == shadowPosition.h && p.v == shadowPosition.v) return false;
    shadowPosition = p;
    if (placement) placement->SetShadowOffset(Vector2D(float(p.h), float(p.v)));
    UpdateTransform();
    return true;
}

void CText::SetShadowOffset(const Vector2D& v) {
    // The stored place follows, so a file saved after an undo keeps the shadow where it shows.
    const auto whole = [](float f) {
        // The stored place is in whole 16-bit pixels, so the value is rounded and held within that
        // range before the cast.
        return short(std::clamp(std::round(double(f)), -32768.0, 32767.0));
    };
    // Point takes the vertical part first. An offset of (3.6, -2.4) is stored as h = 4, v = -2,
    // while the placement receives the fractions.
    shadowPosition = Point{whole(v.y), whole(v.x)};
    if (placement) placement->SetShadowOffset(v);
    UpdateTransform();
}

// Starts from the whole-pixel place and lets the placement, if there is one, put its own offset in
// its stead.
void CText::GetShadowOffset(Vector2D& out) const {
    out = Vector2D(float(shadowPosition.h), float(shadowPosition.v));
    if (placement) placement->GetShadowOffset(out);
}

void CText::GetCenter(Vector2D& out) const { curve.GetCenter(out); }

// The text is moved by moving its path; the placement's base point stays at the origin.
void CText::SetCenter(const Vector2D& v) {
    curve.MoveBezier(v);
    UpdateTransform();
}

void CText::SetPosition(const Point& p) {
    if (placement) placement->SetPosition(Vector2D(0, 0));
    SetCenter(Vector2D(float(p.h), float(p.v)));
}

std::string CText::GetFontName() const { return font ? font->Name() : std::string(); }

// Returns 1 when the font was changed, 0 when it is the one in use, and -1 without a font or when
// the layout refuses it.
int CText::ChangeFont(CFont* f) {
    if (!f) return -1;
    if (f == font) return 0;
    font = f;
    if (placement) {
        if (!placement->FontChange(f)) return -1;
        placement->SetFont(f);
    }
    return 1;
}

// Returns 1 when the named font was taken, 0 when another was taken in its place, and -1 when no
// change could be made. The font list may answer with a font of another name, so the name is
// compared, ignoring case, before it counts as found.
int CText::TryToChangeFont(const std::string& name) {
    if (!the_font_list) return -1;
    CFont* f = the_font_list->LoadFont(name.c_str());
    // A name the record had to cut short finds the font whose name it begins.
    if ((!f || strcasecmp(f->Name().c_str(), name.c_str()) != 0) && name.size() >= kCutFontName)
        if (CFont* whole = the_font_list->LoadFontStartingWith(name.c_str())) f = whole;
    const bool found = f && strcasecmp(f->Name().c_str(), name.c_str()) == 0;
    // A name of 60 bytes or more also counts as found when the font's name begins with it. A
    // shorter name must match in full.
    const bool cut = f && !found && name.size() >= kCutFontName &&
                     strncasecmp(f->Name().c_str(), name.c_str(), name.size()) == 0;
    if (ChangeFont(f) < 0) return -1;
    return found || cut ? 1 : 0;
}

// Replaces the whole text and redraws it. The text ends at its first zero byte. False means that
// the same text was asked for last time.
bool CText::ChangeText(const std::string& s) {
    std::string w = s.substr(0, std::min(s.size(), s.find('\0')));
    if (w.size() > kTextByteLimit) {
        // The byte at n is the first to be dropped. While it is a UTF-8 continuation byte the cut
        // would split a character, so n moves back to the character's first byte.
        size_t n = kTextByteLimit;
        while (n > 0 && (UInt8(w[n]) & 0xC0) == 0x80) --n;
        w.resize(n);
    }
    if (w == wanted) return false;
    wanted = w;
    // The request is remembered even without a placement, or when the characters already match, in
    // which case nothing is laid out again.
    if (!placement || wanted == GetText()) return true;
    DTBounds before;
    GetDisplayBounds(before);
    // The old characters are removed by selecting them all, and the new ones are then added one by
    // one. If the layout refuses one, those before it stay.
    placement->SetSelection(0, unsigned(placement->characters.size()));
    placement->DeleteSelection();
    for (const char* p = wanted.c_str();;) {
        const UInt32 code = GetNextChar(p);
        if (!code) break;
        DTBounds r;
        if (placement->AddAnotherCharacter(long(code), r, false) < 0) break;
    }
    Edited();
    DTBounds after;
    GetDisplayBounds(after);
    // The old and new boxes are drawn as one area, so that a shorter text also clears what the
    // longer one covered.
    before.Add(after);
    DrawBounds(before);
    return true;
}

bool CText::Empty() const { return !placement || placement->Empty(); }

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

// True only if the number of characters really changed.
bool CText::DeleteCharacter(bool user) {
    if (!placement || placement->Empty()) return false;
    const size_t before = placement->characters.size();
    placement->DeleteLastCharacter(user);
    Edited();
    return placement->characters.size() != before;
}

void CText::ClipboardEdit(TextClipboardEdit edit) {
    if (!placement) return;
    switch (edit) {
        case TextClipboardEdit::kCut: placement->Cut(); break;
        // Copying alters nothing, so it returns before Edited would mark the document as changed.
        case TextClipboardEdit::kCopy: placement->Copy(); return;
        case TextClipboardEdit::kPaste: placement->Paste(); break;
        case TextClipboardEdit::kClear: placement->Clear(); break;
    }
    Edited();
}

bool CText::HasSelectedCharacters() const {
    unsigned start = 0, end = 0;
    if (placement) placement->GetSelection(start, end);
    return start != end;
}

void CText::MoveCaret(char key) {
    if (placement) placement->MoveCaret(key);
}

// Moves the end of the selection away from the anchor, or back to it. From a caret at 5, key 29
// twice gives 5 to 7; key 28 twice shrinks that to a caret at 5, and a third 28 gives 4 to 5.
void CText::ExtendSelection(char key) {
    if (!placement) return;
    unsigned start, end;
    placement->GetSelection(start, end);
    const unsigned n = unsigned(placement->characters.size());
    if (start > end) std::swap(start, end);
    // Where the selection began, kept while it lasts, so that the far end is the one that moves.
    static UInt32 anchor = 0;
    const unsigned wasStart = start, wasEnd = end;
    // An empty selection sets the anchor anew, so after shrinking to nothing the selection can
    // grow the other way.
    if (start == end) {
        anchor = start;
        if (key == 28 && start > 0) --start;
        if (key == 29 && end < n) ++end;
    } else if (key == 28) {
        if (start < anchor) {
            if (start > 0) --start;
        } else if (end > 0) {
            --end;
        }
    } else if (key == 29) {
        if (end > anchor) {
            if (end < n) ++end;
        } else if (start < n) {
            ++start;
        }
    }
    if (start == wasStart && end == wasEnd) return;
    // Both ranges are drawn again: a shrinking selection leaves a character to unmark.
    DTBounds before, after;
    placement->CharRangeBounds(wasStart, wasEnd, &before);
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

void CText::GetTextDisplayBounds(DTBounds& out) const {
    out.Nullify();
    if (placement) placement->GetTextDisplayBounds(out);
}

void CText::GetShadowDisplayBounds(DTBounds& out) const {
    out.Nullify();
    if (placement) placement->GetShadowDisplayBounds(out);
}

// The layer's rectangle is the text's box with one pixel more on each side, held within 16 bits:
// 10, 20, 40, 90 (top, left, bottom, right) becomes 9, 19, 41, 91. A null box leaves the old
// rectangle in place.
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

// False when there is nothing to show: no box, no edit area, or a box wholly outside the document.
// Otherwise area is the box cut to the document.
bool CText::ShownArea(const DTBounds& b, Rect& area) {
    if (b.Null() || !doc || !doc->edit_area) return false;
    // The window shows the layer only inside its rectangle, which must hold the edit first.
    UpdateFloaterBounds();
    CRect r;
    b.ConvertToRect(&r);
    area = Rect{short(std::max<SInt32>(r.top, 0)), short(std::max<SInt32>(r.left, 0)),
                short(std::min<SInt32>(r.bottom, doc->height)),
                short(std::min<SInt32>(r.right, doc->width))};
    return area.bottom > area.top && area.right > area.left;
}

void CText::DrawBounds(const DTBounds& b) {
    Rect area;
    if (ShownArea(b, area)) draw_picture(doc, &area, nullptr);
}

void CText::InvalBounds(const DTBounds& b) {
    Rect area;
    if (ShownArea(b, area)) inval_picture_rect(doc, &area);
}

namespace {

// The part of a caller's buffer under clip, as a picture whose first pixel is clip's top-left;
// out is the clip within the buffer.
bool Wrap(CPicture& picture, UInt32* pixels, int width, int height, const Rect& clip, CRect& out) {
    // The clip is cut to the buffer before the first pixel's address is formed. In a buffer 100
    // wide, a clip at top 2, left 5 starts at pixel 205, and rows still step by the full width of
    // the buffer.
    const int top = std::max<int>(clip.top, 0), left = std::max<int>(clip.left, 0);
    const int bottom = std::min<int>(clip.bottom, height), right = std::min<int>(clip.right, width);
    if (!pixels || bottom <= top || right <= left) return false;
    picture.BuildCore(reinterpret_cast<unsigned char*>(pixels + long(top) * width + left),
                      long(width) * 4, right - left, bottom - top, 32, 1, true, 0);
    out = CRect(top, left, bottom, right);
    return picture.IsValid();
}

}  // namespace

// Draws text and shadow together. A text opacity of 0.001 or less draws neither, and true then
// means that nothing had to be done.
bool CText::Render(const DTAffine2D& t, UInt32* pixels, int width, int height, const Rect& clip,
                   bool flag) {
    if (!placement || opacity <= 0.001f) return true;
    // The glyph renderers take the picture as the whole buffer and clip inside it.
    CPicture picture;
    CRect r;
    // Called here for its clip and its check for an empty area; the picture it builds is replaced
    // at once by one over the whole buffer, to match the clip's coordinates.
    if (!Wrap(picture, pixels, width, height, clip, r)) return true;
    picture.BuildCore(reinterpret_cast<unsigned char*>(pixels), long(width) * 4, width, height,
                      32, 1, true, 0);
    return placement->RenderIntoPicture(&picture, r, t, flag);
}

bool CText::RenderTextOnly(const DTAffine2D& t, UInt32* pixels, int width, int height,
                           const Rect& clip) {
    if (!placement || opacity <= 0.001f) return true;
    CPicture picture;
    CRect r;
    if (!Wrap(picture, pixels, width, height, clip, r)) return true;
    picture.BuildCore(reinterpret_cast<unsigned char*>(pixels), long(width) * 4, width, height,
                      32, 1, true, 0);
    placement->RenderBodyIntoLayer(picture, r, t);
    return true;
}

bool CText::RenderShadowOnly(const DTAffine2D& t, UInt32* pixels, int width, int height,
                             const Rect& clip) {
    // The shadow's own opacity decides whether it shows, even under a clear text.
    if (!placement) return true;
    CPicture picture;
    CRect r;
    if (!Wrap(picture, pixels, width, height, clip, r)) return true;
    picture.BuildCore(reinterpret_cast<unsigned char*>(pixels), long(width) * 4, width, height,
                      32, 1, true, 0);
    placement->RenderShadowIntoLayer(picture, r, t);
    return true;
}

// Moves the text by whole pixels: 1.5 becomes 2, and 0.25 becomes 0 and moves nothing. The sum is
// made in 64 bits so that adding the half cannot overflow. The document's changed mark is left to
// the caller.
void translate_text(text_cruiser* layer, Fixed dx, Fixed dy) {
    if (!layer || !layer->text) return;
    const SInt64 h = (SInt64(dx) + 32768) >> 16, v = (SInt64(dy) + 32768) >> 16;
    if (h == 0 && v == 0) return;
    Vector2D centre;
    layer->text->GetCenter(centre);
    layer->text->SetCenter(centre + Vector2D(float(h), float(v)));
    layer->text->UpdateFloaterBounds();
    layer->SetCacheDirty(true);
}

void text_coverage_at(text_cruiser* layer, Point p, UInt8& glyphs, UInt8& shadow) {
    glyphs = shadow = 0;
    if (!layer || !layer->text) return;
    CText& t = *layer->text;
    // One pixel rendered as the text's layers are: its transparency byte falls with coverage.
    DTAffine2D view;
    view.InitIdent();
    // Brings the asked pixel to (0,0), the only pixel of the one-by-one buffer.
    view.Translate(Vector2D(-float(p.h), -float(p.v)));
    const Rect one{0, 0, 1, 1};
    UInt32 pixel = 0xFF000000u;
    if (t.TextVisible()) {
        t.RenderTextOnly(view, &pixel, 1, 1, one);
        // The pixel starts with a top byte of 255, and what is missing afterwards is the coverage:
        // a remaining 64 gives 191. It is reset before the shadow, so the two answers are
        // independent.
        glyphs = UInt8(255 - (pixel >> 24));
    }
    pixel = 0xFF000000u;
    if (t.ShadowVisible()) {
        t.RenderShadowOnly(view, &pixel, 1, 1, one);
        shadow = UInt8(255 - (pixel >> 24));
    }
}

bool CText::RenderSelection(const DTAffine2D& t, UInt32* pixels, int width, int height,
                            const Rect& clip) {
    if (!placement || placement->fOpacity <= 0.001f) return true;
    CPicture picture;
    CRect r;
    if (!Wrap(picture, pixels, width, height, clip, r)) return true;
    // Unlike the glyph renderers, this receives the picture as Wrap built it, beginning at the
    // clip's top-left, along with the clip in buffer coordinates.
    return placement->RenderSelectionIntoPicture(&picture, r, t);
}

// Makes a text layer that is in no document yet; the caller links it or disposes of it. The place
// is rounded to whole pixels, and the bounds are empty there until UpdateFloaterBounds finds a
// text with a box.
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
        // The pointer is cleared before the layer goes, so that the layer's own clean-up does not
        // meet a text already deleted.
        layer->text = nullptr;
        delete layer;
        return nullptr;
    }
    return layer;
}

namespace {

constexpr short kTextTool = 15;
constexpr short kTextCreateToken = 309;
// The format of a text layer's name, its text in place of the one "%s".
constexpr short kTextNameFormat = 636;

// Whether the text tool types into the text, whose caret and selection are then shown.
bool Editing(CText* t) {
    const DocumentServices& d = document_services();
    return t->GetCanvas() && text_tool_target(t->GetCanvas()) == t && d.current_tool &&
           d.current_tool() == kTextTool;
}

}  // namespace

// Puts the text's drawing into the table the compositor calls. The callbacks receive rows before
// columns, whereas Render takes the width first, hence the swapped arguments.
void install_text_composite_services(CompositeServices& s) {
    s.render_text = [](CText* t, UInt32* dest, short rows, short columns, short top, short left,
                       const Rect& clip, bool flag) {
        if (!t) return;
        DTAffine2D view;
        view.InitIdent();
        // The buffer's first pixel shows (left, top) of the picture: with left at 100, a glyph at
        // x 130 is drawn at 30.
        view.Translate(Vector2D(-float(left), -float(top)));
        t->Render(view, dest, columns, rows, clip, flag);
    };
    s.screen_render_text = [](CText* t, const COffsetAffine2D& picture_to_band, UInt32* band,
                              short rows, short columns, const Rect& clip) {
        if (!t) return;
        DTAffine2D view;
        view.Init(&picture_to_band);
        t->Render(view, band, columns, rows, clip, false);
    };
    s.screen_render_text_selection = [](CText* t, const COffsetAffine2D& picture_to_band,
                                        UInt32* band, short rows, short columns, const Rect& clip) {
        if (!t) return;
        DTAffine2D view;
        view.Init(&picture_to_band);
        t->RenderSelection(view, band, columns, rows, clip);
    };
    s.rasterize_text_into_layers = [](CText* t, ::layer** body, ::layer** shadow, bool* below) {
        ::layer *b = nullptr, *sh = nullptr;
        // The results are written on failure as well: both layers null and below true.
        bool under = true;
        const bool made = t && t->RasterizeTextIntoLayers(b, sh, under, TKVStringUTF8());
        *body = b;
        *shadow = sh;
        *below = under;
        return made;
    };
    s.text_look = [](const CText* t, TextLook* look) {
        if (!t || !look) return;
        look->opacity = t->GetOpacity();
        look->shadow_opacity = t->GetShadowOpacity();
        look->blur_amplitude = t->GetBlurAmplitude();
        look->shadow_blur_amplitude = t->GetShadowBlurAmplitude();
        look->blur_method = t->GetBlurMethod();
        look->shadow_method = t->GetShadowMethod();
        look->shadow_blur_method = t->GetShadowBlurMethod();
    };
    s.generate_text_shapes = [](CText* t, canvas* doc, cruiser_group* group) {
        if (t) t->GenerateShapes(doc, group);
    };
}

void install_text_document_services(DocumentServices& s) {
    s.destroy_text = [](CText* t) { delete t; };
}

void text_layers_changed() {
    if (undo_services().layers_changed) undo_services().layers_changed();
    if (undo_services().menu_update) undo_services().menu_update();
}

// Puts a new layer into the document, records that as an undo step, makes it the only chosen one
// and draws it. If no undo step can be begun, the layer is added all the same.
void link_new_text(canvas* doc, text_cruiser* layer) {
    if (!doc || !layer) return;
    doc->AppendChild(layer);
    if (init_operations_undo(kTextCreateToken, doc)) {
        add_undo_insert(layer, doc, doc);
        done_with_undo();
    }
    // The new text is chosen alone: every layer chosen before lets go, drawn without its marks.
    if (is_floating(doc)) deselect_floater(doc, false);
    else deselect_all_floaters(doc);
    set_floating_picture(doc, layer);
    // Set after the others have let go, since the new layer is already among the document's
    // children.
    layer->selected = 1;
    doc->changed = true;
    text_layers_changed();
    if (!layer->text) return;
    layer->text->UpdateFloaterBounds();
    DTBounds shown;
    layer->text->GetDisplayBounds(shown);
    layer->text->DrawBounds(shown);
}

// The settings are applied before the layer is linked, so its first drawing already has them. An
// empty text left from before is removed first.
text_cruiser* create_text_layer(canvas* doc, Fixed x, Fixed y) {
    if (!doc) return nullptr;
    delete_empty_text_floater(doc);
    text_cruiser* layer = new_text(x, y, doc, &doc->transforms);
    if (!layer) return nullptr;
    // The new text takes the tool's settings; they are recorded with it, so that a script
    // plays it back the same whatever the settings are then.
    apply_text_settings(layer->text);
    rec_text_create(x, y);
    link_new_text(doc, layer);
    rec_text_parameter_change(layer);
    return layer;
}

// doc is set even when the answer is false; layer is then null. A text layer whose text is missing
// does not count as active.
bool text_layer_active(canvas*& doc, text_cruiser*& layer) {
    doc = canvas::main_buffer;
    layer = nullptr;
    if (!doc || !doc->floating_picture || doc->floating_picture->kind != kCruiserText) return false;
    layer = static_cast<text_cruiser*>(doc->floating_picture);
    if (!layer->text) layer = nullptr;
    return layer != nullptr;
}

void text_loop(canvas* doc) {
    CText* t = text_tool_target(doc);
    if (t && Editing(t)) t->BlinkCaret();
}

// The text that keys and edits go to: the floating layer, if it is a text layer and selected. The
// kind is tested before the cast, which is valid only for that kind.
CText* text_tool_target(canvas* doc) {
    if (!doc || !doc->floating_picture) return nullptr;
    cruiser* layer = doc->floating_picture;
    if (layer->kind != kCruiserText || !layer->selected) return nullptr;
    return static_cast<text_cruiser*>(layer)->text;
}

namespace {

// After an edit of the characters the layer is named after them.
void renamed(CText* t) {
    if (!t) return;
    update_text_layer_name(t->GetLayer());
    text_layers_changed();
}

}  // namespace

void text_tool_return(canvas* doc) {
    CText* t = text_tool_target(doc);
    if (!t) return;
    t->InsertCarriageReturn(true);
    renamed(t);
}

void delete_text_character(canvas* doc) {
    CText* t = text_tool_target(doc);
    if (!t) return;
    t->DeleteCharacter(true);
    renamed(t);
}

// Moves the caret without renaming the layer, as the characters stay the same.
void text_arrow_key(canvas* doc, char arrow) {
    CText* t = text_tool_target(doc);
    if (!t) return;
    t->MoveCaret(arrow);
    // A caret key counts as work on the document, as typing does.
    doc->changed = true;
    text_layers_changed();
}

void text_arrow_key_select(canvas* doc, char arrow) {
    if (CText* t = text_tool_target(doc)) t->ExtendSelection(arrow);
}

void insert_text_character(canvas* doc, UInt32 character) {
    CText* t = text_tool_target(doc);
    if (!t) return;
    t->InsertCharacter(character, true);
    renamed(t);
}

// True means that there was a text to receive the command, even if it changed nothing. A copy
// leaves the layer's name alone.
bool text_clipboard_edit(canvas* doc, TextClipboardEdit edit) {
    CText* t = text_tool_target(doc);
    if (!t) return false;
    t->ClipboardEdit(edit);
    if (edit != TextClipboardEdit::kCopy) renamed(t);
    return true;
}

bool text_characters_selected(canvas* doc) {
    CText* t = text_tool_target(doc);
    return t && t->HasSelectedCharacters();
}

void update_text_layer_name(text_cruiser* layer) {
    if (!layer || !layer->text) return;
    // Line breaks become spaces so that the name stays on one line.
    std::string text = layer->text->GetText();
    std::replace(text.begin(), text.end(), '\r', ' ');
    Str255 format;
    GetIndString(format, 1, kTextNameFormat);
    // The resource string has its length in its first byte, so the characters start at the second.
    std::string f(reinterpret_cast<const char*>(format + 1), format[0]);
    // Without a place for the text the format is replaced by a bare "%s", so the find below
    // succeeds and replace has a valid position.
    if (f.find("%s") == std::string::npos) f = "%s";
    // The name holds at most 31 bytes: the text is cut, at a character boundary, to what the
    // format leaves.
    const long room = 33 - long(f.size());
    if (room >= 0 && long(text.size()) > room) {
        size_t n = size_t(room);
        while (n > 0 && (UInt8(text[n]) & 0xC0) == 0x80) --n;
        text.resize(n);
    }
    std::string name = f;
    name.replace(name.find("%s"), 2, text);
    layer->name = TKVStringUTF8(name);
}

// Removes the floating text layer if it holds no characters; a layer with text, or one not linked
// into a list, stays.
void delete_empty_text_floater(canvas* doc) {
    if (!doc || !doc->floating_picture || doc->floating_picture->kind != kCruiserText) return;
    auto* layer = static_cast<text_cruiser*>(doc->floating_picture);
    if (!layer->text || !layer->text->Empty() || !layer->link.next) return;
    // The undo and deletion calls below take no document, so doc is made the main one for their
    // duration and the former one is put back at the end.
    canvas* saved = canvas::main_buffer;
    canvas::main_buffer = doc;
    // Looked up while the layer is still in the list, because taking back its making removes it.
    cruiser* next = find_next_current_floater(doc, layer, nullptr);
    inval_floating_selection(doc, layer);
    // If the newest step is the making of a text in this same document, nothing has been recorded
    // since, and that step can be taken back whole.
    undo_stack_entry* last = newest_entry(&doc->undo_queue);
    if (last && last->name_token == kTextCreateToken && last->target_picture == doc) {
        // Nothing was done to it but its making: that step is taken back and forgotten.
        undo(true);
        set_floating_picture(doc, next);
    } else {
        // Typed into and emptied again: its deletion is a step of its own.
        delete_selected_floaters();
    }
    canvas::main_buffer = saved;
}

// The text is drawn first, because the layer may be gone after the second step. Drawn once the
// tool has changed, it no longer shows caret or selection.
void text_tool_change_redraw(canvas* doc) {
    if (!doc || !doc->floating_picture || doc->floating_picture->kind != kCruiserText) return;
    if (CText* t = static_cast<text_cruiser*>(doc->floating_picture)->text) {
        DTBounds shown;
        t->GetDisplayBounds(shown);
        t->DrawBounds(shown);
    }
    delete_empty_text_floater(doc);
}

// Copies a text layer by packing its settings and characters into a record and reading that into a
// new text. The result is linked to no document and belongs to the caller; null means failure,
// with nothing left behind.
cruiser* copytext(cruiser* source) {
    if (!source || source->kind != kCruiserText) return nullptr;
    auto* from = static_cast<text_cruiser*>(source);
    if (!from->text) return nullptr;
    canvas* doc = from->text->GetCanvas() ? from->text->GetCanvas() : canvas::main_buffer;
    text_cruiser* copy = new_text(0, 0, doc, doc ? &doc->transforms : nullptr);
    if (!copy) return nullptr;
    copy->name = from->name;
    copy->flags = from->flags;
    copy->nest_level = from->nest_level;
    Vector2D centre;
    from->text->GetCenter(centre);
    Handle record = from->text->PackData();
    const bool read = record && copy->text->UnpackData(record, false);
    // The record is released whether or not it could be read, before the result is acted on.
    if (record) DisposeHandle(record);
    if (!read) {
        dispose_cruiser(copy);
        return nullptr;
    }
    // The record holds the place in whole pixels; the copy stands where its source stands.
    copy->text->SetCenter(centre);
    copy->text->UpdateFloaterBounds();
    return copy;
}

void install_text_undo_services() {
    // The present services are taken as they are and only text_edit is replaced, so those
    // installed by others survive.
    UndoServices s = undo_services();
    s.text_edit = [](cruiser* layer, bool insert, short at, const char* text) {
        // A negative position is turned away before the conversion to unsigned would make it a
        // huge index.
        if (!layer || layer->kind != kCruiserText || !text || at < 0) return;
        CText* t = static_cast<text_cruiser*>(layer)->text;
        if (!t || !t->placement) return;
        if (insert)
            t->placement->InsertAt(unsigned(at), text);
        else
            t->placement->RemoveAt(unsigned(at), text);
        t->UpdateFloaterBounds();
        layer->SetCacheDirty(true);
        update_text_layer_name(static_cast<text_cruiser*>(layer));
    };
    install_undo_services(&s);
    install_text_snapshot_undo_services();
}
