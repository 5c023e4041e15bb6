// Perfect mazes: the walls a random spanning tree over a lattice of wall points (randomised
// Kruskal, the point sets joined by size), driven by a seeded generator of
// their own so that one seed always gives one maze, optionally restricted by an 8 x 8 pattern;
// and the solution, a walk from the entrance at the top left to the exit at the bottom right.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

// The maze's own generator: 64 values of the minimal standard generator made at a time.
class MazeRandom {
public:
    explicit MazeRandom(SInt32 seed);
    SInt32 next();
    SInt32 state() const { return state_; }

private:
    void fill();
    SInt32 state_;
    SInt32 table_[64];
    int at_ = 0;
};
// A seed the generator never leaves (0 and +-(2^31 - 1) all lead to 2^31 - 1) becomes this one.
constexpr SInt32 kMazeFallbackSeed = 1;
SInt32 maze_usable_seed(SInt32 seed);

// The three wall patterns, 8 rows of 8 bits (bit 7 is column 0).
extern const UInt8 kMazePatterns[3][8];

enum class MazeEnd { Done, NoMemory, NoPath, PathFull };

// One maze over ncols x nrows wall points: a bitmap of (2 nrows - 1) x (2 ncols - 1) positions,
// 1 a wall. Wall points are the (even, even) positions, passage cells the (odd, odd) ones.
class Maze {
public:
    // Builds the walls from the seed; pattern (8 bytes) or null. NoMemory when it cannot be had.
    // progress, when given, is told how many of the wall points' sets have been joined (of the
    // points' count) each time the sets left come to a multiple of 64.
    MazeEnd build(short ncols, short nrows, SInt32 seed, const UInt8* pattern,
                  void (*progress)(long joined, long of) = nullptr);
    // The walk from cell (1, 1) to the goal; the positions on it are marked for on_path. NoPath or
    // PathFull leave what the walk held marked, with the goal and the exit.
    MazeEnd solve();

    short columns() const { return ncols_; }
    short rows() const { return nrows_; }
    int bit_rows() const { return 2 * nrows_ - 1; }
    int bit_columns() const { return 2 * ncols_ - 1; }
    bool wall(int r, int c) const { return test(bits_, r, c); }
    bool on_path(int r, int c) const { return !path_.empty() && test(path_, r, c); }

private:
    bool test(const std::vector<UInt8>& b, int r, int c) const {
        const long i = long(r) * row_bits_ + c;
        return (b[size_t(i >> 3)] >> (i & 7)) & 1;
    }
    void set(std::vector<UInt8>& b, int r, int c, bool on);
    // The root of a wall point's set, and two roots' sets made one.
    long find(long a);
    void join(long p, long q);

    short ncols_ = 0, nrows_ = 0;
    long row_bits_ = 0;
    std::vector<UInt8> bits_, path_;
    // The wall points' sets as a forest: each point's parent or, at a root, its set's size
    // negated. Which arcs join sets, and so the maze, is as with any other record of the sets.
    std::vector<SInt32> forest_;
    long numnets_ = 0;
};

// The wall points a rectangle of that size holds at thickness t (t of at least 1).
inline short maze_points(long extent, short t) { return short((extent / t + 1) / 2); }
