#include "effects/patterns/MazeBuilder.h"

#include <cstdint>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/CRandom.h"

const UInt8 kMazePatterns[3][8] = {
    {0xFA, 0x8A, 0xBB, 0xA2, 0xBE, 0x88, 0xFF, 0x02},
    {0xEB, 0x82, 0xEE, 0xA8, 0xBB, 0x88, 0xAA, 0x2A},
    {0xEE, 0xAA, 0xEE, 0xAA, 0xEE, 0xAA, 0xEE, 0xAA},
};

MazeRandom::MazeRandom(SInt32 seed) : state_(seed) { fill(); }

void MazeRandom::fill() {
    // The minimal standard steps, several under way at once in the loop the walls spend their
    // time in; the first by Schrage's form itself, which takes a negative seed too.
    SInt32 states[64];
    state_ = MinStdSteps(state_, states, 64);
    for (int i = 0; i < 64; ++i) table_[i] = states[i] - 1;
    at_ = 0;
}

SInt32 MazeRandom::next() {
    if (at_ == 64) fill();
    return table_[at_++];
}

SInt32 maze_usable_seed(SInt32 seed) {
    return seed == 0 || seed == 2147483647 || seed == -2147483647 ? kMazeFallbackSeed : seed;
}

void Maze::set(std::vector<UInt8>& b, int r, int c, bool on) {
    const long i = long(r) * row_bits_ + c;
    if (on)
        b[size_t(i >> 3)] |= UInt8(1u << (i & 7));
    else
        b[size_t(i >> 3)] &= UInt8(~(1u << (i & 7)));
}

long Maze::find(long a) {
    // Halving the path on the way: every point looked up comes nearer its set's root.
    while (forest_[size_t(a)] >= 0) {
        const SInt32 up = forest_[size_t(a)];
        if (forest_[size_t(up)] >= 0) forest_[size_t(a)] = forest_[size_t(up)];
        a = up;
    }
    return a;
}

void Maze::join(long p, long q) {
    // The smaller set hangs under the larger one's root (a root holds its set's size, negated).
    if (p != q) {
        if (forest_[size_t(p)] > forest_[size_t(q)]) std::swap(p, q);
        forest_[size_t(p)] += forest_[size_t(q)];
        forest_[size_t(q)] = SInt32(p);
    }
    --numnets_;
}

MazeEnd Maze::build(short ncols, short nrows, SInt32 seed, const UInt8* pattern,
                   void (*progress)(long joined, long of)) {
    ncols_ = ncols, nrows_ = nrows;
    if (ncols < 2 || nrows < 2) return MazeEnd::NoMemory;
    const long rowbits = 2L * ncols - 1;
    row_bits_ = (rowbits + 15) / 16 * 16;
    const long nverts = long(ncols) * nrows;
    const long firstvert = long(nrows) * (ncols - 1);
    const long numarcs = 2 * nverts - ncols - nrows;
    const size_t bitmap_bytes = size_t(row_bits_ * (2L * nrows - 1) + 7) / 8;
    if (!RIP_memory_prep(UInt64(bitmap_bytes) * 2 + 12 * UInt64(nverts) + UInt64(numarcs + 7) / 8 + 5000))
        return MazeEnd::NoMemory;
    std::vector<UInt8> arcs;
    try {
        bits_.assign(bitmap_bytes, 0);
        arcs.assign(size_t(numarcs + 7) / 8, 0);
        forest_.assign(size_t(nverts), -1);
        path_.clear();
    } catch (const std::bad_alloc&) {
        return MazeEnd::NoMemory;
    }
    for (int r = 0; r < 2 * nrows - 1; r += 2)
        for (int c = 0; c < rowbits; c += 2) set(bits_, r, c, true);
    numnets_ = nverts;
    int k = 0;
    while ((1L << k) <= numarcs) ++k;
    const int shift = 32 - (k + 1);
    const SInt32 mask = SInt32((1L << (k + 1)) - 1);
    long marked = 0;
    auto mark = [&](long arc) {
        arcs[size_t(arc >> 3)] |= UInt8(1u << (arc & 7));
        ++marked;
    };
    auto row_arc = [&](int g, int e) { return long(e) + long(g) * (ncols - 1); };
    auto column_arc = [&](int g, int e) { return firstvert + long(e) * (nrows - 1) + g; };
    auto point = [&](int g, int e) { return long(g) * ncols + e; };
    // The border first, all but the arc right of the top-left point (the entrance).
    for (int e = 1; e < ncols - 1; ++e) {
        join(find(point(0, e)), find(point(0, e + 1)));
        set(bits_, 0, 2 * e + 1, true);
        mark(row_arc(0, e));
    }
    for (int g = 0; g < nrows - 1; ++g)
        for (int e : {0, ncols - 1}) {
            join(find(point(g, e)), find(point(g + 1, e)));
            set(bits_, 2 * g + 1, 2 * e, true);
            mark(column_arc(g, e));
        }
    for (int e = 0; e < ncols - 1; ++e) {
        const long p = find(point(nrows - 1, e)), q = find(point(nrows - 1, e + 1));
        if (p != q) join(p, q);
        set(bits_, 2 * nrows - 2, 2 * e + 1, true);
        mark(row_arc(nrows - 1, e));
    }
    MazeRandom random(maze_usable_seed(seed));
    // Every arc looked at is marked; once all are, no candidate is left to join the sets.
    while (numnets_ > 1 && marked < numarcs) {
        const long b = long(random.next() >> shift) & mask;
        if (b >= numarcs || (arcs[size_t(b >> 3)] >> (b & 7) & 1)) continue;
        mark(b);
        int g, e, r, c;
        long p, q;
        if (b < firstvert) {
            e = int(b % (ncols - 1)), g = int(b / (ncols - 1));
            p = point(g, e), q = point(g, e + 1);
            r = 2 * g, c = 2 * e + 1;
        } else {
            e = int((b - firstvert) / (nrows - 1)), g = int((b - firstvert) % (nrows - 1));
            p = point(g, e), q = point(g + 1, e);
            r = 2 * g + 1, c = 2 * e;
        }
        // The cheap test first: either skip leaves the arc marked.
        if (pattern && !(pattern[r % 8] >> ((c % 8) ^ 7) & 1)) continue;
        const long rp = find(p), rq = find(q);
        if (rp == rq) continue;
        join(rp, rq);
        set(bits_, r, c, true);
        if (progress && numnets_ % 64 == 0) progress(nverts - numnets_, nverts);
    }
    // The exit: the bottom wall under the last passage column.
    set(bits_, 2 * nrows - 2, 2 * ncols - 3, false);
    std::vector<SInt32>().swap(forest_);
    return MazeEnd::Done;
}

