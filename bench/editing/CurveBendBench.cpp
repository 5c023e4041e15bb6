// Bending the outline points of a 200-character line of text along a curve path: every anchor
// and handle of the line's glyph contours (DejaVu Sans from the glyph cache, 36 units an em)
// mapped by the path's search over its samples (curve mode 3), against the same points mapped
// through a plain affine transform, the floor of any mapping, in the same run, one thread.
// Counters: points, ns_per_point for each, and bend_over_affine, the ratio of the two times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/fonts/FontList.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/text/DTCurve.h"

namespace {

constexpr const char* kLine =
    "Painters mix colour on a palette, lay down a wash and let it dry before the next glaze; "
    "the quick brown fox jumps over the lazy dog while the sun sets slowly behind the hills, "
    "0123456789 & more.";

double elapsed(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void AddContour(CQueue* list, float dx, std::vector<Vector2D>& out) {
    for (CQueue* q = list->Begin(); q != list; q = q->next) {
        const CShape* s = ShapeOf(q);
        for (short i = 0; i < s->count; ++i)
            for (const BPoint& p : {s->points[i].anchor, s->points[i].c1, s->points[i].c2})
                out.push_back(Vector2D(dx + float(p.x / 65536.0 * 36), float(p.y / 65536.0 * 36)));
        AddContour(const_cast<CQueue*>(&s->children), dx, out);
    }
}

// The line's outline points, and each point's character origin (its base).
bool LinePoints(std::vector<Vector2D>& points, std::vector<Vector2D>& bases) {
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    MakeSharedBezierEvaluator();
    static CFontList list(TFontList::GetFontList(), the_scan_converter);
    CFont* font = list.LoadFont("DejaVu Sans");
    if (!font || font->Name() != "DejaVu Sans") return false;
    float x = 0;
    for (size_t i = 0; i < 200; ++i) {
        const UInt32 c = UInt32(static_cast<unsigned char>(kLine[i % std::strlen(kLine)]));
        if (CQueue* contours = font->BeginUsingShapes(c)) AddContour(contours, x, points);
        bases.resize(points.size(), Vector2D(x, 0));
        TCharacterMetrics m;
        font->GetMetrics(c, m);
        x += float(m.advanceX / 65536.0 * 36);
    }
    return !points.empty();
}

void BM_BendAlongCurveVersusAffine(benchmark::State& state) {
    std::vector<Vector2D> points, bases;
    if (!LinePoints(points, bases)) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    // A wave of four segments about as long as the line.
    DTCurveTransformation path;
    path.SetCurveMode(3);
    const float length = bases.back().x + 40;
    for (int k = 1; k <= 4; ++k) path.AddBezierPoint(Point{short(k % 2 ? -300 : 300), short(length * float(k) / 4)});
    path.RemoveBezierPoint(1);  // the default arch's end
    DTAffine2D affine;
    affine.Init(0.9f, 0.3f, -0.3f, 0.9f, 40.0f, 25.0f);
    std::vector<Vector2D> out(points.size());
    double bend = 0, floor = 0;
    long mapped = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < points.size(); ++i) path.Transform(points[i], out[i], bases[i]);
        bend += elapsed(t0);
        benchmark::DoNotOptimize(out.data());
        t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < points.size(); ++i) {
            out[i] = points[i];
            affine.Transform(out[i]);
        }
        floor += elapsed(t0);
        benchmark::DoNotOptimize(out.data());
        mapped += long(points.size());
    }
    state.counters["points"] = double(points.size());
    state.counters["samples"] = double(path.Sampling()->Count());
    state.counters["bend_ns_per_point"] = bend * 1e9 / double(mapped);
    state.counters["affine_ns_per_point"] = floor * 1e9 / double(mapped);
    state.counters["bend_over_affine"] = bend / floor;
}
BENCHMARK(BM_BendAlongCurveVersusAffine)->Unit(benchmark::kMicrosecond);

}  // namespace
