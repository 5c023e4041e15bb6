/*
 * Turns a font's outline of one code into closed cubic contours, then measures, hit-tests, draws
 * or exports them. GetCharacter gives the platform font five callbacks, which map each point
 * through the process-wide fmatrix values, collect a contour in a TATMContext and file it at its
 * end in fShapes, as an outer contour or as a hole of one. The drawing and export methods walk
 * fShapes and bend the contours about the character's middle point through a DTFullTransform made
 * for the call. All characters share one coverage cache. Whatever moves the shapes must drop both
 * the cached bounds and the built mark.
 */
#include "editing/text/CCharacter.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/fonts/KVFont.h"
#include "document/DocumentServices.h"
#include "document/layers/Cruiser.h"
#include "document/text/TextCodes.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CoverageCache.h"
#include "editing/text/ColorPattern.h"
#include "editing/text/DTRenderers.h"
#include "editing/text/MemorySaver.h"
#include "editing/text/ObjectPlacement.h"
#include "editing/text/TextPlacement.h"

namespace {

// The characters' coverage, kept so that a redraw at the same view replays each glyph's; what
// one converter delivered is not replayed for another.
CCoverageCache* GlyphCoverage() {
    // The contents belong to the converter that was current at the last call, so each draw fetches
    // the cache through here instead of keeping the pointer across a change of the_scan_converter.
    static CCoverageCache cache;
    static const CScanConverterBase* converter = nullptr;
    if (converter != the_scan_converter) {
        cache.Clear();
        converter = the_scan_converter;
    }
    return &cache;
}

constexpr long kBuildError = long(0x80014005);
// Records are allocated this many at a time. The capacity is a short, so grow refuses to go on
// once it is above 32767 - 30 = 32737.
constexpr short kGrowPoints = 30;
// Set on a record, this says that the segment leaving it has its control points in that record's
// c1 and c2.
constexpr UInt32 kCubicSegment = 0x00010000;

// The glyph being built: font units to placement space.
float fmatrix_a, fmatrix_b, fmatrix_c, fmatrix_d, fmatrix_tx, fmatrix_ty;

// Maps a point, translation included: x' = a*x + c*y + tx and y' = b*x + d*y + ty. The matrix must
// have been set by GetCharacter first.
Vector2D FontTransform(const TOutlinePoint& p) {
    return {fmatrix_a * p.x + fmatrix_c * p.y + fmatrix_tx,
            fmatrix_b * p.x + fmatrix_d * p.y + fmatrix_ty};
}

// Maps a distance, so the translation is left out. Both inputs are copied before either is
// overwritten, because each result needs both of them.
void font_vec_transform(SInt32* x, SInt32* y) {
    const double vx = *x, vy = *y;
    *x = SInt32(fmatrix_a * vx + fmatrix_c * vy);
    *y = SInt32(fmatrix_b * vx + fmatrix_d * vy);
}

// State of one BuildOutline call, handed to each callback as its untyped pointer. It owns current
// until end_shape gives the contour away; last is the end of the latest segment in font units, not
// yet transformed.
struct TATMContext {
    std::vector<DTShape*>* list;
    DTShape* current = nullptr;
    size_t existing = 0;  // shapes of the list before this glyph; nesting stops there
    bool pathOpen = false;
    bool outOfMemory = false;
    bool failed = false;
    short capacity = 0;
    TOutlinePoint last{0, 0};
};

TATMContext* C(void* d) { return static_cast<TATMContext*>(d); }

// Begins an empty contour, dropping one left unfinished. A missing shape sets failed, a missing
// point block sets outOfMemory; begin checks for both before a point is added.
void start_shape(TATMContext* c) {
    delete c->current;
    c->current = new (std::nothrow) DTShape;
    if (!c->current && DSMFreeMemory()) c->current = new (std::nothrow) DTShape;
    if (!c->current) {
        c->failed = true;
        return;
    }
    c->current->Init();
    c->outOfMemory = false;
    c->capacity = kGrowPoints;
    c->current->points = static_cast<TShapePoint*>(DSMmalloc(UInt32(kGrowPoints * sizeof(TShapePoint))));
    if (!c->current->points) c->outOfMemory = true;
}

// Room for one more record; false (out of memory, the points gone) when it cannot be had.
bool grow(TATMContext* c) {
    DTShape* s = c->current;
    // Marked open with each record asked for, so a contour that got points must pass
    // shape_closepath before end_shape accepts it.
    s->flags |= kDTShapeOpen;
    if (s->count < c->capacity) return true;
    if (c->capacity > 0x7FFF - kGrowPoints) {
        c->outOfMemory = true;
        return false;
    }
    c->capacity = short(c->capacity + kGrowPoints);
    void* p = DSMrealloc(s->points, UInt32(c->capacity * sizeof(TShapePoint)));
    if (!p) {
        // The block is freed and the pointer cleared together, so that add_point and end_shape,
        // which test points, have nothing stale to use or free again.
        KVfree(s->points);
        s->points = nullptr;
        s->count = 0;
        c->outOfMemory = true;
        return false;
    }
    s->points = static_cast<TShapePoint*>(p);
    return true;
}

// Adds p and, when controls are given, stores them in the previous record, since a segment belongs
// to the point it starts from. After a move to A and a line to B, A carries the cubic flag and
// both controls, while B's own controls equal its anchor until a segment leaves it. c1 and c2 must
// be given together or not at all.
void add_point(TATMContext* c, const Vector2D& p, const Vector2D* c1, const Vector2D* c2) {
    if (!c->current || c->outOfMemory || !c->current->points || !grow(c)) return;
    DTShape* s = c->current;
    if (s->count > 0 && (c1 || c2)) {
        TShapePoint& prev = s->points[s->count - 1];
        prev.flags |= kCubicSegment;
        prev.c1 = *c1;
        prev.c2 = *c2;
    }
    s->points[s->count++] = TShapePoint{0, p, p, p};
}

void shape_moveto(TATMContext* c, const Vector2D& p) { add_point(c, p, nullptr, nullptr); }

// A line is stored as a cubic with its controls at the thirds, so later code meets one kind of
// segment: from (0,0) to (30,0) they are (10,0) and (20,0). With no point to start from, p itself
// becomes the first point.
void shape_lineto(TATMContext* c, const Vector2D& p) {
    if (!c->current || !c->current->points || c->current->count == 0) {
        add_point(c, p, nullptr, nullptr);
        return;
    }
    const Vector2D a = c->current->points[c->current->count - 1].anchor;
    const Vector2D c1{a.x + (p.x - a.x) * 0.33333334f, a.y + (p.y - a.y) * 0.33333334f};
    const Vector2D c2{a.x + (p.x - a.x) * 0.6666667f, a.y + (p.y - a.y) * 0.6666667f};
    add_point(c, p, &c1, &c2);
}

void shape_curveto(TATMContext* c, const Vector2D& c1, const Vector2D& c2, const Vector2D& e) {
    if (!c->current || !c->current->points || c->current->count == 0) {
        add_point(c, e, nullptr, nullptr);
        return;
    }
    add_point(c, e, &c1, &c2);
}

// Closes the contour once; a second call finds the open flag cleared and does nothing. A square
// sent as five points, the last equal to the first, ends with a count of 4, and its fourth record
// already leads back to the start.
void shape_closepath(TATMContext* c) {
    DTShape* s = c->current;
    if (!s || !(s->flags & kDTShapeOpen) || s->count == 0 || !s->points) return;
    s->flags &= ~UInt32(kDTShapeOpen);
    TShapePoint* pts = s->points;
    // A repeated first point is dropped rather than left as a closing segment of no length.
    if (s->count > 1 && pts[s->count - 1].anchor == pts[0].anchor) {
        --s->count;
    } else {
        TShapePoint& last = pts[s->count - 1];
        last.flags |= kCubicSegment;
        last.c1 = last.anchor;
        last.c2 = pts[0].anchor;
    }
    // The block is fitted to the points and one extra record, which repeats the first and is not
    // counted, so reading the record after the last point is valid. Four points give a block of 5;
    // a full block of 30 grows to 31.
    if (s->count + 1 != c->capacity) {
        void* p = DSMrealloc(s->points, UInt32((s->count + 1) * sizeof(TShapePoint)));
        if (!p) {
            c->outOfMemory = true;
            return;
        }
        s->points = static_cast<TShapePoint*>(p);
        c->capacity = short(s->count + 1);
    }
    s->points[s->count] = s->points[0];
}

// Closes the contour if needed and passes its ownership to the caller. On failure current stays
// with the context, and GetCharacter deletes it at the end.
DTShape* end_shape(TATMContext* c) {
    shape_closepath(c);
    DTShape* s = c->current;
    if (!s || c->outOfMemory || !s->points || (s->flags & kDTShapeOpen)) {
        c->failed = true;
        return nullptr;
    }
    s->glyphMark = 1;
    s->ComputeBounds();
    c->current = nullptr;
    return s;
}

// Runs before each point is added: notes the segment's end and, when no contour is open, starts
// one. A font that draws without announcing a path therefore still gets a contour.
long begin(TATMContext* c, const TOutlinePoint& end) {
    c->last = end;
    if (!c->pathOpen) start_shape(c);
    if (!c->current || c->outOfMemory) return kBuildError;
    c->pathOpen = true;
    return 0;
}

long DynTextBeginPathProc(const TOutlinePoint& p, bool, void* d) {
    TATMContext* c = C(d);
    // A new contour while one is open: the font left it unclosed.
    if (begin(c, p)) return kBuildError;
    shape_moveto(c, FontTransform(p));
    return c->outOfMemory ? kBuildError : 0;
}

long DynTextLineToProc(const TOutlinePoint& p, void* d) {
    TATMContext* c = C(d);
    if (begin(c, p)) return kBuildError;
    shape_lineto(c, FontTransform(p));
    return c->outOfMemory ? kBuildError : 0;
}

long DynTextBezierToProc(const TOutlinePoint& c1, const TOutlinePoint& c2, const TOutlinePoint& e,
                         void* d) {
    TATMContext* c = C(d);
    if (begin(c, e)) return kBuildError;
    shape_curveto(c, FontTransform(c1), FontTransform(c2), FontTransform(e));
    return c->outOfMemory ? kBuildError : 0;
}

long DynTextCurveToProc(const TOutlinePoint& q, const TOutlinePoint& e, void* d) {
    // The start of the curve is read before DynTextBezierToProc runs, because begin overwrites
    // last with the new end point.
    const TOutlinePoint l = C(d)->last;
    // A quadratic curve becomes the same curve as a cubic, each control lying two thirds of the
    // way from an end to q. From (0,0) by q (3,3) to (6,0) the controls are (2,2) and (4,2).
    const TOutlinePoint c1{l.x * 0.33333334f + q.x * 0.6666667f, l.y * 0.33333334f + q.y * 0.6666667f};
    const TOutlinePoint c2{q.x * 0.6666667f + e.x * 0.33333334f, q.y * 0.6666667f + e.y * 0.33333334f};
    return DynTextBezierToProc(c1, c2, e, d);
}

// Finishes the open contour and sorts it into the list by nesting. For an O, the inner contour
// becomes a hole of the outer one whichever comes first: either it is found inside a listed
// contour, or the outer one collects it on arrival. With no open contour there is nothing to do.
long DynTextEndPathProc(void* d) {
    TATMContext* c = C(d);
    if (!c->pathOpen) return 0;
    shape_closepath(c);
    if (c->outOfMemory) return kBuildError;
    c->pathOpen = false;
    DTShape* s = end_shape(c);
    if (!s || c->failed) {
        delete s;
        if (document_services().stop_alert) document_services().stop_alert(2);
        return kBuildError;
    }
    s->orientation = s->BoundaryOrientation();
    std::vector<DTShape*>& list = *c->list;
    // Inside an earlier contour: its hole.
    const Vector2D p = s->points[0].anchor;
    // The newest contours are tried first, and only those of this glyph: shapes that were in the
    // list before it are never taken as its surroundings. A negative answer is an error, not a
    // miss.
    for (size_t i = list.size(); i-- > c->existing;) {
        const short in = list[i]->PtInside(p);
        if (in < 0) {
            delete s;
            return kBuildError;
        }
        if (in) {
            if (!list[i]->children.AddElem(s)) {
                delete s;
                return kBuildError;
            }
            return list[i]->Orient(0) ? 0 : kBuildError;
        }
    }
    list.push_back(s);
    // Earlier contours inside this one become its holes.
    for (size_t i = list.size() - 1; i-- > c->existing;) {
        const short in = s->PtInside(list[i]->points[0].anchor);
        if (in < 0) return kBuildError;
        if (in && s->children.AddElem(list[i])) list.erase(list.begin() + long(i));
    }
    return s->Orient(0) ? 0 : kBuildError;
}

// 16.16 value with a half added before the cast: 0.5 gives 32768. An infinity or NaN gives 0,
// since its conversion to an integer would be undefined.
SInt32 ToFixed(float v) { return std::isfinite(v) ? SInt32(double(v) * 65536.0 + 0.5) : 0; }

}  // namespace

