#include "editing/shapes/raster/CFont.h"

#include <algorithm>
#include <cmath>

#include "LumivarRIPLib/Source/Composite/ScanComposite.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CShape.h"
#include "editing/shapes/raster/ShapeRenderers.h"
#include "platform/fonts/PlatformFonts.h"

namespace {

// Outlines are read at this size and scaled down, so that their 16.16 points keep the face's
// precision at every size interface text uses.
constexpr float kOutlineSize = 64.0f;
// Coverage is kept for at most this many glyph renderings; then the cache starts afresh.
constexpr size_t kCacheLimit = 4096;

Fixed ToFixed(double v) { return Fixed(std::lround(v * 65536.0)); }

// Builds one shape per contour, the first holding the others, in pixels per point.
struct ShapeBuilder {
    CShape* top = nullptr;
    CShape* current = nullptr;
    float lastX = 0, lastY = 0;
    bool failed = false;

    static CFixedPoint2 P(float x, float y) {
        return CFixedPoint2(long(ToFixed(x / kOutlineSize)), long(ToFixed(y / kOutlineSize)));
    }
    void Finish() {
        if (!current) return;
        current->AddEnd();
        if (!top)
            top = current;
        else
            top->children.PushBack(current);
        current = nullptr;
    }
    static long MoveTo(float x, float y, void* d) {
        auto* b = static_cast<ShapeBuilder*>(d);
        b->Finish();
        b->current = new (std::nothrow) CShape;
        if (!b->current) return b->failed = true, 1;
        b->current->AddStart();
        b->current->AddMoveTo(P(x, y));
        b->lastX = x, b->lastY = y;
        return 0;
    }
    static long LineTo(float x, float y, void* d) {
        auto* b = static_cast<ShapeBuilder*>(d);
        if (!b->current) return 0;
        b->current->AddLineTo(P(x, y));
        b->lastX = x, b->lastY = y;
        return 0;
    }
    static long CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y, void* d) {
        auto* b = static_cast<ShapeBuilder*>(d);
        if (!b->current) return 0;
        b->current->AddCurveTo(P(c1x, c1y), P(c2x, c2y), P(x, y));
        b->lastX = x, b->lastY = y;
        return 0;
    }
    // A quadratic segment is the cubic with its control points two thirds of the way.
    static long QuadTo(float cx, float cy, float x, float y, void* d) {
        auto* b = static_cast<ShapeBuilder*>(d);
        const float x0 = b->lastX, y0 = b->lastY;
        return CubicTo(x0 + 2.0f / 3 * (cx - x0), y0 + 2.0f / 3 * (cy - y0),
                       x + 2.0f / 3 * (cx - x), y + 2.0f / 3 * (cy - y), x, y, d);
    }
    static long Close(void*) { return 0; }
};

struct CoverageTarget {
    CFont::Coverage* out;
};

void StoreSpan(void* c, long row, long x, long count, Fixed* coverage) {
    CFont::Coverage& out = *static_cast<CoverageTarget*>(c)->out;
    if (row < 0 || row >= out.height || x < 0 || x + count > out.width) return;
    std::copy(coverage, coverage + count, out.values.begin() + row * out.width + x);
}

}  // namespace

std::unique_ptr<CFont> CFont::Load(const std::string& family) {
    const short number = PlatformFamilyNumber(family);
    if (number == 0) return nullptr;
    const PlatformFontFace* face = PlatformFaceForStyle(number, 0);
    if (!face) return nullptr;
    std::unique_ptr<PlatformFont> opened = PlatformFont::Open(face->path, face->faceIndex);
    if (!opened) return nullptr;
    std::unique_ptr<CFont> f(new CFont);
    f->mFamily = face->family;
    f->mFace = std::move(opened);
    return f;
}

CFont::~CFont() {
    for (auto& [code, g] : mGlyphs) delete g.shape;
}

