/*
 * Checks flood_fill against a plain breadth-first search on small text rasters. The fill sees the
 * raster through two callbacks: Inside answers whether a pixel is interior, and Span counts the
 * pixels of each run handed back. Both work on globals that Use resets, so Use must run before a
 * fill whose counts are compared. The counts must equal the 0/1 map from Bfs, so a missed, stray
 * or doubly reported pixel fails the test.
 */
#include "editing/fill/FloodFill.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

// The raster the callbacks see: '#' is interior, anything else is not; outside is not.
std::vector<std::string> grid;
std::vector<std::vector<int>> answered;  // times (x, y) was answered interior
std::vector<std::vector<int>> reported;  // times (x, y) was inside a reported run
int spans = 0;
// The run count at which Span aborts; -1 never matches, since spans is at least 1 when compared.
int abort_after = -1;

// Needs at least one row, and rows of equal length, because the first row sets the width.
void Use(const std::vector<std::string>& g) {
    grid = g;
    answered.assign(g.size(), std::vector<int>(g[0].size(), 0));
    reported = answered;
    spans = 0;
    abort_after = -1;
}

// Says yes just once per pixel, so a later query finds it already taken.
int Inside(int x, int y) {
    if (y < 0 || y >= int(grid.size()) || x < 0 || x >= int(grid[0].size())) return 0;
    if (grid[size_t(y)][size_t(x)] != '#' || answered[size_t(y)][size_t(x)]) return 0;
    ++answered[size_t(y)][size_t(x)];
    return 1;
}

void Span(int l, int r, int y) {
    for (int x = l; x <= r; ++x) ++reported[size_t(y)][size_t(x)];
    if (++spans == abort_after) abort_flood();
}

// Reads grid but not answered, so it can run after the fill has used up the pixels.
std::vector<std::vector<int>> Bfs(int sx, int sy) {
    std::vector<std::vector<int>> seen(grid.size(), std::vector<int>(grid[0].size(), 0));
    auto ok = [&](int x, int y) {
        return y >= 0 && y < int(grid.size()) && x >= 0 && x < int(grid[0].size()) &&
               grid[size_t(y)][size_t(x)] == '#' && !seen[size_t(y)][size_t(x)];
    };
    std::deque<std::pair<int, int>> q;
    if (ok(sx, sy)) {
        // Marked when queued, not when taken out, so no pixel enters the queue twice.
        seen[size_t(sy)][size_t(sx)] = 1;
        q.push_back({sx, sy});
    }
    while (!q.empty()) {
        auto [x, y] = q.front();
        q.pop_front();
        const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& e : d)
            if (ok(x + e[0], y + e[1])) {
                seen[size_t(y + e[1])][size_t(x + e[0])] = 1;
                q.push_back({x + e[0], y + e[1]});
            }
    }
    return seen;
}

TEST(FloodFill, ReportsEveryConnectedPixelOnceOnRandomRasters) {
    std::mt19937 rng(90);
    for (int round = 0; round < 300; ++round) {
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 30);
        // Cycles through 0.45, 0.55, 0.65 and 0.75.
        const double density = 0.45 + 0.1 * (round % 4);
        std::bernoulli_distribution on(density);
        std::vector<std::string> g(size_t(h), std::string(size_t(w), '.'));
        for (auto& row : g)
            for (char& c : row) c = on(rng) ? '#' : '.';
        Use(g);
        const int sx = int(rng() % unsigned(w)), sy = int(rng() % unsigned(h));
        ASSERT_EQ(flood_fill(sx, sy, Inside, Span), 0);
        // A seed on '.' expects an all-zero map.
        EXPECT_EQ(reported, Bfs(sx, sy)) << "round " << round;
    }
}

TEST(FloodFill, FillsAHorseshoeReachedFromItsBottomAndSpiralArms) {
    Use({"##....##....##",
         "##....##....##",
         "##....##....##",
         "##############",
         "..............",
         ".############.",
         ".#..........#.",
         ".#.########.#.",
         ".#.#......#.#.",
         ".#.#.####.#.#.",
         ".#...#....#.#.",
         ".#####.####.#."});
    for (auto [sx, sy] : std::vector<std::pair<int, int>>{{6, 3}, {0, 0}, {6, 11}, {9, 9}}) {
        // Self-assignment keeps the raster while the counts are cleared for the next seed.
        Use(grid);
        ASSERT_EQ(flood_fill(sx, sy, Inside, Span), 0);
        EXPECT_EQ(reported, Bfs(sx, sy)) << sx << "," << sy;
    }
}

TEST(FloodFill, SeedsOutsideTheAreaAndSinglePixels) {
    Use({"...", ".#.", "..."});
    EXPECT_EQ(flood_fill(0, 0, Inside, Span), 0);
    EXPECT_EQ(spans, 0);
    EXPECT_EQ(flood_fill(1, 1, Inside, nullptr), 0);
    // The fill without a span callback has already used up the pixel in answered.
    Use(grid);
    EXPECT_EQ(flood_fill(1, 1, Inside, Span), 0);
    EXPECT_EQ(spans, 1);
    EXPECT_EQ(reported[1][1], 1);
}

TEST(FloodFill, AnAbortStopsBeforeTheNextShadow) {
    Use({"#.#.#", "#####", "#.#.#", "#####"});
    // Set after Use, which would put it back to -1.
    abort_after = 1;
    EXPECT_EQ(flood_fill(0, 1, Inside, Span), -1);
    EXPECT_EQ(spans, 1);
    // A fill after an aborted one starts afresh.
    Use(grid);
    EXPECT_EQ(flood_fill(0, 1, Inside, Span), 0);
    EXPECT_EQ(reported, Bfs(0, 1));
}

}  // namespace