// Sets the description only; the contours come from GetCharacter and are neither built nor cleared
// here.
void CCharacter::Init(CTextPlacement* p, long code, CFont* font, const CPixel& colour) {
    fPosition = p->pen;
    fPlacement = p;
    fCode = code;
    fFont = font;
    fColor = colour;
    fBoundsValid = false;
}

// Contours are added to those already in fShapes, so a caller that wants the glyph alone calls
// Dispose first.
bool CCharacter::GetCharacter(UInt32 code, const DTAffine2D* transform, CFont* font) {
    if (!font || !font->PlatformFont() || code > 0xFFFF) return false;
    TKVFont* pf = font->PlatformFont();
    const float size = pf->GetSize();
    if (!(size > 0)) return false;
    transform->Fetch(&fmatrix_a, &fmatrix_b, &fmatrix_c, &fmatrix_d, &fmatrix_tx, &fmatrix_ty);
    // The outline comes at the font's point size while transform is per em, so the linear part is
    // divided by the size. With a = 24 at size 12 the factor is 2, and x = 6 lands at 12 plus tx.
    // The translation is already in placement units and stays as it is.
    const float s = 1.0f / size;
    // The platform font's points are y down already.
    fmatrix_a *= s, fmatrix_b *= s, fmatrix_c *= s, fmatrix_d *= s;
    pf->SetCallBacks(DynTextBeginPathProc, DynTextLineToProc, DynTextCurveToProc,
                     DynTextBezierToProc, DynTextEndPathProc);
    TATMContext context;
    context.list = &fShapes;
    context.existing = fShapes.size();
    TKVCharacterMetrics m{0, 0, 0};
    const KVErr err = pf->BuildOutline((unsigned short)code, m, &context);
    // The callbacks expect a TATMContext and the matrix set above, so they are taken off the font
    // as soon as the outline is done.
    pf->SetCallBacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    // A last contour the font did not end is finished here, unless the outline failed.
    if (context.pathOpen && !err) DynTextEndPathProc(&context);
    // Frees only a contour that was never filed: end_shape clears current when it hands one over.
    delete context.current;
    if (err != kKVNoErr) return false;
    // Only a glyph built alone is known by what it was built from.
    fBuilt = context.existing == 0;
    fBuiltCode = code;
    fBuiltFont = font;
    fBuiltSize = size;
    // The matrix is kept as the caller gave it, before the division by the size, because BuiltWith
    // compares it with a caller's matrix.
    float* m6 = fBuiltMatrix;
    transform->Fetch(&m6[0], &m6[1], &m6[2], &m6[3], &m6[4], &m6[5]);
    fSideBearing[0] = ToFixed(m.sideBearing);
    fSideBearing[1] = 0;
    fAdvance[0] = ToFixed(m.advanceX);
    fAdvance[1] = ToFixed(m.advanceY);
    // The metrics go through the same scaled matrix as the points. An advance of 6 at size 12 with
    // a = 24 becomes 12 in 16.16, which GetWidth returns as 12.
    font_vec_transform(&fSideBearing[0], &fSideBearing[1]);
    font_vec_transform(&fAdvance[0], &fAdvance[1]);
    fBoundsValid = false;
    return true;
}