CFont::Glyph& CFont::GlyphOf(UInt32 code) {
    Glyph& g = mGlyphs[code];
    if (g.loaded) return g;
    g.loaded = true;
    ShapeBuilder b;
    const PlatformOutlineSink sink{ShapeBuilder::MoveTo, ShapeBuilder::LineTo, ShapeBuilder::QuadTo,
                                   ShapeBuilder::CubicTo, ShapeBuilder::Close};
    PlatformGlyphMetrics m{};
    const long r = mFace->Outline(code, kOutlineSize, sink, &b, m);
    b.Finish();
    if (r == 0 && !b.failed) {
        g.advance = CFixedVector2(long(ToFixed(m.advanceX / kOutlineSize)),
                                  long(ToFixed(m.advanceY / kOutlineSize)));
        if (b.top) {
            b.top->ComputeBounds();
            g.shape = b.top;
            b.top = nullptr;
        }
    } else {
        g.advance = CFixedVector2(0, 0);
    }
    delete b.top;
    return g;
}

CFixedVector2 CFont::GetMetrics(UInt32 code) { return GlyphOf(code).advance; }

Fixed CFont::GetKerningOffset(UInt32 first, UInt32 second) {
    return ToFixed(mFace->Kerning(first, second));
}

CShape* CFont::BeginUsingShapes(UInt32 code) { return GlyphOf(code).shape; }

bool CFont::RenderCoverage(UInt32 code, const CAffine2D& transform, Coverage& out) {
    out = Coverage();
    CShape* shape = BeginUsingShapes(code);
    if (!shape || !the_scan_converter || (!bez && !MakeSharedBezierEvaluator())) return false;
    CBounds b = shape->bounds;
    transform.TransformBounds(&b);
    CRect r;
    b.ConvertToRect(r);
    // A pixel of room on every side for the rounding of the bounds.
    const long left = long(r.left) - 1, top = long(r.top) - 1;
    const long width = long(r.right) - left + 1, height = long(r.bottom) - top + 1;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return false;
    out.left = left, out.top = top, out.width = width, out.height = height;
    out.values.assign(size_t(width * height), 0);
    if (!the_scan_converter->StartRender(true, width, height)) return false;
    CRect area(SInt32(top), SInt32(left), SInt32(top + height), SInt32(left + width));
    ShapeSegments(the_scan_converter, bez, shape, &transform, &area);
    CoverageTarget t{&out};
    the_scan_converter->Render(&t, StoreSpan);
    return true;
}

void CompositeCoverage(CPicture* picture, const CFont::Coverage& c, long dx, long dy,
                       CPixel colour, Fixed opacity, short mode) {
    if (!picture || !picture->HasPixels() || c.values.empty()) return;
    const long h = picture->Height(), w = picture->Width();
    const long x0 = std::max(0L, c.left + dx), x1 = std::min(w, c.left + dx + c.width);
    if (x1 <= x0) return;
    for (long row = 0; row < c.height; ++row) {
        const long y = c.top + dy + row;
        if (y < 0 || y >= h) continue;
        composite_flat_color(mode, opacity, picture->RowPointer(short(y)) + x0, colour,
                             &c.values[size_t(row * c.width + (x0 - c.left - dx))],
                             short(x1 - x0));
    }
}

void CFont::DrawGlyph(CPicture* picture, UInt32 code, const CAffine2D& transform, CPixel colour,
                      Fixed opacity, short mode) {
    Coverage c;
    if (RenderCoverage(code, transform, c)) CompositeCoverage(picture, c, 0, 0, colour, opacity, mode);
}

void CFont::CachedDrawCharacter(CPicture* picture, UInt32 code, Fixed size, CFixedPoint2& position,
                                CPixel colour, Fixed opacity, short mode) {
    const Fixed fraction = position.x & 0xFFFF;
    const auto key = std::make_tuple(code, size, fraction);
    auto found = mCache.find(key);
    if (found == mCache.end()) {
        if (mCache.size() >= kCacheLimit) mCache.clear();
        CAffine2D t;
        t.Init(size, 0, 0, size, fraction, 0);
        Coverage c;
        RenderCoverage(code, t, c);
        found = mCache.emplace(key, std::move(c)).first;
    }
    CompositeCoverage(picture, found->second, position.x >> 16, position.y >> 16, colour, opacity,
                      mode);
    const CFixedVector2 a = GetMetrics(code);
    position.x += Fixed((SInt64(a.x) * size) >> 16);
    position.y += Fixed((SInt64(a.y) * size) >> 16);
}
