// The maze's generator, its walls (a tree of passages between the entrance and the exit, for
// every pattern) and the solution walk.
#include "effects/patterns/MazeBuilder.h"

#include <gtest/gtest.h>

#include "core/CRandom.h"

#include <queue>
#include <tuple>
#include <vector>

namespace {

// The passage cells and openings as a graph: true when it is one tree (every two passage cells
// joined by exactly one path).
bool passages_form_a_tree(const Maze& m) {
    const int rows = m.bit_rows(), cols = m.bit_columns();
    long cells = 0, openings = 0;
    for (int r = 1; r < rows; r += 2)
        for (int c = 1; c < cols; c += 2) {
            ++cells;
            if (c + 2 < cols && !m.wall(r, c + 1)) ++openings;
            if (r + 2 < rows && !m.wall(r + 1, c)) ++openings;
        }
    std::vector<bool> seen(size_t(rows) * size_t(cols));
    std::queue<std::pair<int, int>> q;
    q.push({1, 1});
    seen[size_t(cols) + 1] = true;
    long reached = 0;
    while (!q.empty()) {
        auto [r, c] = q.front();
        q.pop();
        ++reached;
        const int dr[4] = {-1, 0, 1, 0}, dc[4] = {0, 1, 0, -1};
        for (int i = 0; i < 4; ++i) {
            const int wr = r + dr[i], wc = c + dc[i], nr = r + 2 * dr[i], nc = c + 2 * dc[i];
            if (nr < 1 || nr >= rows || nc < 1 || nc >= cols || m.wall(wr, wc)) continue;
            if (seen[size_t(nr) * size_t(cols) + size_t(nc)]) continue;
            seen[size_t(nr) * size_t(cols) + size_t(nc)] = true;
            q.push({nr, nc});
        }
    }
    return reached == cells && openings == cells - 1;
}

}  // namespace

TEST(MazeRandom, HandsOutTheMinimalStandardSequenceLessOneAndRefillsAfter64) {
    MazeRandom r(1);
    EXPECT_EQ(r.next(), 16806);
    EXPECT_EQ(r.next(), 282475248);
    // Every seed a painter can type, negative ones too, gives Schrage's sequence.
    for (SInt32 seed : {SInt32(1), SInt32(-1), SInt32(-777), SInt32(-2147483647 - 1), SInt32(-2147483646),
                        SInt32(2147483646), SInt32(127773), SInt32(-127773)}) {
        SInt32 s = seed;
        MazeRandom again(seed);
        for (int i = 0; i < 200; ++i) {
            s = MinStdStep(s);
            ASSERT_EQ(again.next(), s - 1) << "seed " << seed << " value " << i;
        }
    }
    for (SInt32 stuck : {0, 2147483647, -2147483647}) EXPECT_EQ(maze_usable_seed(stuck), kMazeFallbackSeed);
    EXPECT_EQ(maze_usable_seed(-5), -5);
}

TEST(MazeBuilder, EveryTwoPassageCellsAreJoinedByExactlyOnePath) {
    struct Case {
        short cols, rows;
        SInt32 seed;
        int pattern;  // -1 none
    } cases[] = {{2, 2, 1, -1},  {3, 2, 9, -1},  {40, 25, 12345, -1}, {31, 17, -777, -1},
                 {40, 40, 2, 0}, {40, 40, 3, 1}, {33, 41, 4, 2},      {60, 9, 0, -1}};
    for (const Case& c : cases) {
        Maze m;
        ASSERT_EQ(m.build(c.cols, c.rows, c.seed, c.pattern < 0 ? nullptr : kMazePatterns[c.pattern]),
                  MazeEnd::Done);
        EXPECT_TRUE(passages_form_a_tree(m)) << c.cols << "x" << c.rows << " seed " << c.seed;
        // The entrance and the exit are the border's only openings.
        int openings = 0;
        for (int x = 0; x < m.bit_columns(); ++x) openings += !m.wall(0, x) + !m.wall(m.bit_rows() - 1, x);
        for (int y = 0; y < m.bit_rows(); ++y) openings += !m.wall(y, 0) + !m.wall(y, m.bit_columns() - 1);
        EXPECT_EQ(openings, 2);
        EXPECT_FALSE(m.wall(0, 1));
        EXPECT_FALSE(m.wall(m.bit_rows() - 1, m.bit_columns() - 2));
    }
}

