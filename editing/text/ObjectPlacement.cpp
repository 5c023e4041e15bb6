/*
 * Maps an object's points through its transform and curve, and draws its body and shadow through
 * 8-bit coverage masks when they are blurred or the shadow lies inside. A render call sets
 * fDestRect and fView, lets PrepareMask fill the cached masks from the subclass's RenderIntoMask,
 * then composites, copies or stores them; otherwise the subclass draws directly. fBounds decides
 * where a mask lies, so it must be current before a render. ResetShadow turns the two shadow
 * switches into the flags the renderers read.
 */
#include "editing/text/ObjectPlacement.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "LumivarRIPLib/Source/Composite/ScanComposite.h"
#include "core/KVMemory.h"
#include "document/view/CanvasTransforms.h"
#include "editing/text/CText.h"
#include "editing/text/ColorPattern.h"
#include "editing/text/MemorySaver.h"

namespace {

// The largest blur radius a mask is made for, in target pixels.
constexpr double kMaxRadius = 4000;

bool Empty(const CRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The overlap of two rectangles; empty when they do not meet.
CRect Overlap(const CRect& a, const CRect& b) {
    CRect r;
    r.left = std::max(a.left, b.left), r.top = std::max(a.top, b.top);
    r.right = std::min(a.right, b.right), r.bottom = std::min(a.bottom, b.bottom);
    return r;
}

// The part of rect that lies inside the picture or mask of that size.
CRect Within(const CRect& r, long width, long height) {
    return Overlap(r, CRect(0, 0, SInt32(height), SInt32(width)));
}

// Rounds to 16.16 fixed point: 0.5 gives 32768 and 1.0 gives 65536.
Fixed Opacity16(float opacity) { return Fixed(double(opacity) * 65536.0 + 0.5); }
Fixed To16(double v) { return Fixed(v * 65536.0 + 0.5); }

}  // namespace

CObjectPlacement::CObjectPlacement(CText* text, const CPixel& colour, DTCurveTransformation& curve)
    : fText(text), fColor(colour), fCurve(&curve) {
    const double origin[2] = {0, 0};
    fMaster.Init(false, false, 1, 1, 0, 1, 0, origin);
    fTransform.InitIdent();
    fShadowColor.Put(0);
}

void CObjectPlacement::FreeMasks() {
    delete fBodyMask;
    delete fShadowMask;
    fBodyMask = fShadowMask = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Mapping

void CObjectPlacement::TransformPoint(const Vector2D& in, Vector2D& out, const Vector2D& base) const {
    // Working on copies lets out be the same object as in or base. The base goes through
    // fTransform too, so that the curve gets both points in the same space.
    Vector2D p = in, b = base;
    fTransform.Transform(p);
    fTransform.Transform(b);
    fCurve->Transform(p, out, b);
}

void CObjectPlacement::TransformShape(const TShapePoint& in, TShapePoint& out,
                                      const Vector2D& base) const {
    TransformPoint(in.anchor, out.anchor, base);
    TransformPoint(in.c1, out.c1, base);
    TransformPoint(in.c2, out.c2, base);
}

void CObjectPlacement::TransformBounds(const DTBounds& in, DTBounds& out, const Vector2D& base) const {
    out.Nullify();
    if (in.Null()) return;
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j) {
            // The sample points sit at thirds, edges included: with left 0 and right 9, i = 0 to 3
            // gives x = 9, 6, 3, 0. Corners alone would miss a bulge of the curve between them.
            const Vector2D p((in.left * float(i) + in.right * float(3 - i)) / 3,
                             (in.top * float(j) + in.bottom * float(3 - j)) / 3);
            Vector2D q;
            TransformPoint(p, q, base);
            out.AddPoint(q);
        }
}

void CObjectPlacement::DefocusOutsize(DTBounds* b, bool shadow) const {
    // Defocus wins: the motion amount counts only when the focus is exactly 0, the same choice
    // PrepareMask makes.
    const float focus = shadow ? fShadowFocus : fFocus;
    const bool motion = focus == 0;
    const float amount = motion ? (shadow ? fShadowMBAmount : fMBAmount) : focus;
    if (!b || b->Null() || !(amount > 0)) return;
    // Times 36 undoes the division in the setters. The cap also keeps the fixed-point value well
    // inside 32 bits: 4000 × 65536 is 262,144,000.
    const Fixed r = To16(std::min(double(amount) * 36, kMaxRadius));
    if (!motion) {
        const float s = CMask8::DefocusSidebearing(r);
        b->Inset(-s, -s);
        return;
    }
    short h = 0, v = 0;
    CMask8::MotionBlurSidebearing(r, To16(shadow ? fShadowMBAngle : fMBAngle), &h, &v);
    b->Inset(-float(h), -float(v));
}

void CObjectPlacement::DefocusAndTranslate(DTBounds& b, bool shadow) const {
    DefocusOutsize(&b, shadow);
    if (shadow) b.Translate(fShadowOffset);
}

void CObjectPlacement::GetCenter(Point& out) const {
    Vector2D c;
    GetCenter(c);
    out = Point{short(c.y), short(c.x)};
}

void CObjectPlacement::MoveBezier(const Vector2D& p) {
    fCurve->MoveBezier(p);
    InvalidateCharacterBounds();
}

void CObjectPlacement::OneScreenPixel(float* dx, float* dy) const {
    float x = 0, y = 0;
    OneDatabasePixel(x, y);
    const float s = WindowScale();
    if (s > 0) x /= s, y /= s;
    if (dx) *dx = x;
    if (dy) *dy = y;
}

float CObjectPlacement::WindowScale() const {
    const CanvasTransforms* w = fText ? fText->GetWindowTransforms() : nullptr;
    if (!w) return 0;
    // GetScale gives 16.16 here, so 0x20000 means 2.0. Anything not positive and finite becomes 0,
    // which OneScreenPixel takes as no scaling.
    const float s = float(w->picture_to_window.GetScale()) / 65536.0f;
    return s > 0 && std::isfinite(s) ? s : 0;
}

void CObjectPlacement::OriginBounds(DTBounds* out) const {
    if (!out) return;
    float px = 1, py = 1;
    OneScreenPixel(&px, &py);
    DTBounds a{-0.5f * px, -3 * py, 0.5f * px, 3 * py}, b{-3 * px, -0.5f * py, 3 * px, 0.5f * py};
    fTransform.TransformBounds(&a);
    fTransform.TransformBounds(&b);
    a.Add(b);
    *out = a;
}

// ---------------------------------------------------------------------------------------------
// Settings and moves

void CObjectPlacement::SetFocus(float f) {
    // A length of 18 is kept as 0.5. Zero drops the body mask, which a sharp body is drawn
    // without; if motion blur is still set, the next render makes a new one.
    fFocus = f / 36;
    if (f == 0) delete fBodyMask, fBodyMask = nullptr;
}

void CObjectPlacement::SetMBAmount(float a) {
    fMBAmount = a / 36;
    if (a == 0) delete fBodyMask, fBodyMask = nullptr;
}

void CObjectPlacement::SetShadowFocus(float f) {
    fShadowFocus = f / 36;
    // An inside shadow needs its mask even when sharp, so the mask stays while fInsideShadow is
    // set.
    if (f == 0 && !fInsideShadow) delete fShadowMask, fShadowMask = nullptr;
}

void CObjectPlacement::SetShadowMBAmount(float a) {
    fShadowMBAmount = a / 36;
    if (a == 0 && !fInsideShadow) delete fShadowMask, fShadowMask = nullptr;
}

void CObjectPlacement::ResetShadow() {
    // Must run after fShadowOn or fShadowFirstKind changes, since rendering looks only at the
    // derived flags. Off gives neither; on with the first kind gives shown but not inside; on
    // without it gives both.
    fShadowShown = fShadowOn;
    fInsideShadow = fShadowOn && !fShadowFirstKind;
}

namespace {
bool Whole(const Vector2D& v) { return std::floor(v.x) == v.x && std::floor(v.y) == v.y; }
void Move(CRect& r, const Vector2D& v) {
    const SInt32 dx = SInt32(v.x), dy = SInt32(v.y);
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
}
}  // namespace

void CObjectPlacement::TranslateShadow(const Vector2D& v) {
    fShadowOffset += v;
    // The rectangle follows only whole steps, because a fractional one would change the coverage
    // within pixels, and never a clipped mask, which lacks the part outside the destination.
    if ((fShadowFocus > 0 || fShadowMBAmount > 0 || fInsideShadow) && Whole(v) && !fShadowMaskClipped)
        Move(fShadowMaskRect, v);
}

void CObjectPlacement::Translate(const Vector2D& v) {
    // fMaster holds the position and fTransform is set from it, so a move made in fTransform alone
    // would be lost at the next call.
    fMaster.offset_x += v.x;
    fMaster.offset_y += v.y;
    fTransform.Master(&fMaster);
    InvalidateCharacterBounds();
    fBounds.Translate(v);
    // The masks keep covering what they cover while they move by whole pixels unclipped.
    if ((fShadowFocus > 0 || fShadowMBAmount > 0 || fInsideShadow) && Whole(v) && !fShadowMaskClipped)
        Move(fShadowMaskRect, v);
    if (BodyBlurred() && Whole(v) && !fBodyMaskClipped) Move(fBodyMaskRect, v);
}

void CObjectPlacement::SetPosition(const Vector2D& p) {
    Translate(Vector2D(p.x - float(fMaster.offset_x), p.y - float(fMaster.offset_y)));
}

// ---------------------------------------------------------------------------------------------
// Masks

bool CObjectPlacement::PrepareBlurredMask(CMask8*& cache, CRect& rectOut, const DTAffine2D& view,
                                          bool& clippedOut, const Vector2D& offset, float amount,
                                          float angle, bool motion, const CRect* extra) {
    // The mask leaves the cache first, so an early exit leaves the cache null and must delete any
    // mask it still holds. The cache is refilled only after the drawing succeeded.
    CMask8* mask = cache;
    cache = nullptr;
    // A length of 18 is stored as 0.5; at view scale 2 this gives 0.5 × 36 × 2 = 36 target pixels.
    double radius = std::fabs(double(amount)) * 36 * view.GetScale();
    if (!std::isfinite(radius)) radius = 0;
    const Fixed r = To16(std::min(radius, kMaxRadius)), a = To16(angle);
    short marginX = 0, marginY = 0;
    if (motion) {
        CMask8::MotionBlurSidebearing(r, a, &marginX, &marginY);
    } else {
        marginX = marginY = CMask8::DefocusSidebearing(r);
    }
    DTBounds b = fBounds;
    if (offset.x != 0 || offset.y != 0) b.Translate(offset);
    view.TransformBounds(&b);
    CRect rect;
    b.ConvertToRect(&rect);
    if (extra && !Empty(*extra)) {
        rect.left = std::min(rect.left, extra->left), rect.top = std::min(rect.top, extra->top);
        rect.right = std::max(rect.right, extra->right);
        rect.bottom = std::max(rect.bottom, extra->bottom);
    }
    if (Empty(rect) || Empty(Overlap(rect, fDestRect))) {
        delete mask;
        return true;
    }
    clippedOut = rect.left < fDestRect.left || rect.top < fDestRect.top ||
                 rect.right > fDestRect.right || rect.bottom > fDestRect.bottom;
    // Cut first, then widened: the margin lets coverage just outside the destination blur into it,
    // while the mask's size stays bounded. With a destination from 0 to 100 and a margin of 12,
    // the widest mask runs from -12 to 112.
    rect = Overlap(rect, fDestRect);
    rect.left -= marginX, rect.right += marginX, rect.top -= marginY, rect.bottom += marginY;
    const long w = long(rect.right) - rect.left, h = long(rect.bottom) - rect.top;
    // Only the storage is reused, and only at exactly the same size; the contents are redrawn each
    // time.
    if (mask && (mask->Width() != w || mask->Height() != h)) delete mask, mask = nullptr;
    CRect size(0, 0, SInt32(h), SInt32(w));
    // The second try happens only if DSMFreeMemory released something. A mask object without
    // pixels counts as a failed attempt and is deleted.
    for (int attempt = 0; !mask && attempt < 2; ++attempt) {
        auto* made = new (std::nothrow) CMask8(&size);
        if (made && made->HasPixels()) {
            mask = made;
            break;
        }
        delete made;
        if (attempt == 0 && !DSMFreeMemory()) return false;
    }
    if (!mask) return false;
    rectOut = rect;
    mask->Fill(0);
    DTAffine2D local = view;
    local.Translate(Vector2D(float(-rect.left), float(-rect.top)));
    if (!RenderIntoMask(offset, mask, size, local)) {
        delete mask;
        return false;
    }
    // A zero radius is the sharp mask that an inside shadow asks for, left as drawn.
    if (r != 0) motion ? mask->MotionBlur(r, a) : mask->Defocus(r);
    cache = mask;
    return true;
}

bool CObjectPlacement::PrepareMask(bool shadow, bool sharp, const CRect* extra) {
    const float focus = shadow ? fShadowFocus : fFocus;
    const float amount = shadow ? fShadowMBAmount : fMBAmount;
    if (focus == 0 && amount == 0 && !sharp) return false;
    const bool motion = focus == 0 && amount != 0;
    const Vector2D offset = shadow ? fShadowOffset : Vector2D(0, 0);
    // A failed preparation leaves the cache empty, and the renderers draw nothing from it.
    if (shadow)
        PrepareBlurredMask(fShadowMask, fShadowMaskRect, *fView, fShadowMaskClipped, offset,
                           motion ? amount : focus, fShadowMBAngle, motion, extra);
    else
        PrepareBlurredMask(fBodyMask, fBodyMaskRect, *fView, fBodyMaskClipped, offset,
                           motion ? amount : focus, fMBAngle, motion, extra);
    return (shadow ? fShadowMask : fBodyMask) != nullptr;
}

void CObjectPlacement::ClipInsideShadowMask(CMask8* body, const CRect& bodyRect, CMask8* shadow,
                                            const CRect& shadowRect) {
    if (!body || !shadow) return;
    if (Empty(Overlap(bodyRect, shadowRect))) {
        shadow->Fill(0);
        return;
    }
    const long w = shadow->Width(), h = shadow->Height();
    auto* row = static_cast<UInt8*>(DSMmalloc(UInt32(std::max<long>(w, 1))));
    if (!row) return;
    for (long y = 0; y < h; ++y) {
        // Goes from shadow rows to body rows by way of target coordinates: shadow top 10 and body
        // top 8 put shadow row 0 on body row 2.
        const long by = y + shadowRect.top - bodyRect.top;
        for (long x = 0; x < w; ++x) {
            const long bx = x + shadowRect.left - bodyRect.left;
            const bool inside = by >= 0 && by < body->Height() && bx >= 0 && bx < body->Width();
            row[x] = inside ? body->RowPointer(short(by))[bx] : 0;
        }
        UInt8* s = shadow->RowPointer(short(y));
        // Leaves body coverage times the inverse of the shadow's: with body 255, shadow 255 gives
        // 0 and shadow 0 gives 255; body 128 and shadow 55 give (25600 + 127) / 255 = 100. The
        // mask now holds the inner shadow itself, so a second pass over it would spoil it.
        for (long x = 0; x < w; ++x) s[x] = UInt8((row[x] * (255 - s[x]) + 127) / 255);
    }
    KVfree(row);
}

void CObjectPlacement::CopyInMask(CMask8* src, const CRect& srcRect, CMask8* dst, const CRect& dstRect) {
    if (!src || !dst) return;
    // Clips to the given rectangles and to the real mask sizes, since the two may differ.
    // Destination pixels outside the overlap keep their values.
    CRect o = Overlap(Overlap(srcRect, dstRect),
                      Overlap(CRect(srcRect.top, srcRect.left, srcRect.top + src->Height(),
                                    srcRect.left + src->Width()),
                              CRect(dstRect.top, dstRect.left, dstRect.top + dst->Height(),
                                    dstRect.left + dst->Width())));
    if (Empty(o)) return;
    CMask8 from, to;
    CRect sf = srcRect, df = dstRect;
    src->SubSlice(&sf, &o, &from);
    dst->SubSlice(&df, &o, &to);
    from.Copy(&to);
}

void CObjectPlacement::CompositeMask(CMask8* mask, const CRect& maskRect, CPicture* picture,
                                     const CRect& pictureRect, const CPixel& colour, float opacity,
                                     short method) {
    if (!mask || !picture) return;
    const CRect m(maskRect.top, maskRect.left, maskRect.top + mask->Height(),
                  maskRect.left + mask->Width());
    // The picture is indexed directly by target coordinates, so pictureRect works only as a clip,
    // while the mask is indexed from its own corner.
    const CRect o = Overlap(Overlap(m, pictureRect), Within(pictureRect, picture->Width(), picture->Height()));
    if (Empty(o)) return;
    const short mode = convert_composite_method(method);
    for (SInt32 y = o.top; y < o.bottom; ++y)
        composite_flat_color8(mode, Opacity16(opacity), picture->RowPointer(short(y)) + o.left, colour,
                              mask->RowPointer(short(y - m.top)) + (o.left - m.left),
                              short(o.right - o.left));
}

void CObjectPlacement::CompositeInsideShadowMask(CMask8* body, const CRect& bodyRect,
                                                 CPicture* picture, const CRect& pictureRect,
                                                 const CPixel& colour, float opacity, short method,
                                                 CMask8* shadow, const CRect& shadowRect,
                                                 const CPixel& shadowColour, float shadowOpacity,
                                                 short shadowMethod) {
    if (!body || !picture) return;
    const CRect b(bodyRect.top, bodyRect.left, bodyRect.top + body->Height(),
                  bodyRect.left + body->Width());
    const CRect o = Overlap(Overlap(b, pictureRect), Within(pictureRect, picture->Width(), picture->Height()));
    if (Empty(o)) return;
    const long w = long(o.right) - o.left;
    auto* buffer = static_cast<CPixel*>(DSMmalloc(UInt32(w) * UInt32(sizeof(CPixel))));
    if (!buffer) return;
    const CRect s = shadow ? CRect(shadowRect.top, shadowRect.left, shadowRect.top + shadow->Height(),
                                   shadowRect.left + shadow->Width())
                           : CRect();
    for (SInt32 y = o.top; y < o.bottom; ++y) {
        // The row starts as body colour with the shadow colour over all of it; where the shadow's
        // silhouette covers it, the body colour is then put back. What stays shadowed is the part
        // the silhouette does not reach. The shadow must therefore be the plain mask, not one that
        // ClipInsideShadowMask has changed.
        std::fill(buffer, buffer + w, colour);
        composite_overlay_flat_color(convert_composite_method(shadowMethod), Opacity16(shadowOpacity),
                                     buffer, shadowColour, short(w));
        if (shadow && y >= s.top && y < s.bottom) {
            const SInt32 c0 = std::max(o.left, s.left), c1 = std::min(o.right, s.right);
            if (c1 > c0)
                composite_flat_color8(0, 0x10000, buffer + (c0 - o.left), colour,
                                      shadow->RowPointer(short(y - s.top)) + (c0 - s.left),
                                      short(c1 - c0));
        }
        // The body's mask and opacity apply only now, so body and inner shadow reach the picture
        // together as one row of colour.
        composite_scan8(convert_composite_method(method), Opacity16(opacity),
                        picture->RowPointer(short(y)) + o.left, buffer,
                        body->RowPointer(short(y - b.top)) + (o.left - b.left), short(w));
    }
    KVfree(buffer);
}

void CObjectPlacement::StoreMaskAsAlpha(CMask8* mask, const CRect& maskRect, CPicture* picture,
                                        const CRect& pictureRect) {
    if (!mask || !picture) return;
    const CRect m(maskRect.top, maskRect.left, maskRect.top + mask->Height(),
                  maskRect.left + mask->Width());
    const CRect o = Overlap(Overlap(m, pictureRect), Within(pictureRect, picture->Width(), picture->Height()));
    for (SInt32 y = o.top; y < o.bottom; ++y) {
        // The top byte receives transparency, the inverse of coverage: 255 gives 0 and 200 gives
        // 55. The colour bits stay, and pixels outside the mask are not written.
        CPixel* row = picture->RowPointer(short(y));
        const UInt8* in = mask->RowPointer(short(y - m.top));
        for (SInt32 x = o.left; x < o.right; ++x)
            row[x].Put((row[x].Get() & 0x00FFFFFFu) | UInt32(255 - in[x - m.left]) << 24);
    }
}

// ---------------------------------------------------------------------------------------------
// Rendering

bool CObjectPlacement::RenderIntoPicture(CPicture* picture, const CRect& rect, const DTAffine2D& view,
                                         bool flag) {
    // Refreshes fBounds, on which the next test and both masks depend.
    TransformUpdate();
    if (fBounds.Null() || (fOpacity == 0 && fShadowOpacity == 0)) return true;
    fDestRect = rect;
    fView = &view;
    // The shadow goes first so that the body is drawn over it. An inside shadow only gets its mask
    // here and is left to the body step.
    if (fShadowShown) {
        PrepareMask(true, fInsideShadow, nullptr);
        if (!fInsideShadow && fShadowOpacity != 0) {
            if (ShadowBlurred())
                CompositeMask(fShadowMask, fShadowMaskRect, picture, rect, fShadowColor,
                              fShadowOpacity, fShadowMethod);
            else
                RenderShadow(picture, rect, view, flag, flag);
        }
    }
    if (fOpacity != 0) {
        PrepareMask(false, false, nullptr);
        if (!(fFocus > 0 || fMBAmount > 0)) {
            RenderBody(picture, rect, view, flag, flag);
        } else if (fInsideShadow && fShadowMask) {
            CompositeInsideShadowMask(fBodyMask, fBodyMaskRect, picture, rect, fColor, fOpacity,
                                      fMethod, fShadowMask, fShadowMaskRect, fShadowColor,
                                      fShadowOpacity, fShadowMethod);
        } else {
            CompositeMask(fBodyMask, fBodyMaskRect, picture, rect, fColor, fOpacity, fMethod);
        }
    }
    // fView points at the caller's object and must not outlive the call.
    fView = nullptr;
    return true;
}

void CObjectPlacement::RenderBodyIntoLayer(CPicture& picture, const CRect& rect, const DTAffine2D& view) {
    // fBounds is used as it stands, without the refresh RenderIntoPicture does, so TransformUpdate
    // has to run first if the object has changed.
    if (fBounds.Null() || fOpacity == 0) return;
    fDestRect = rect;
    fView = &view;
    PrepareMask(false, false, nullptr);
    if (fFocus > 0 || fMBAmount > 0)
        StoreMaskAsAlpha(fBodyMask, fBodyMaskRect, &picture, rect);
    else
        RenderBody(&picture, rect, view, true, false);
    fView = nullptr;
}

void CObjectPlacement::RenderShadowIntoLayer(CPicture& picture, const CRect& rect,
                                             const DTAffine2D& view) {
    if (fBounds.Null() || fShadowOpacity == 0 || !fShadowShown) return;
    fDestRect = rect;
    fView = &view;
    // The body mask comes first because its rectangle widens the shadow's. Clipping writes only
    // inside the shadow mask, so one that did not cover the body would leave part of it without
    // inner shadow.
    const bool body = fInsideShadow && PrepareMask(false, true, nullptr);
    PrepareMask(true, fInsideShadow, body ? &fBodyMaskRect : nullptr);
    if (fInsideShadow) ClipInsideShadowMask(fBodyMask, fBodyMaskRect, fShadowMask, fShadowMaskRect);
    if (!ShadowBlurred() && !fInsideShadow)
        RenderShadow(&picture, rect, view, true, false);
    else
        StoreMaskAsAlpha(fShadowMask, fShadowMaskRect, &picture, rect);
    fView = nullptr;
}

bool CObjectPlacement::RenderIntoMask8s(CMask8* body, CMask8* shadow, const CRect& rect,
                                        const DTAffine2D& view, bool& separate) {
    if (body) body->Fill(0);
    if (shadow) shadow->Fill(0);
    separate = !fInsideShadow;
    fDestRect = rect;
    if (fBounds.Null()) return true;
    fView = &view;
    bool bodyMade = false;
    if (fOpacity != 0) {
        // An inside shadow needs the body mask for clipping even when the body is sharp; otherwise
        // a sharp body is drawn straight into the caller's mask.
        bodyMade = PrepareMask(false, fInsideShadow, nullptr);
        if (BodyBlurred() || fInsideShadow)
            CopyInMask(fBodyMask, fBodyMaskRect, body, rect);
        else if (body)
            RenderBodyMask(body, rect, view);
    }
    if (fShadowShown && fShadowOpacity != 0) {
        // The body's rectangle is passed only if its mask was made in this call, since
        // fBodyMaskRect may otherwise date from an earlier render.
        PrepareMask(true, fInsideShadow, fInsideShadow && bodyMade ? &fBodyMaskRect : nullptr);
        if (fInsideShadow) ClipInsideShadowMask(fBodyMask, fBodyMaskRect, fShadowMask, fShadowMaskRect);
        if (!ShadowBlurred() && !fInsideShadow) {
            if (shadow) RenderShadowMask(shadow, rect, view);
        } else {
            // The cached mask can reach beyond rect by its blur margins, which the copy cuts away;
            // a null shadow is ignored there.
            CopyInMask(fShadowMask, fShadowMaskRect, shadow, rect);
        }
    }
    fView = nullptr;
    return true;
}