void CCharacter::Dispose() {
    for (DTShape* s : fShapes) delete s;
    fShapes.clear();
    fBoundsValid = false;
    fBuilt = false;
}

bool CCharacter::BuiltWith(UInt32 code, const DTAffine2D* transform, const CFont* font) const {
    if (!fBuilt || !font || font != fBuiltFont || code != fBuiltCode || !font->PlatformFont() ||
        font->PlatformFont()->GetSize() != fBuiltSize)
        return false;
    float m6[6];
    transform->Fetch(&m6[0], &m6[1], &m6[2], &m6[3], &m6[4], &m6[5]);
    // The comparison is bit by bit. Values that are equal but differ in bits, such as 0 and -0,
    // merely cause a rebuild.
    return std::memcmp(m6, fBuiltMatrix, sizeof m6) == 0;
}

// Sets the colour on the listed contours only; holes are their children and are not visited.
void CCharacter::SetColor(const CPixel& c) {
    fColor = c;
    for (DTShape* s : fShapes) s->fillColor = c;
}

void CCharacter::SetOpacity(float o) {
    for (DTShape* s : fShapes) s->fillOpacity = o;
}

bool CCharacter::Translate(const Vector2D& v) {
    // A move by zero leaves the glyph as built; any other drops the mark before the first shape
    // moves, so a refusal halfway cannot leave it set.
    if (v.x != 0 || v.y != 0) fBuilt = false;
    fPosition = fPosition + v;
    fBoundsValid = false;
    for (DTShape* s : fShapes)
        if (!s->Translate(v)) return false;
    return true;
}

