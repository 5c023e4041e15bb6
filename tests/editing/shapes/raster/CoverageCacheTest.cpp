#include "editing/shapes/raster/CoverageCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Every span as delivered, in order.
struct Spans {
    std::vector<long> rows, xs;
    std::vector<std::vector<Fixed>> coverage;
    bool operator==(const Spans& o) const {
        return rows == o.rows && xs == o.xs && coverage == o.coverage;
    }
};

void collect(void* context, long row, long x, long count, Fixed* coverage) {
    auto* s = static_cast<Spans*>(context);
    s->rows.push_back(row);
    s->xs.push_back(x);
    s->coverage.emplace_back(coverage, coverage + count);
}

// As collect, then spoils the coverage, as a callback may.
void collectAndSpoil(void* context, long row, long x, long count, Fixed* coverage) {
    collect(context, row, x, count, coverage);
    for (long i = 0; i < count; ++i) coverage[i] = -12345;
}

// Runs joined back into the spans they came from (the converter gives a row once): a run of
// one value counts as that many copies of it.
void collectRun(void* context, long row, long x, long count, const Fixed* coverage, Fixed value) {
    auto* s = static_cast<Spans*>(context);
    if (s->rows.empty() || s->rows.back() != row) {
        s->rows.push_back(row);
        s->xs.push_back(x);
        s->coverage.emplace_back();
    }
    std::vector<Fixed>& to = s->coverage.back();
    EXPECT_EQ(s->xs.back() + long(to.size()), x) << "runs follow each other";
    if (coverage) to.insert(to.end(), coverage, coverage + count);
    else to.insert(to.end(), size_t(count), value);
}

// A render: the fill rule, the area and the polygons' corners in pixels (float edges), with
// a long edge at the end when given.
struct Figure {
    bool nonZero;
    long width, height;
    std::vector<std::vector<std::pair<float, float>>> contours;
    bool longEdge = false;
};

void Edges(CScanConverterBase& sc, const Figure& f) {
    EXPECT_TRUE(sc.StartRender(f.nonZero, f.width, f.height));
    for (const auto& c : f.contours)
        for (size_t i = 0; i < c.size(); ++i) {
            const auto& a = c[i];
            const auto& b = c[(i + 1) % c.size()];
            sc.AddEdge(a.first, a.second, b.first, b.second);
        }
    if (f.longEdge) sc.AddEdge(long(3 << 16), long(-1 << 16), long(3 << 16), long(40 << 16));
}

// The figure's key, as a caller builds it: the rule, the area and the corners, bit for bit.
CCoverageCache::Key KeyOf(const Figure& f) {
    CCoverageCache::Key k{f.nonZero ? 1u : 0u, uint32_t(f.width), uint32_t(f.height),
                          f.longEdge ? 1u : 0u};
    for (const auto& c : f.contours) {
        k.push_back(uint32_t(c.size()));
        for (const auto& p : c)
            for (float v : {p.first, p.second}) {
                uint32_t u;
                std::memcpy(&u, &v, sizeof u);
                k.push_back(u);
            }
    }
    return k;
}

// The figure drawn by the converter alone.
Spans Alone(const Figure& f, bool* answered = nullptr) {
    CScanConverter sc;
    Edges(sc, f);
    Spans s;
    const bool ok = sc.Render(&s, collect);
    if (answered) *answered = ok;
    return s;
}

// The figure drawn through the cache: replayed when kept, else converted and kept.
Spans Cached(CCoverageCache& cache, CScanConverter& sc, const Figure& f,
             ScanSpanProc proc = collect) {
    Spans s;
    if (!cache.Replay(KeyOf(f), &s, proc)) {
        Edges(sc, f);
        cache.Render(sc, KeyOf(f), &s, proc);
    }
    return s;
}

std::vector<Figure> Figures() {
    std::vector<std::pair<float, float>> star;
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 ? 6.3f : 15.7f, a = float(i) * 0.6283185f;
        star.push_back({17.25f + r * std::sin(a), 16.5f - r * std::cos(a)});
    }
    return {
        {true, 40, 40, {star}},
        {false, 40, 40, {star}},
        {true, 20, 12, {{{1.5f, 1.25f}, {18.75f, 2.5f}, {9.1f, 11.9f}}}},
        // Nested squares of one orientation: the rule decides the hole.
        {false, 30, 30, {{{2, 2}, {28, 2}, {28, 28}, {2, 28}}, {{9, 9}, {21, 9}, {21, 21}, {9, 21}}}},
        {true, 30, 30, {{{2, 2}, {28, 2}, {28, 28}, {2, 28}}}, true},
        // One edge only: nothing is rendered, and the replay answers so too.
        {true, 10, 10, {{{1, 1}}}},
    };
}

// Each figure drawn through the cache, the first time and again, gives the spans and order of
// the converter alone, even when the callback spoils the coverage it is handed, and so do its
// runs; a figure of too few edges delivers nothing either way.
TEST(CoverageCache, ReplaysExactlyWhatTheConverterDelivered) {
    CScanConverter sc;
    CCoverageCache cache;
    const std::vector<Figure> figures = Figures();
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < figures.size(); ++i) {
            bool rendered = true;
            const Spans expected = Alone(figures[i], &rendered);
            EXPECT_EQ(rendered, i != figures.size() - 1);
            EXPECT_EQ(Cached(cache, sc, figures[i], round == 1 ? collectAndSpoil : collect),
                      expected)
                << "figure " << i << " round " << round;
            Spans runs;
            EXPECT_TRUE(cache.ReplayRuns(KeyOf(figures[i]), &runs, collectRun));
            EXPECT_EQ(runs, expected) << "figure " << i << " by runs";
        }
    EXPECT_EQ(cache.KeptRenders(), figures.size());
}

// A render that differs in one corner by the least float step, in the rule or in the area is
// converted afresh, not replayed from its neighbour.
TEST(CoverageCache, AnyDifferenceInTheKeyIsARenderOfItsOwn) {
    CScanConverter sc;
    CCoverageCache cache;
    const Figure base = Figures()[2];
    Figure nudged = base;
    nudged.contours[0][2].first = std::nextafter(base.contours[0][2].first, 100.0f);
    Figure even = base;
    even.nonZero = false;
    Figure narrow = base;
    narrow.width = 10;
    ASSERT_NE(Alone(narrow), Alone(base));
    for (const Figure& f : {base, nudged, even, narrow, base, nudged, even, narrow})
        EXPECT_EQ(Cached(cache, sc, f), Alone(f));
    EXPECT_EQ(cache.KeptRenders(), 4u);
}

// Past its budget the cache lets its renders go and keeps drawing right.
TEST(CoverageCache, APassedBudgetEmptiesTheCacheAndDrawingGoesOn) {
    CScanConverter sc;
    const std::vector<Figure> figures = Figures();
    CCoverageCache probe;
    Cached(probe, sc, figures[0]);
    const size_t budget = probe.KeptBytes() + probe.KeptBytes() / 2;
    CCoverageCache cache(budget);
    for (int round = 0; round < 2; ++round)
        for (size_t i : {0, 1, 0, 1}) {
            EXPECT_EQ(Cached(cache, sc, figures[i]), Alone(figures[i]));
            EXPECT_LE(cache.KeptBytes(), budget);
        }
    EXPECT_EQ(cache.KeptRenders(), 1u);
    cache.Clear();
    Spans none;
    EXPECT_FALSE(cache.Replay(KeyOf(figures[1]), &none, collect));
    EXPECT_TRUE(none.rows.empty());
}

}  // namespace
