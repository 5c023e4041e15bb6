// Hostile edges: any set of 16.16 edges, far off, degenerate or unclosed, under either rule,
// gives rows in order with every delivered pixel inside the raster, and a second render of a
// known square afterwards is exact; the same points stroked and filled as a shape stay in the
// mask they are drawn into.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editing/shapes/raster/COutline.h"
#include "editing/shapes/raster/ShapeRenderers.h"

namespace {

struct Check {
    long width, height, lastRow = -1;
    double sum = 0;
};

void check(void* c, long row, long x, long count, Fixed* coverage) {
    auto* k = static_cast<Check*>(c);
    if (row <= k->lastRow || row < 0 || row >= k->height || x < 0 || count <= 0 ||
        x + count > k->width)
        std::abort();
    k->lastRow = row;
    for (long i = 0; i < count; ++i) k->sum += coverage[i];
}

SInt32 word(const uint8_t* p) {
    UInt32 v;
    std::memcpy(&v, p, 4);
    return SInt32(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static CScanConverter* sc = CScanConverter::Create();
    const long width = 1 + data[0] % 64, height = 1 + data[1] % 64;
    const bool nonZero = data[2] & 1;
    data += 3;
    size -= 3;
    Check k{width, height};
    if (!sc->StartRender(nonZero, width, height)) std::abort();
    std::vector<CFixedPoint2> points;
    for (; size >= 16; data += 16, size -= 16) {
        // Small values keep most edges on the raster; the high byte reaches far off.
        sc->AddEdge(long(word(data)), long(word(data + 4)), long(word(data + 8)),
                    long(word(data + 12)));
        points.push_back(CFixedPoint2(word(data), word(data + 4)));
    }
    sc->Render(&k, check);

    Check square{8, 8};
    sc->StartRender(true, 8, 8);
    sc->AddEdge(65536L, 65536L, 3 * 65536L, 65536L);
    sc->AddEdge(3 * 65536L, 65536L, 3 * 65536L, 3 * 65536L);
    sc->AddEdge(3 * 65536L, 3 * 65536L, 65536L, 3 * 65536L);
    sc->AddEdge(65536L, 3 * 65536L, 65536L, 65536L);
    sc->Render(&square, check);
    if (square.sum != 4.0 * 65536) std::abort();

    if (points.size() < 2) return 0;
    CShape shape;
    shape.AddStart();
    for (const CFixedPoint2& p : points) shape.AddLineTo(p);
    shape.flags |= kCShapeStroked;
    shape.strokeWidth = Fixed(points[0].x & 0x3FFFFF);
    shape.capJoin = UInt8(points[1].y);
    shape.miterLimit = points[1].x;
    shape.ComputeBounds();
    std::vector<unsigned char> guard(64 * 64 + 128, 0);
    CMask8 mask;
    mask.Init(64, 64, guard.data() + 64);
    CRect all(0, 0, 64, 64);
    CAffine2D identity;
    identity.SetIdentity();
    RenderShapeIntoMask8(sc, &shape, &identity, &mask, &all);
    std::vector<CPixel> pixels(64 * 64 + 128);
    CPicture picture;
    picture.Init(64, 64, pixels.data() + 64);
    RenderStrokedShapeIntoPicture(sc, &shape, 0, &identity, &picture, &all);
    for (size_t i = 0; i < 64; ++i)
        if (guard[i] || guard[guard.size() - 1 - i] || pixels[i].Get() ||
            pixels[pixels.size() - 1 - i].Get())
            std::abort();
    return 0;
}