// The box of all mapped anchors and control points, so it can be larger than the ink. All points
// are bent about the same middle point, and the result holds until fBoundsValid is cleared. A
// character without contours gives a null box.
DTBounds CCharacter::BoundsAfterCurveTransform() {
    if (fBoundsValid) return fBounds;
    fBounds.Nullify();
    const Vector2D middle = GetMiddlePoint();
    auto* placement = static_cast<CObjectPlacement*>(fPlacement);
    for (DTShape* s : fShapes) {
        for (short i = 0; i < s->count; ++i) {
            Vector2D out;
            for (const Vector2D* p : {&s->points[i].anchor, &s->points[i].c1, &s->points[i].c2}) {
                placement->TransformPoint(*p, out, middle);
                fBounds.AddPoint(out);
            }
        }
    }
    fBoundsValid = true;
    return fBounds;
}

// The last shift is applied to the caller's copy, so the text and its shadow can both start from
// the one cached box.
void CCharacter::GetCharacterTextBounds(DTBounds& out) {
    out = BoundsAfterCurveTransform();
    fPlacement->DefocusAndTranslate(out, false);
}

void CCharacter::GetCharacterShadowBounds(DTBounds& out) {
    out = BoundsAfterCurveTransform();
    fPlacement->DefocusAndTranslate(out, true);
}