MazeEnd Maze::solve() {
    static const int rowdel[4] = {-1, 0, 1, 0}, coldel[4] = {0, 1, 0, -1};
    const int last_row = 2 * nrows_ - 2, last_col = 2 * ncols_ - 2;
    const int endrow = 2 * nrows_ - 3, endcol = 2 * ncols_ - 3;
    const long maxpath = (64L * (nrows_ + ncols_) - 10) / 2;
    std::vector<UInt8> moves;
    try {
        path_.assign(bits_.size(), 0);
        moves.reserve(size_t(maxpath));
    } catch (const std::bad_alloc&) {
        path_.clear();
        return MazeEnd::NoMemory;
    }
    int row = 1, col = 1, current = 2, from = 0;
    MazeEnd end = MazeEnd::PathFull;
    while (long(moves.size()) < maxpath) {
        if (from == 0) moves.push_back(UInt8(current));
        if (from == 0 && row == endrow && col == endcol) {
            end = MazeEnd::Done;
            break;
        }
        bool stepped = false;
        for (int i = from; i < 3; ++i) {
            const int m = (current + i + 3) % 4;
            const int r = row + rowdel[m], c = col + coldel[m];
            if (r < 0 || r > last_row || c < 0 || c > last_col || wall(r, c)) continue;
            current = m, row += 2 * rowdel[m], col += 2 * coldel[m];
            stepped = true;
            break;
        }
        if (stepped) {
            from = 0;
            continue;
        }
        // Back up to the cell before and try the turns after the one taken from it.
        const int d = moves.back();
        moves.pop_back();
        if (moves.empty()) {
            end = MazeEnd::NoPath;
            break;
        }
        const int e = moves.back();
        row -= 2 * rowdel[d], col -= 2 * coldel[d];
        current = e;
        from = (d - e + 2 + 4) % 4;
    }
    // The path from the virtual start above the entrance: each move's cell and the opening it
    // passes, then the goal and the exit.
    int r = -1, c = 1;
    for (size_t i = 0; i < moves.size(); ++i) {
        const int m = moves[i];
        if (i > 0) set(path_, r, c, true);
        set(path_, r + rowdel[m], c + coldel[m], true);
        r += 2 * rowdel[m], c += 2 * coldel[m];
    }
    set(path_, endrow, endcol, true);
    set(path_, last_row, endcol, true);
    return end;
}