TEST(MazeBuilder, OneSeedGivesOneMazeAndAStuckSeedTheFallbacksOne) {
    auto walls = [](SInt32 seed) {
        Maze m;
        EXPECT_EQ(m.build(30, 20, seed, nullptr), MazeEnd::Done);
        std::vector<bool> out;
        for (int r = 0; r < m.bit_rows(); ++r)
            for (int c = 0; c < m.bit_columns(); ++c) out.push_back(m.wall(r, c));
        return out;
    };
    EXPECT_EQ(walls(42), walls(42));
    EXPECT_NE(walls(42), walls(43));
    EXPECT_EQ(walls(0), walls(kMazeFallbackSeed));
    EXPECT_EQ(walls(2147483647), walls(kMazeFallbackSeed));
}

// The solution runs from the entrance to the exit through passages only, one position wide: every
// marked position but the two ends has exactly two marked neighbours.
TEST(MazeBuilder, TheSolutionIsTheOnePathFromEntranceToExit) {
    for (auto [cols, rows, seed] : {std::tuple{2, 2, 1}, {25, 30, 7}, {50, 12, 99}}) {
        Maze m;
        ASSERT_EQ(m.build(short(cols), short(rows), seed, nullptr), MazeEnd::Done);
        ASSERT_EQ(m.solve(), MazeEnd::Done);
        const int R = m.bit_rows(), C = m.bit_columns();
        ASSERT_TRUE(m.on_path(0, 1));
        ASSERT_TRUE(m.on_path(R - 1, C - 2));
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c) {
                if (!m.on_path(r, c)) continue;
                ASSERT_FALSE(m.wall(r, c)) << r << "," << c;
                int n = 0;
                if (r > 0) n += m.on_path(r - 1, c);
                if (r + 1 < R) n += m.on_path(r + 1, c);
                if (c > 0) n += m.on_path(r, c - 1);
                if (c + 1 < C) n += m.on_path(r, c + 1);
                const bool end = (r == 0 && c == 1) || (r == R - 1 && c == C - 2);
                ASSERT_EQ(n, end ? 1 : 2) << r << "," << c << " seed " << seed;
            }
    }
}

TEST(MazeBuilder, OneSeedGivesTheSameWallsAndSolutionBitForBitAsEver) {
    // Hashes of the walls and solution these seeds have always made: any change of how the sets
    // are joined or the arcs drawn shows here.
    struct Case {
        short cols, rows;
        SInt32 seed;
        int pattern;
        unsigned long long hash;
    };
    for (const Case& c : {Case{300, 200, 777, -1, 18308125947618497639ull},
                          Case{301, 157, 12345, 0, 6662708920976655317ull},
                          Case{64, 500, 9, 2, 6226387902192034463ull}}) {
        Maze m;
        ASSERT_EQ(m.build(c.cols, c.rows, c.seed, c.pattern < 0 ? nullptr : kMazePatterns[c.pattern]), MazeEnd::Done);
        m.solve();
        unsigned long long h = 1469598103934665603ull;
        for (int r = 0; r < m.bit_rows(); ++r)
            for (int col = 0; col < m.bit_columns(); ++col)
                h = (h ^ unsigned(m.wall(r, col) + 2 * m.on_path(r, col))) * 1099511628211ull;
        EXPECT_EQ(h, c.hash) << c.cols << " x " << c.rows << " seed " << c.seed;
    }
}

// The building tells how far it is each time the sets left come to a multiple of 64, and telling
// changes nothing of the maze.
TEST(MazeBuilder, TellsItsProgressAtEachMultipleOf64SetsLeft) {
    static std::vector<std::pair<long, long>> told;
    told.clear();
    Maze quiet, telling;
    ASSERT_EQ(quiet.build(30, 20, 4242, nullptr), MazeEnd::Done);
    ASSERT_EQ(telling.build(30, 20, 4242, nullptr, [](long joined, long of) { told.push_back({joined, of}); }),
              MazeEnd::Done);
    ASSERT_GE(told.size(), 5u);
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].second, 600);
        EXPECT_EQ((told[i].second - told[i].first) % 64, 0) << i;
        if (i) EXPECT_EQ(told[i].first, told[i - 1].first + 64) << i;
    }
    EXPECT_EQ(told.back().first, 600 - 64);
    for (int r = 0; r < quiet.bit_rows(); ++r)
        for (int c = 0; c < quiet.bit_columns(); ++c) ASSERT_EQ(telling.wall(r, c), quiet.wall(r, c)) << r << "," << c;
}