void CCharacter::GetCharacterTextAndShadowBounds(DTBounds& out) {
    GetCharacterTextBounds(out);
    if (fPlacement->fShadowOn) {
        DTBounds b;
        GetCharacterShadowBounds(b);
        out.Add(b);
    }
}

void CCharacter::PlacementBounds(DTBounds& out) const {
    out.Nullify();
    for (DTShape* s : fShapes)
        for (short i = 0; i < s->count; ++i) {
            out.AddPoint(s->points[i].anchor);
            out.AddPoint(s->points[i].c1);
            out.AddPoint(s->points[i].c2);
        }
}

// The box test uses the point rounded to a whole pixel and discards most contours cheaply; the
// exact test then uses the point as given. Only an answer of 1 is a hit, so an error counts as a
// miss.
bool CCharacter::PtInCharacter(const Vector2D& point) {
    const Vector2D rounded{std::round(point.x), std::round(point.y)};
    const DTFullTransform t(fPlacement, Vector2D(0, 0), GetMiddlePoint());
    for (DTShape* s : fShapes) {
        DTBounds b;
        t.TransformBounds(s->bounds, b);
        CRect r;
        b.ConvertToRect(&r);
        if (rounded.x >= r.left && rounded.x < r.right && rounded.y >= r.top &&
            rounded.y < r.bottom && s->PtInsideTransformed(point, &t) == 1)
            return true;
    }
    return false;
}

// Stops at the first contour that fails; those before it remain drawn.
bool CCharacter::RenderIntoPicture(CPicture* picture, const CRect& clip, const DTAffine2D& view,
                                   short method, bool layer, bool special) {
    const DTFullTransform t(fPlacement, Vector2D(0, 0), GetMiddlePoint());
    for (DTShape* s : fShapes)
        if (!DTRenderShapeIntoPicture(the_scan_converter, s, method, &t, &view, picture, &clip,
                                      layer, special, GlyphCoverage()))
            return false;
    return true;
}

