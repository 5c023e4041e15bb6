// The display's redraw of a 1024 x 1024 view at 100 % of a document holding 20 filled and
// stroked shape layers (curved rings and rectangles, overlapping), against the same view of a
// second document holding the same shapes made image layers; same process, the two drawn in
// turn, one thread. rasterised_over_shapes is the rasterised view's time over the shape view's;
// ours_over_peer the shape view's over the rasterised view's. The shape view is drawn once
// before the timing (first_shapes_ms), as the window has drawn it before the redraws a user
// waits on (a stroke on another layer, the marquee).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/pictures/PictureMaker.h"
#include "document/view/DrawPicture.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeRaster.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/frameworks/ZoziruvaPigments.h"

namespace {

constexpr short kSide = 1024;
constexpr int kShapes = 20;

SInt32 fx(double v) { return SInt32(std::lround(v * 65536)); }

// A closed curve of n anchors around (cx, cy), its radius waving by the amount.
shape* ring(double cx, double cy, double radius, double wave, int n) {
    shape* s = allocate_shape(kShapeDrawn, 0);
    allocate_shape_points(s, short(n));
    control_point* cp = shape_points(s);
    const double step = 2 * M_PI / n;
    auto at = [&](int i, double& x, double& y, double& tx, double& ty) {
        const double t = step * i, r = radius + wave * std::sin(5 * t);
        x = cx + r * std::cos(t);
        y = cy + r * std::sin(t);
        tx = -r * std::sin(t) * step / 3;
        ty = r * std::cos(t) * step / 3;
    };
    for (int i = 0; i < n; ++i) {
        double x, y, tx, ty, nx, ny, ntx, nty;
        at(i, x, y, tx, ty);
        at((i + 1) % n, nx, ny, ntx, nty);
        cp[i] = {kCPCurve, {fx(x), fx(y)}, {fx(x + tx), fx(y + ty)}, {fx(nx - ntx), fx(ny - nty)}, {0, 0, 0}};
    }
    refresh_closing_record(s);
    return s;
}

shape* rectangle(double left, double top, double right, double bottom) {
    shape* s = allocate_shape(kShapeRectangle, 0);
    allocate_shape_points(s, 4);
    control_point* cp = shape_points(s);
    const BPoint p[4] = {{fx(left), fx(top)}, {fx(right), fx(top)}, {fx(right), fx(bottom)}, {fx(left), fx(bottom)}};
    for (int i = 0; i < 4; ++i) cp[i] = {kCPCurve | kCPCorner, p[i], p[i], p[(i + 1) % 4], {0, 0, 0}};
    refresh_closing_record(s);
    return s;
}

shape* styled(shape* s, int i) {
    s->flags = kShapeFilled | kShapeStroked;
    s->fill_color = 0x102030u * UInt32(i + 1) & 0xFFFFFF;
    s->stroke_color = 0x203010u * UInt32(i + 3) & 0xFFFFFF;
    s->fill_opacity = i % 3 == 0 ? 0x8000 : 0xFFFF;
    s->stroke_opacity = 0xFFFF;
    s->stroke_width = fx(3 + i % 4);
    s->join_cap = 0x11;
    s->miter_limit = 0x70000;
    shape_bounds(s);
    return s;
}

canvas* document_of_shapes() {
    canvas* doc = make_picture(kSide, kSide, "/tmp/bench-shape-view.lmv", 0x00FFFFFF, false);
    for (int i = 0; i < kShapes; ++i) {
        const double cx = 150 + (i % 5) * 180, cy = 150 + (i / 5) * 240;
        doc->AppendChild(styled(i % 2 ? rectangle(cx - 120, cy - 90, cx + 140, cy + 110)
                                      : ring(cx, cy, 150, 30, 60),
                                i));
    }
    return doc;
}

// The same shapes, each replaced by its image layer.
canvas* document_rasterised() {
    canvas* doc = document_of_shapes();
    canvas::main_buffer = doc;
    std::vector<shape*> shapes;
    for (queue* q = doc->children.next; q != &doc->children; q = q->next)
        shapes.push_back(static_cast<shape*>(cruiser::FromLink(q)));
    for (shape* s : shapes) shape_to_floater(s);
    canvas::main_buffer = nullptr;
    return doc;
}

struct SpanBuffer {
    UInt32* p = new (std::align_val_t(64)) UInt32[kSpanBufferPixels];
    ~SpanBuffer() { operator delete[](p, std::align_val_t(64)); }
};

void show_at_full_size(canvas* c) {
    const CFixedPoint2 zero{0, 0};
    const Fixed unit[4] = {0x10000, 0, 0, 0x10000};
    c->transforms.Init(&zero, &zero, 0x10000, unit);
    c->view_scale = 0x10000;
}

// The view drawn as the window does, band by band as its span buffer holds them.
void redraw(canvas* c, SpanBuffer& band, std::vector<UInt32>& out) {
    constexpr short kBand = short(kSpanBufferPixels / kSide);
    for (short top = 0; top < kSide; top = short(top + kBand)) {
        const Rect r{top, 0, short(std::min<int>(kSide, top + kBand)), kSide};
        c->Image(band.p, r, c->transforms, false, nullptr, c);
        std::memcpy(out.data() + size_t(top) * kSide, band.p, size_t(r.bottom - r.top) * kSide * 4);
    }
}

void BM_ShapeLayersRedrawVersusRasterised(benchmark::State& state) {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    HostInfoStorage::absorption_table = Zoziruva::getAbsorptionTable();
    HostInfoStorage::density_table = Zoziruva::getDensityTable();
    composite_init();
    init_render_shape();
    CompositeServices services{};
    install_shape_composite_services(services);
    install_composite_services(&services);
    canvas* shapes = document_of_shapes();
    canvas* pixels = document_rasterised();
    show_at_full_size(shapes);
    show_at_full_size(pixels);
    SpanBuffer band;
    std::vector<UInt32> out(size_t(kSide) * kSide);
    double spent[2] = {0, 0};
    const auto first = std::chrono::steady_clock::now();
    redraw(shapes, band, out);
    const double first_shapes = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    for (auto _ : state) {
        int k = 0;
        for (canvas* c : {shapes, pixels}) {
            const auto start = std::chrono::steady_clock::now();
            redraw(c, band, out);
            benchmark::DoNotOptimize(out.data());
            spent[k++] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    const double per = 1000.0 / double(state.iterations());
    state.counters["shapes_ms"] = per * spent[0];
    state.counters["first_shapes_ms"] = 1000.0 * first_shapes;
    state.counters["rasterised_ms"] = per * spent[1];
    state.counters["rasterised_over_shapes"] = spent[1] / spent[0];
    state.counters["ours_over_peer"] = spent[0] / spent[1];
    dispose_picture(shapes);
    dispose_picture(pixels);
    install_composite_services(nullptr);
}

}  // namespace

BENCHMARK(BM_ShapeLayersRedrawVersusRasterised)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(5));