bool CCharacter::RenderIntoPictureShadow(CPicture* picture, const CRect& clip,
                                         const DTAffine2D& view, const CPixel& colour,
                                         float opacity, short method, bool layer, bool special) {
    const DTFullTransform t(fPlacement, fPlacement->fShadowOffset, GetMiddlePoint());
    for (DTShape* s : fShapes) {
        // The shadow is drawn from the same contours with colour and opacity swapped for the call.
        // They are put back before the result is looked at, so a failed draw cannot leave the text
        // in its shadow's colour.
        const CPixel keptColour = s->fillColor;
        const float keptOpacity = s->fillOpacity;
        s->fillColor = colour;
        s->fillOpacity = opacity;
        const bool ok = DTRenderShapeIntoPicture(the_scan_converter, s, method, &t, &view, picture,
                                                 &clip, layer, special, GlyphCoverage());
        s->fillColor = keptColour;
        s->fillOpacity = keptOpacity;
        if (!ok) return false;
    }
    return true;
}

bool CCharacter::RenderInsideShadowIntoPicture(CPicture* picture, const CRect& clip,
                                               const DTAffine2D& view, short method, CMask8* mask,
                                               CRect* maskRect, const CPixel& shadowColour,
                                               float shadowOpacity, short shadowMethod) {
    const DTFullTransform t(fPlacement, Vector2D(0, 0), GetMiddlePoint());
    for (DTShape* s : fShapes)
        if (!DTRenderInsideShadowShapeIntoPicture(
                the_scan_converter, s, convert_composite_method(method), &t, &view, picture,
                &clip, mask, maskRect, shadowColour, shadowOpacity,
                convert_composite_method(shadowMethod), GlyphCoverage()))
            return false;
    return true;
}

bool CCharacter::RenderIntoMask(const Vector2D& offset, CMask8* mask, const CRect& clip,
                                const DTAffine2D& view) {
    const DTFullTransform t(fPlacement, offset, GetMiddlePoint());
    for (DTShape* s : fShapes)
        DTRenderShapeIntoMask(the_scan_converter, s, &t, &view, mask, &clip, GlyphCoverage());
    return true;
}

bool CCharacter::RenderIntoMaskShadow(CMask8* mask, const CRect& clip, const DTAffine2D& view) {
    return RenderIntoMask(fPlacement->fShadowOffset, mask, clip, view);
}

void CCharacter::GenerateShapes(canvas* doc, cruiser_group* group, short method, bool shadow,
                                const CPixel* colour, float opacity) {
    if (!group) return;
    const DTFullTransform t(fPlacement, shadow ? fPlacement->fShadowOffset : Vector2D(0, 0),
                            GetMiddlePoint());
    char name[8];
    char* end = name;
    AppendChar(end, UInt32(fCode));
    *end = 0;
    for (DTShape* s : fShapes) {
        // Bits 20 to 25 hold the composite method, so only its low six bits are kept: method 5
        // gives 0x500000. Unlike colour and opacity, this stays in the contour afterwards.
        s->flags = (s->flags & ~0x3F00000u) | ((UInt32(UInt16(method)) << 20) & 0x3F00000u);
        const CPixel keptColour = s->fillColor;
        const float keptOpacity = s->fillOpacity;
        if (colour) {
            s->fillColor = *colour;
            s->fillOpacity = opacity;
        }
        shape* layer = s->ConvertToShape(doc, t);
        s->fillColor = keptColour;
        s->fillOpacity = keptOpacity;
        // A contour that cannot be converted is left out, and the rest are still made.
        if (!layer) continue;
        layer->name += TKVStringUTF8(name);
        group->AppendChild(layer);
    }
}

void CCharacter::GenerateShapesBody(canvas* doc, cruiser_group* group, short method) {
    GenerateShapes(doc, group, method, false, nullptr, 0);
}

void CCharacter::GenerateShapesShadow(canvas* doc, cruiser_group* group, short method,
                                      const CPixel& colour, float opacity) {
    GenerateShapes(doc, group, method, true, &colour, opacity);
}
